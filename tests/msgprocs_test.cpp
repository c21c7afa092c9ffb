// Message procedures and fixed messages: box kind, title, buttons, text and the sound played first.
#include "baselib/MsgProcs.h"
#include "platform/text/Errors.h"
#include "support/RecordingMessages.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Notes whether the sound came before the box.
class OrderedMessages : public RecordingMessages {
public:
    // Appends its letter before forwarding and passes back the base class's result, so the
    // procedures still get the scripted answer while the base goes on filling boxes.
    int Show(MsgKind kind, const QString& title, const QString& text, MsgButtons buttons) override {
        order += 'B';
        return RecordingMessages::Show(kind, title, text, buttons);
    }
    void Beep(unsigned type) override {
        order += 'S';
        RecordingMessages::Beep(type);
    }
    // One letter for each call in order of arrival: a beep followed by a box reads SB, a box alone
    // reads B.
    std::string order;
};

// One row of the table: a call to make and the single box it must show. The call takes no
// arguments, so procedures that need a text are wrapped in a lambda.
struct BoxCase {
    const char* name;
    std::function<void()> call;
    MsgKind kind;
    QString title;
    MsgButtons buttons;
    QString text;
    // Empty means that no sound may be played; this also decides whether the test expects B or SB.
    std::vector<unsigned> beeps;
};

const QString Error = QStringLiteral("ｴﾗｰ");
const QString Confirm = QStringLiteral("確認");
const QString Info = QStringLiteral("情報");
const std::vector<unsigned> NoBeep;
const std::vector<unsigned> DefaultBeep{BeepDefault};
const std::vector<unsigned> HandBeep{BeepHand};
const std::vector<unsigned> AsteriskBeep{BeepAsterisk};

// The lambdas capture t by value because they run after this function has returned and its locals
// are gone. Titles and texts are compared in full, so the width of a character and the line break
// inside a text both count.
std::vector<BoxCase> Cases() {
    const QString t = QStringLiteral("テキスト");
    return {
        {"ShowErrorWithBeep", [t] { ShowErrorWithBeep(t); }, MsgKind::Error, Error, MsgButtons::Ok, t, DefaultBeep},
        {"AskYesNo", [t] { AskYesNo(t); }, MsgKind::Confirmation, Confirm, MsgButtons::YesNo, t, NoBeep},
        {"ShowError", [t] { ShowError(t); }, MsgKind::Error, Error, MsgButtons::Ok, t, NoBeep},
        {"ShowErrorWithHandBeep", [t] { ShowErrorWithHandBeep(t); }, MsgKind::Error, Error, MsgButtons::Ok, t, HandBeep},
        {"ShowInfo", [t] { ShowInfo(t); }, MsgKind::Information, Info, MsgButtons::Ok, t, NoBeep},
        {"ShowInfoWithBeep", [t] { ShowInfoWithBeep(t); }, MsgKind::Information, Info, MsgButtons::Ok, t, AsteriskBeep},
        {"MsgShortcutFailed", MsgShortcutFailed, MsgKind::Error, Error, MsgButtons::Ok,
         QStringLiteral("ショートカットが作成できません"), DefaultBeep},
        {"MsgAppNotInstalled", [] { MsgAppNotInstalled(QStringLiteral("Beltra")); }, MsgKind::Error, Error,
         MsgButtons::Ok, QStringLiteral("Beltra はインストールされていないか、\r\n一度も実行されていません"), HandBeep},
        {"MsgAppNotInstalledEmpty", [] { MsgAppNotInstalled(QString()); }, MsgKind::Error, Error, MsgButtons::Ok,
         QStringLiteral(" はインストールされていないか、\r\n一度も実行されていません"), HandBeep},
        {"ConfirmDelete", ConfirmDelete, MsgKind::Confirmation, Confirm, MsgButtons::YesNo,
         QStringLiteral("削除しますか？"), NoBeep},
        {"ConfirmDeleteAll", ConfirmDeleteAll, MsgKind::Confirmation, Confirm, MsgButtons::YesNo,
         QStringLiteral("すべて削除しますか？"), NoBeep},
        {"ConfirmMove", ConfirmMove, MsgKind::Confirmation, Confirm, MsgButtons::YesNo,
         QStringLiteral("移動しますか？"), NoBeep},
        {"ConfirmCopy", ConfirmCopy, MsgKind::Confirmation, Confirm, MsgButtons::YesNo,
         QStringLiteral("複写しますか？"), NoBeep},
        {"ConfirmRename", ConfirmRename, MsgKind::Confirmation, Confirm, MsgButtons::YesNo,
         QStringLiteral("名前の変更しますか？"), NoBeep},
        {"MsgPrintDone", MsgPrintDone, MsgKind::Information, Info, MsgButtons::Ok,
         QStringLiteral("印刷が終了しました"), AsteriskBeep},
        {"MsgShortcutCreated", MsgShortcutCreated, MsgKind::Information, Info, MsgButtons::Ok,
         QStringLiteral("ショートカットを作成しました"), AsteriskBeep},
        {"MsgUnexpectedError", MsgUnexpectedError, MsgKind::Error, Error, MsgButtons::Ok,
         QStringLiteral("何等かの理由により例外が発生しました"), HandBeep},
        {"MsgNotImplemented", MsgNotImplemented, MsgKind::Error, Error, MsgButtons::Ok,
         QStringLiteral("本機能は、実装されていません"), HandBeep},
        {"MsgErrorOccurred", MsgErrorOccurred, MsgKind::Error, Error, MsgButtons::Ok,
         QStringLiteral("エラーが発生しました"), HandBeep},
    };
}

