#pragma once
// The program's message boxes: six procedures by kind, buttons and sound, and the fixed texts built on them.
// Only the user-interface thread calls them; each box is modal.
#include <QString>

// Error box after the default sound.
void ShowErrorWithBeep(const QString& text);
// Yes/No confirmation; returns mrYes (6), mrNo (7) or another result when the box was closed otherwise.
// Callers act only on mrYes.
int AskYesNo(const QString& text);
void ShowError(const QString& text);
// Error box after the critical-stop sound.
void ShowErrorWithHandBeep(const QString& text);
void ShowInfo(const QString& text);
// Information box after the asterisk sound.
void ShowInfoWithBeep(const QString& text);

void MsgShortcutFailed();
void MsgAppNotInstalled(const QString& appName);
int ConfirmDelete();
int ConfirmDeleteAll();
int ConfirmMove();
int ConfirmCopy();
int ConfirmRename();
void MsgPrintDone();
void MsgShortcutCreated();
void MsgUnexpectedError();
void MsgNotImplemented();
void MsgErrorOccurred();
// Raises the plain exception "プロセスの実行に失敗しました"; shows nothing itself.
[[noreturn]] void RaiseProcessFailed();
