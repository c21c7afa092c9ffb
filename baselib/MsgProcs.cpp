/*
 * Shows the program's Japanese message boxes through the message service. A few base procedures
 * pair a kind with its title, buttons and sound, and the fixed-text procedures below pass their
 * wording to one of them. The confirmations return the service's answer untouched, leaving the
 * decision to the caller, while the last procedure shows nothing and throws instead.
 */
#include "baselib/Utils1.h"
#include "baselib/MsgProcs.h"

#include "platform/text/Errors.h"
#include "platform/ui/MessageService.h"

namespace {

const QString TitleError = QStringLiteral("ｴﾗｰ");
const QString TitleConfirm = QStringLiteral("確認");
const QString TitleInfo = QStringLiteral("情報");

void ShowBox(MsgKind kind, const QString& title, const QString& text) {
    Messages().Show(kind, title, text, MsgButtons::Ok);
}

}  // namespace

void ShowErrorWithBeep(const QString& text) {
    // The sound comes first because the box is modal: a beep placed after it would wait until the
    // user had closed it.
    Messages().Beep(BeepDefault);
    ShowBox(MsgKind::Error, TitleError, text);
}

int AskYesNo(const QString& text) {
    return Messages().Show(MsgKind::Confirmation, TitleConfirm, text, MsgButtons::YesNo);
}

void ShowError(const QString& text) { ShowBox(MsgKind::Error, TitleError, text); }

void ShowErrorWithHandBeep(const QString& text) {
    Messages().Beep(BeepHand);
    ShowError(text);
}

void ShowInfo(const QString& text) { ShowBox(MsgKind::Information, TitleInfo, text); }

void ShowInfoWithBeep(const QString& text) {
    Messages().Beep(BeepAsterisk);
    ShowInfo(text);
}

void MsgShortcutFailed() { ShowErrorWithBeep(QStringLiteral("ショートカットが作成できません")); }

void MsgAppNotInstalled(const QString& appName) {
    // The application's name opens the sentence, so the fixed part begins with a space and the
    // particle that follows a name.
    ShowErrorWithHandBeep(appName + QStringLiteral(" はインストールされていないか、\r\n一度も実行されていません"));
}

int ConfirmDelete() { return AskYesNo(QStringLiteral("削除しますか？")); }
int ConfirmDeleteAll() { return AskYesNo(QStringLiteral("すべて削除しますか？")); }
int ConfirmMove() { return AskYesNo(QStringLiteral("移動しますか？")); }
int ConfirmCopy() { return AskYesNo(QStringLiteral("複写しますか？")); }
int ConfirmRename() { return AskYesNo(QStringLiteral("名前の変更しますか？")); }

void MsgPrintDone() { ShowInfoWithBeep(QStringLiteral("印刷が終了しました")); }
void MsgShortcutCreated() { ShowInfoWithBeep(QStringLiteral("ショートカットを作成しました")); }
void MsgUnexpectedError() { ShowErrorWithHandBeep(QStringLiteral("何等かの理由により例外が発生しました")); }
void MsgNotImplemented() { ShowErrorWithHandBeep(QStringLiteral("本機能は、実装されていません")); }
void MsgErrorOccurred() { ShowErrorWithHandBeep(QStringLiteral("エラーが発生しました")); }

void RaiseProcessFailed() { RaisePlainException(QStringLiteral("プロセスの実行に失敗しました")); }
