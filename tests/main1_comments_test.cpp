// Short and long comments from the catalogue over a real folder: the cut at a character boundary,
// comments that survive a refresh, the long-comment file in the cache folder with its colour, and
// entries that change while a comment box is open.
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "support/CatalogueWindow.h"
#include "support/RecordingMessages.h"
#include "support/ScriptedDialogs.h"
#include "thumbs/rdthrds.h"
#include "windows/inp1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

constexpr int Entries = 6;

template <class Dialog>
void WhenModal(std::function<void(Dialog&)> act) {
    CatalogueWindow::WhenReady([] { return qobject_cast<Dialog*>(QApplication::activeModalWidget()) != nullptr; },
                               [act] { act(*qobject_cast<Dialog*>(QApplication::activeModalWidget())); });
}

class CatalogueComments : public ::testing::Test {
protected:
    void SetUp() override {
        CatalogueWindow::WritePictures(pics, Entries);
        val_stype = 1;  // by name
        val_shl = 0;
        w.Show(4 * 131 + 20, 3 * 131 + 80);
        w.Open(pics.Path().chopped(1));
        ASSERT_TRUE(WaitUntil([&] { return FolderMonitor->Active(); }));
        f().FitWindowToGrid();
        QApplication::processEvents();
        ASSERT_EQ(f().dg1->ColCount(), 4);
    }

    Tmainf_f1& f() { return *w.form; }
    FileInfoRecord Record(int32_t d) {
        std::lock_guard lock(f().ReadThread->ListLock());
        return f().ReadThread->InfoAt(d)->Info;
    }
    void Refresh() {
        f().ReloadFolder(1);
        ASSERT_TRUE(WaitUntil([&] { return f().ReadThread && f().ReadThread->ScanComplete == 1 && FolderMonitor->Active(); }));
    }

    CatalogueWindow w;
    TestFolder pics;
    ScriptedDialogs dialogs;
    RecordingMessages messages;
};

TEST_F(CatalogueComments, ShortCommentIsCutAtACharacterBoundaryAndSurvivesARefresh) {
    const QString typed = "a" + QString(50, QChar(0x65E5));  // 151 bytes of UTF-8
    dialogs.texts = {typed};
    f().MouseCol = 1;
    f().MouseRow = 0;
    f().pm1_cominClick();
    ASSERT_EQ(dialogs.queries.size(), 1u);
    EXPECT_EQ(dialogs.queries[0].caption, "p001.jpg 縮小画像用コメント");
    EXPECT_EQ(dialogs.queries[0].prompt, "コメントを入力して下さい");
    EXPECT_EQ(dialogs.queries[0].value, "");
    const QString stored = "a" + QString(33, QChar(0x65E5));  // 100 bytes: the next character would pass 102
    EXPECT_EQ(Record(1).CommentText(), stored);
    Refresh();
    EXPECT_EQ(Record(1).CommentText(), stored);
    EXPECT_TRUE(f().EntryHint(1).endsWith(stored));

    // The box shows the comment; cancel keeps it, an empty text clears it.
    dialogs.texts = {std::nullopt, QString()};
    f().pm1_cominClick();
    EXPECT_EQ(dialogs.queries.back().value, stored);
    EXPECT_EQ(Record(1).CommentText(), stored);
    f().pm1_cominClick();
    EXPECT_EQ(Record(1).CommentText(), "");
}

TEST_F(CatalogueComments, MarkedCellsGetOneBoxEachInOrderAndEmptyCellsNone) {
    f().dg1->SetCells(2, 0, "1");
    f().dg1->SetCells(0, 1, "1");
    f().dg1->SetCells(3, 1, "1");  // past the last entry
    dialogs.texts = {QString("two"), QString("four")};
    f().pm1_cominClick();
    ASSERT_EQ(dialogs.queries.size(), 2u);
    EXPECT_EQ(Record(2).CommentText(), "two");
    EXPECT_EQ(Record(4).CommentText(), "four");
    EXPECT_EQ(f().dg1->Cells(2, 0), "1") << "the marks stay";
}

// Answers the comment box after the entries changed under it: the marked entry is deleted.
class ChangingDialogs : public ScriptedDialogs {
public:
    std::function<void()> whileOpen;
    std::optional<QString> InputQuery(QWidget* owner, const QString& caption, const QString& prompt,
                                      const QString& value) override {
        if (whileOpen) whileOpen();
        return ScriptedDialogs::InputQuery(owner, caption, prompt, value);
    }
};

