#pragma once
// The program body: start-up, the run and shut-down, in their fixed order.
#include <QString>

// The whole process: the application object, then RunProgram for the running executable.
int ProgramMain(int argc, char** argv);

// Start-up and shut-down for the executable at exePath, inside an existing application object.
// Returns the exit code: 0 after a normal end, 1 when an exception ended the program (after its error box).
int RunProgram(const QString& exePath);

// The application title: the executable's file name without folder and extension.
void SetTitleFromExe(const QString& exePath);

inline const QString MsgApplicationErrorTitle = QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝ ｴﾗｰ");
