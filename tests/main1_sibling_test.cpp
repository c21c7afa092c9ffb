// The pop-up's sibling call in the catalogue window: each marked picture handed over through its
// parameter file to the fake sibling program, and its answer acted on.
#include "catalogue/main1.h"
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "support/CatalogueWindow.h"
#include "support/RecordingMessages.h"
#include "thumbs/rdthrds.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Polled by WaitUntil. The null tests come first, so a window or read thread that does not exist
// yet counts as not ready. A loaded folder is not enough: the scan must be complete and the
// monitor running again.
bool Ready() {
    const Tmainf_f1* f = mainf_f1;
    return f && f->FolderLoaded == 1 && f->ReadThread && f->ReadThread->ScanComplete == 1 && FolderMonitor->Active();
}

class SiblingCall : public ::testing::Test {
protected:
    // The pictures are written before the window opens the folder, so that its scan finds all
    // three. Path() ends in a separator, which is why it serves as a prefix in the tests, and Open
    // gets it without that last character.
    SiblingCall() {
        CatalogueWindow::WritePictures(pics, 3);
        w.Show();
        w.Open(pics.Path().chopped(1));
        EXPECT_TRUE(WaitUntil(Ready));
        BeltraPath = QCoreApplication::applicationDirPath() + QStringLiteral("/fake_sibling");
        qputenv("FAKE_SIBLING_LOG", log.toUtf8());
    }
    // The path is a global that outlives the fixture, so it is emptied for the tests that follow.
    ~SiblingCall() override { BeltraPath.clear(); }