TEST(MsgProcs, EachShowsOneBoxAfterItsOwnSound) {
    // The temporary vector returned by Cases lives until the loop ends, so the reference c stays
    // valid.
    for (const BoxCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new recorder for each row, made before the call: the procedures are handed no
        // recorder, and boxes left from an earlier row would spoil the count.
        OrderedMessages messages;
        c.call();
        EXPECT_EQ(messages.order, c.beeps.empty() ? "B" : "SB");
        // Fatal, because front() on an empty vector is undefined.
        ASSERT_EQ(messages.boxes.size(), 1u);
        const auto& box = messages.boxes.front();
        EXPECT_EQ(box.kind, c.kind);
        EXPECT_EQ(box.title, c.title);
        EXPECT_EQ(box.buttons, c.buttons);
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(messages.beeps, c.beeps);
    }
}

TEST(MsgProcs, AppNotInstalledSplitsAtCrLf) {
    RecordingMessages messages;
    MsgAppNotInstalled(QStringLiteral("Beltra"));
    const QByteArray text = messages.boxes.at(0).text.toUtf8();
    // Counted in UTF-8 bytes, as text is a QByteArray. indexOf gives -1 when there is no break,
    // and the assert also refuses a break at the very start.
    const qsizetype crlf = text.indexOf("\r\n");
    ASSERT_GT(crlf, 0);
    EXPECT_EQ(text.left(crlf), QStringLiteral("Beltra はインストールされていないか、").toUtf8());
    // Skips both bytes of the CRLF.
    EXPECT_EQ(text.mid(crlf + 2), QStringLiteral("一度も実行されていません").toUtf8());
}

TEST(MsgProcs, ConfirmationsReturnTheModalResultUnchanged) {
    const std::vector<std::pair<const char*, int (*)()>> confirmations{
        {"ConfirmDelete", ConfirmDelete}, {"ConfirmDeleteAll", ConfirmDeleteAll}, {"ConfirmMove", ConfirmMove},
        {"ConfirmCopy", ConfirmCopy},     {"ConfirmRename", ConfirmRename}};
    for (const auto& [name, confirm] : confirmations) {
        SCOPED_TRACE(name);
        RecordingMessages messages;
        messages.answers = {mrYes, mrNo, mrCancel};  // Yes, No, the box closed without an answer
        EXPECT_EQ(confirm(), mrYes);
        EXPECT_EQ(confirm(), mrNo);
        // Closing the box need not come back as a particular value here; it must just not count as
        // Yes.
        EXPECT_NE(confirm(), mrYes);
    }
}

TEST(MsgProcs, AskYesNoPassesEveryAnswerThrough) {
    RecordingMessages messages;
    messages.answers = {mrYes, mrNo, mrCancel};
    // The plain numbers 6 and 7 fix the values of mrYes and mrNo themselves, which a comparison
    // with the constants would not.
    EXPECT_EQ(AskYesNo(QStringLiteral("a")), 6);
    EXPECT_EQ(AskYesNo(QStringLiteral("b")), 7);
    EXPECT_NE(AskYesNo(QStringLiteral("c")), 6);
}

TEST(MsgProcs, ProcessFailedRaisesWithoutABox) {
    RecordingMessages messages;
    try {
        RaiseProcessFailed();
        // Leaves the test when nothing was thrown; without it a silent return would pass the
        // checks below. An exception of another type would escape the catch and fail the test.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("プロセスの実行に失敗しました"));
    }
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_TRUE(messages.beeps.empty());
}

}  // namespace