TEST_F(CatalogueComments, ACommentGoesToItsEntryAlsoWhenTheListChangedMeanwhile) {
    ChangingDialogs changing;
    changing.texts = {QString("for p002"), QString("for p003")};
    const FileInfoRecord before = Record(3);
    changing.whileOpen = [&] {
        // Another entry goes and the rest move up; the record of p002 changes its colour meanwhile.
        std::lock_guard lock(f().ReadThread->ListLock());
        if (f().ReadThread->IndexOfName("p000.jpg") >= 0) f().ReadThread->DeleteAt(f().ReadThread->IndexOfName("p000.jpg"));
        f().ReadThread->InfoAt(f().ReadThread->IndexOfName("p002.jpg"))->Info.CommentColor = 0x123456;
    };
    f().MouseCol = 2;
    f().MouseRow = 0;
    f().pm1_cominClick();
    const int32_t p2 = f().ReadThread->IndexOfName("p002.jpg");
    EXPECT_EQ(Record(p2).CommentText(), "for p002");
    EXPECT_EQ(Record(p2).CommentColor, 0x123456);
    EXPECT_EQ(Record(f().ReadThread->IndexOfName("p003.jpg")).CommentText(), QString(before.CommentText()));

    // An entry that is gone when the box closes is left alone.
    changing.whileOpen = [&] {
        std::lock_guard lock(f().ReadThread->ListLock());
        f().ReadThread->DeleteAt(f().ReadThread->IndexOfName("p003.jpg"));
    };
    f().MouseCol = 2;  // p003 now
    f().pm1_cominClick();
    EXPECT_EQ(f().ReadThread->IndexOfName("p003.jpg"), -1);
}

TEST_F(CatalogueComments, LongCommentLivesInTheCacheFolderWithItsColour) {
    const QString file = f().LongCommentPath("p002.jpg");
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(f().ReadThread->GetCacheDir() + "/x").absolutePath());
    EXPECT_TRUE(file.endsWith("/p002.jpg.qd1"));
    ASSERT_FALSE(QFileInfo::exists(file));
    f().MouseCol = 2;
    f().MouseRow = 0;
    WhenModal<Tinpf_f1>([](Tinpf_f1& e) {
        EXPECT_EQ(e.windowTitle(), "p002.jpg ファイルコメント");
        EXPECT_TRUE(e.re1->toPlainText().isEmpty());
        EXPECT_EQ(e.Color(), QColor(255, 255, 255));
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        bold.setForeground(QColor(200, 0, 0));
        e.re1->textCursor().insertText("長いコメント", bold);
        e.re1->textCursor().insertText(" plain", QTextCharFormat());
        e.SetColor(QColor(255, 255, 200));
        e.bt_ok->click();
    });
    f().pm1_filecominClick();
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(Record(2).CommentColor, 0xC8FFFF);

    // Reopened: the text with its formatting and the colour; cancel leaves file and record.
    QByteArray saved;
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        saved = f.readAll();
    }
    WhenModal<Tinpf_f1>([](Tinpf_f1& e) {
        EXPECT_EQ(e.re1->toPlainText(), "長いコメント plain");
        QTextCursor c(e.re1->document());
        c.setPosition(2);
        EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
        EXPECT_EQ(c.charFormat().foreground().color(), QColor(200, 0, 0));
        EXPECT_EQ(e.Color(), QColor(255, 255, 200));
        e.re1->setPlainText("changed");
        e.SetColor(Qt::black);
        e.CancelBtn->click();
    });
    f().pm1_filecominClick();
    QFile again(file);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), saved);
    EXPECT_EQ(Record(2).CommentColor, 0xC8FFFF);
}

TEST_F(CatalogueComments, ALongCommentThatCannotBeWrittenKeepsTheRecord) {
    const QString file = f().LongCommentPath("p001.jpg");
    ASSERT_TRUE(QDir().mkpath(file));  // a folder where the file would go
    f().MouseCol = 1;
    f().MouseRow = 0;
    WhenModal<Tinpf_f1>([](Tinpf_f1& e) {
        e.SetColor(Qt::black);
        e.bt_ok->click();
    });
    EXPECT_THROW(f().pm1_filecominClick(), EFCreateError);
    EXPECT_EQ(Record(1).CommentColor, 0xFFFFFF);
    QDir().rmdir(file);
}

}  // namespace
