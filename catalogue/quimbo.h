#pragma once
// The program body: start-up, the message loop and shut-down, in their fixed order.
#include <QString>
#include <functional>

// The steps of the body that an observer is told of, each as it begins.
enum class ProgramStep {
    SetUpModules,
    InitPaths,
    LoadSettings,
    ShowTitleSplash,
    CreateMainWindow,
    HintsOn,
    ApplyWindowPlacement,
    TitleWait,
    CloseTitleSplash,
    MessageLoop,
    StoreWindowPlacement,
    SaveSettings,
    HideMainWindow,
    DestroyMainWindow,
    ReleaseCompanionLib,
    ReportFailure,
    ReleaseModules,
};
// Receives every step the body takes; nullptr for none. Tests use it to watch the order.
void SetProgramStepObserver(std::function<void(ProgramStep)> observer);

// The whole process: the application object, then RunProgram for the running executable.
int ProgramMain(int argc, char** argv);

// Start-up, the message loop and shut-down for the executable at exePath, inside an existing
// application object. hasParameters: the command line holds at least one parameter.
// Returns the exit code: 0 after a normal end, 1 when an exception ended the program (after its error box).
int RunProgram(const QString& exePath, bool hasParameters);

// The application title: the executable's file name without folder and extension.
void SetTitleFromExe(const QString& exePath);

inline const QString MsgApplicationErrorTitle = QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝ ｴﾗｰ");