    Tmainf_f1& f() { return *w.form; }
    void MarkAll() {
        // Picture d stands at column d % columns and row d / columns: with two columns, picture 2
        // is in column 0 of row 1.
        for (int32_t d = 0; d < 3; ++d) f().dg1->SetCells(d % f().dg1->ColCount(), d / f().dg1->ColCount(), "1");
    }
    // The fake program inherits its mode through the environment, so the variable is set before
    // the item is triggered. A failed ASSERT leaves only this helper and the test goes on.
    void Call(const char* mode) {
        qputenv("FAKE_SIBLING_MODE", mode);
        QAction* item = f().MenuItem("pm1_special_beltra");
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
    }
    // One line per call the sibling received: its arguments and the modes of the record file and folder.
    QStringList Calls() {
        // A log that was never created gives an empty list, so no call at all reads as zero calls.
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QStringList ErrorTexts() {
        QStringList texts;
        for (const auto& box : messages.boxes) texts.append(box.text);
        return texts;
    }

    CatalogueWindow w;
    TestFolder pics, scratch;
    // The initialiser uses scratch, which therefore has to be declared before it.
    QString log = scratch.FilePath("calls");
    RecordingMessages messages;
};

TEST_F(SiblingCall, AnswerTwoHandsOverEveryMarkedPictureAndChangesNothing) {
    MarkAll();
    // Taken before the call, to show afterwards that the thread has its former priority back.
    const TThreadPriority priority = f().ReadThread->Priority();
    Call("2");
    const QStringList calls = Calls();
    ASSERT_EQ(calls.size(), 3);
    QString folder;
    for (const QString& line : calls) {
        const QStringList parts = line.split(' ');
        ASSERT_EQ(parts.size(), 4) << line.toStdString();
        EXPECT_EQ(parts[0], "/a");
        EXPECT_EQ(parts[2], "600");  // the record file: this user's only
        EXPECT_EQ(parts[3], "700");  // in a private folder
        EXPECT_FALSE(QFile::exists(parts[1]));  // deleted after the call
        // Keeps the folder of the last line, which must hold no files once the calls are over.
        folder = QFileInfo(parts[1]).path();
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    // The last record named the third picture.
    QFile record(log + ".rec");
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray bytes = record.readAll();
    ASSERT_EQ(bytes.size(), 1353);
    const QByteArray path = (pics.Path() + f().CellFileName(2 % f().dg1->ColCount(), 2 / f().dg1->ColCount(), f().dg1->ColCount())).toUtf8();
    // Byte 73 holds the length and the text starts at 74, without a terminator to rely on.
    EXPECT_EQ(uint8_t(bytes[73]), path.size());
    EXPECT_EQ(bytes.mid(74, path.size()), path);
    // Two little-endian 32-bit numbers: 7 at byte 45 and 0x10007 at byte 49. The explicit length 8
    // is needed because the text contains zero bytes.
    EXPECT_EQ(bytes.mid(45, 8), QByteArray("\x07\0\0\0\x07\0\x01\0", 8));
    EXPECT_TRUE(messages.boxes.empty()) << ErrorTexts().join("|").toStdString();
    EXPECT_EQ(f().HasMarkedCells(), 3);  // no refresh, which would have cleared them
    EXPECT_EQ(f().ReadThread->Priority(), priority);
    EXPECT_TRUE(FolderMonitor->Active());
    EXPECT_EQ(f().StatusPanelText(0), "フォルダ＝" + pics.Path() + " ファイル総数＝3");
}

TEST_F(SiblingCall, AnswerOneRefreshesTheFolderAndTheMarksThatFollowAreNotHandedOver) {
    MarkAll();
    Call("1");
    // Three pictures are marked, but answer 1 ends the round after the first: the refresh clears
    // the marks that the other two calls would have used.
    EXPECT_EQ(Calls().size(), 1);
    EXPECT_TRUE(WaitUntil(Ready));
    EXPECT_EQ(f().HasMarkedCells(), 0);
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(SiblingCall, NoAnswerIsAnErrorForThePictureUnderThePointer) {
    // Nothing is marked here, so the call falls back to the cell under the pointer, column 1 of
    // row 0, which is the second picture.
    f().MouseCol = 1;
    f().MouseRow = 0;
    Call("none");
    const QStringList calls = Calls();
    ASSERT_EQ(calls.size(), 1);
    QFile record(log + ".rec");
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray path = (pics.Path() + f().CellFileName(1, 0, f().dg1->ColCount())).toUtf8();
    EXPECT_EQ(record.readAll().mid(74, path.size()), path);
    EXPECT_EQ(ErrorTexts(), QStringList{"エラーが発生しました"});
}

TEST_F(SiblingCall, WithoutTheSiblingEachMarkedPictureGetsTheMessageAndNothingIsWritten) {
    MarkAll();
    // Undoes the path set by the fixture. The message then comes once for each of the three marks,
    // not once for the whole command.
    BeltraPath.clear();
    Call("2");
    EXPECT_TRUE(Calls().isEmpty());
    EXPECT_EQ(ErrorTexts(), QStringList(3, "Beltra はインストールされていないか、\r\n一度も実行されていません"));
}

TEST_F(SiblingCall, ACellWithoutAnEntryStartsNothingAndLeavesNoParameterFile) {
    f().MouseCol = 0;
    // Row 5 starts at index 5 even with a single column, beyond the last picture at index 2.
    f().MouseRow = 5;
    Call("2");
    EXPECT_TRUE(Calls().isEmpty());
    EXPECT_TRUE(messages.boxes.empty());
    const QString privateFolder = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/quimbo";
    EXPECT_TRUE(QDir(privateFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(SiblingCall, AProgramPathThatIsNoProgramIsRefusedWithoutRunningAnything) {
    BeltraPath = "fake_sibling";  // relative: it would mean the current folder
    f().MouseCol = 0;
    f().MouseRow = 0;
    Call("2");
    EXPECT_TRUE(Calls().isEmpty());
    // The order matters: the failed start is reported first, then the missing answer is treated as
    // an error like any other call without one.
    EXPECT_EQ(ErrorTexts(), (QStringList{"プロセスの実行に失敗しました", "エラーが発生しました"}));
    EXPECT_TRUE(FolderMonitor->Active());
}

}  // namespace
