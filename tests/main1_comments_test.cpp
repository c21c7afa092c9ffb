// Short and long comments from the catalogue over a real folder: the cut at a character boundary,
// comments that survive a refresh, the long-comment file in the cache folder with its colour, and
// entries that change while a comment box is open.
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "support/CatalogueWindow.h"
#include "support/RecordingMessages.h"
#include "support/ScriptedDialogs.h"
#include "thumbs/CacheIndex.h"
#include "thumbs/rdthrds.h"
#include "platform/ui/WindowMessages.h"
#include "support/PictureFixtures.h"
#include "platform/text/Rtf.h"
#include "windows/inp1.h"
#include "windows/showimg1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// SetUp writes six pictures. With four columns the first row holds entries 0 to 3 and the second
// only 4 and 5, so cells (2, 1) and (3, 1) are empty.
constexpr int Entries = 6;

// Must be called before the click that opens the box, because that click does not return until the
// box closes. The active modal widget is looked up again when act runs, and act is captured by
// value because it runs after this function has returned.
template <class Dialog>
void WhenModal(std::function<void(Dialog&)> act) {
    CatalogueWindow::WhenReady([] { return qobject_cast<Dialog*>(QApplication::activeModalWidget()) != nullptr; },
                               [act] { act(*qobject_cast<Dialog*>(QApplication::activeModalWidget())); });
}

class CatalogueComments : public ::testing::Test {
protected:
    // Sorting by name makes the entry number equal the picture number, so Record(2) is p002.jpg
    // until an entry is removed.
    void SetUp() override {
        CatalogueWindow::WritePictures(pics, Entries);
        val_stype = 1;  // by name
        val_shl = 0;
        ASSERT_TRUE(w.ShowFourColumnsOf(pics.Path().chopped(1)));
    }

    Tmainf_f1& f() { return *w.form; }
    // Returns a copy taken under the list lock, so a test can compare it without holding the lock.
    // The index must belong to an entry, since the result of InfoAt is dereferenced unchecked.
    FileInfoRecord Record(int32_t d) {
        std::lock_guard lock(f().ReadThread->ListLock());
        return f().ReadThread->InfoAt(d)->Info;
    }
    // Waits for both the finished scan and the running monitor. A failed ASSERT here leaves only
    // this helper, so the calling test would go on.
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
    // No cell is marked, so the command takes the cell under the pointer: column 1 of row 0 is
    // p001.jpg.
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
    // The first click uses up the nullopt, which stands for cancel, and the second the empty
    // string, which is an accepted text. The two must stay distinct for a comment to be clearable.
    f().pm1_cominClick();
    EXPECT_EQ(dialogs.queries.back().value, stored);
    EXPECT_EQ(Record(1).CommentText(), stored);
    f().pm1_cominClick();
    EXPECT_EQ(Record(1).CommentText(), "");
}

// A cell's entry is column + 4 * row: (2, 0) is 2, (0, 1) is 4 and (3, 1) is 7, beyond the last
// entry 5. Three marks therefore lead to just two questions.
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
    // The hook runs before the answer is given, so the list changes after the command has chosen
    // its entry but before it stores the text.
    std::optional<QString> InputQuery(QWidget* owner, const QString& caption, const QString& prompt,
                                      const QString& value) override {
        if (whileOpen) whileOpen();
        return ScriptedDialogs::InputQuery(owner, caption, prompt, value);
    }
};

// p002.jpg is at index 2 when the box opens. Deleting p000.jpg moves it to index 1 and puts
// p003.jpg at 2, so storing the text by the old index would overwrite the comment of p003.jpg.
TEST_F(CatalogueComments, ACommentGoesToItsEntryAlsoWhenTheListChangedMeanwhile) {
    ChangingDialogs changing;
    changing.texts = {QString("for p002"), QString("for p003")};
    const FileInfoRecord before = Record(3);
    changing.whileOpen = [&] {
        // Another entry goes and the rest move up; the record of p002 changes its colour meanwhile.
        std::lock_guard lock(f().ReadThread->ListLock());
        // The check lets the hook run again once p000.jpg is gone, because IndexOfName then gives
        // -1.
        if (f().ReadThread->IndexOfName("p000.jpg") >= 0) f().ReadThread->DeleteAt(f().ReadThread->IndexOfName("p000.jpg"));
        // Shows that only the text is stored: writing back a whole record copied before the box
        // opened would undo this colour.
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
        // The pointed entry itself goes this time. Index 2 then belongs to p004.jpg, so the
        // command has to notice by name that its entry no longer exists.
        std::lock_guard lock(f().ReadThread->ListLock());
        f().ReadThread->DeleteAt(f().ReadThread->IndexOfName("p003.jpg"));
    };
    f().MouseCol = 2;  // p003 now
    f().pm1_cominClick();
    EXPECT_EQ(f().ReadThread->IndexOfName("p003.jpg"), -1);
}

TEST_F(CatalogueComments, LongCommentLivesInTheCacheFolderWithItsColour) {
    const QString file = f().LongCommentPath("p002.jpg");
    // The appended "/x" gives absolutePath() a last part to strip, which leaves the cache folder
    // itself in the same normalised form as the left side.
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(f().ReadThread->GetCacheDir() + "/x").absolutePath());
    EXPECT_TRUE(file.endsWith("/p002.jpg.qd1"));
    // The file must be absent at first, otherwise its existence after OK would prove nothing.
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
        // The empty format ends the bold run; without it the added text would take over the format
        // at the cursor.
        e.re1->textCursor().insertText(" plain", QTextCharFormat());
        e.SetColor(QColor(255, 255, 200));
        e.bt_ok->click();
    });
    f().pm1_filecominClick();
    ASSERT_TRUE(QFileInfo::exists(file));
    // The record keeps the colour with blue in the high byte: red 255, green 255, blue 200 gives
    // 0xC8FFFF.
    EXPECT_EQ(Record(2).CommentColor, 0xC8FFFF);

    // Reopened: the text with its formatting and the colour; cancel leaves file and record.
    QByteArray saved;
    {
        // Inside this block the name f hides the fixture's f(). The file is closed at the end of
        // the block, before the box opens it again.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        saved = f.readAll();
    }
    WhenModal<Tinpf_f1>([](Tinpf_f1& e) {
        EXPECT_EQ(e.re1->toPlainText(), "長いコメント plain");
        QTextCursor c(e.re1->document());
        // charFormat() describes the character before the cursor, so position 2 reads the second
        // character of the bold run.
        c.setPosition(2);
        EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
        EXPECT_EQ(c.charFormat().foreground().color(), QColor(200, 0, 0));
        EXPECT_EQ(e.Color(), QColor(255, 255, 200));
        // Both the text and the colour are changed before cancelling, so a box that saved either
        // of them would fail the comparisons below.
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

// The write has to come before the record is changed. The error leaves the click handler as an
// exception, and the record still has white, not the black chosen in the box.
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

// The close writes the cache first; a failure is told while the window stands, which stays open
// when the user wants it.
TEST_F(CatalogueComments, ACacheThatCannotBeWrittenAtTheCloseIsToldWhileTheWindowStands) {
    {
        std::lock_guard lock(f().ReadThread->ListLock());
        f().ReadThread->InfoAt(1)->Info.SetCommentText("typed");
    }
    const QString index = f().ReadThread->IndexFile();
    QFile::remove(index);
    ASSERT_TRUE(QDir().mkpath(index));  // a folder where the index would go
    messages.answers = {mrNo};
    f().close();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(messages.boxes[0].text.endsWith("コメントを保存せずに終了しますか？"));
    EXPECT_TRUE(f().isVisible());
    EXPECT_EQ(f().Closing, 0);
    EXPECT_EQ(Record(1).CommentText(), "typed");

    // The folder freed, the next close writes the comment and goes on.
    ASSERT_TRUE(QDir().rmdir(index));
    f().close();
    EXPECT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(f().Closing, 1);
    FileStream file(index, FileMode::OpenRead);
    const CacheIndexData saved = DecodeCacheIndex(file, QFileInfo(index + 'D').size());
    const auto at = std::find(saved.Names.begin(), saved.Names.end(), QStringLiteral("p001.jpg")) - saved.Names.begin();
    ASSERT_LT(size_t(at), saved.Names.size());
    EXPECT_EQ(saved.Records[size_t(at)].CommentText(), "typed");
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(CatalogueComments, ALongCommentLeftUnchangedIsNotWrittenBack) {
    // As a word processor writes it: quotes, a dash and a table, which the editor shows as text.
    const QString file = f().LongCommentPath("p001.jpg");
    const QByteArray written = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
                               "{\\*\\generator Writer;}\\f0 It\\rquote s \\'93new\\'94 \\emdash  "
                               "\\trowd\\cellx900\\cellx1800\\pard\\intbl A1\\cell B1\\cell\\row\\pard last\\par}";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(written) == written.size());
    }
    f().MouseCol = 1;
    f().MouseRow = 0;
    WhenModal<Tinpf_f1>([](Tinpf_f1& e) {
        EXPECT_EQ(e.re1->toPlainText(), "It’s “new” — A1\tB1\nlast\n");
        e.SetColor(QColor(0, 0, 255));
        e.bt_ok->click();
    });
    f().pm1_filecominClick();
    EXPECT_EQ(ReadFile(file), written);
    EXPECT_EQ(Record(1).CommentColor, 0xFF0000) << "the colour is the record's, kept on OK";

    // An edit writes the whole text back, what was read included.
    WhenModal<Tinpf_f1>([](Tinpf_f1& e) {
        QTextCursor(e.re1->document()).insertText("> ");
        e.bt_ok->click();
    });
    f().pm1_filecominClick();
    const QByteArray rewritten = ReadFile(file);
    EXPECT_NE(rewritten, written);
    QTextDocument back;
    LoadRtfOrText(back, rewritten);
    EXPECT_EQ(back.toPlainText(), "> It’s “new” — A1\tB1\nlast\n");
}

TEST_F(CatalogueComments, ALongCommentFileThatIsALinkIsRefused) {
    const QString file = f().LongCommentPath("p001.jpg");
    const QString other = pics.Write("other.txt", "not a comment");
    f().MouseCol = 1;
    f().MouseRow = 0;
    for (const QString& target : {other, pics.FilePath("none.txt")}) {  // a file, and nothing
        QFile::remove(file);
        ASSERT_TRUE(QFile::link(target, file));
        // No editor may show; one that does is confirmed, so that the test goes on.
        bool shown = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* e = qobject_cast<Tinpf_f1*>(QApplication::activeModalWidget())) {
                shown = true;
                e->bt_ok->click();
            }
        });
        watch.start(1);
        EXPECT_THROW(f().pm1_filecominClick(), EFOpenError);
        EXPECT_FALSE(shown) << "no editor on a link";
        EXPECT_EQ(pics.Read("other.txt"), "not a comment");
        EXPECT_FALSE(QFileInfo::exists(pics.FilePath("none.txt")));
    }

    // A link laid while the editor is open is replaced by the comment, not written through.
    QFile::remove(file);
    WhenModal<Tinpf_f1>([&](Tinpf_f1& e) {
        ASSERT_TRUE(QFile::link(other, file));
        e.re1->setPlainText("mine");
        e.bt_ok->click();
    });
    f().pm1_filecominClick();
    EXPECT_EQ(pics.Read("other.txt"), "not a comment");
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_TRUE(ReadFile(file).startsWith("{\\rtf1"));
}

// The slide show on a screen of 1024 x 768, with a picture of 2000 x 1000 first in the folder.
class SlideShow : public CatalogueComments, public ImageWindowHost {
protected:
    void SetUp() override {
        pics.Write("big.jpg", EncodeJpeg(RampImage(2000, 1000, 3), JpegKind::Baseline));
        savedScreen = {ScreenWidth, ScreenHeight};
        ScreenWidth = 1024;
        ScreenHeight = 768;
        val_sltp = 1;
        val_slxr = val_slyr = 100;
        val_sldch = 30;
        SetImageWindowHost(this);
        CatalogueComments::SetUp();
    }
    void TearDown() override {
        SetImageWindowHost(nullptr);
        ScreenWidth = savedScreen.width();
        ScreenHeight = savedScreen.height();
    }
    void DeleteShownImage(const QString&) override {}
    void DeleteImageWindowFiles() override {}
    void CloseImageWindows() override {}
    void SlideWindowClosed(Tshowimgf_f1* window) override { mainf_f1->SlideWindowClosed(window); }
    WindowHandle Handle() const override { return mainf_f1->Handle(); }

    // The end of a show has four signs: the state is cleared, the timer stopped, the main window
    // visible again and the slide window gone.
    bool Ended() { return f().SlideActive == 0 && !f().SlideTimer->isActive() && f().isVisible() && !f().SlideForm; }

    QSize savedScreen;
};

TEST_F(SlideShow, MarkedPicturesShowInTurnAtFitZoomAndTheMainWindowComesBack) {
    f().dg1->SetCells(0, 0, "1");  // big.jpg
    f().dg1->SetCells(2, 0, "1");  // p001.jpg
    f().mm1_disp_slideClick();
    EXPECT_TRUE(f().isHidden());
    EXPECT_EQ(f().SlideActive, 1);
    EXPECT_TRUE(f().SlideTimer->isActive());
    EXPECT_EQ(f().SlideTimer->interval(), 30000);
    ASSERT_TRUE(f().SlideForm);
    // The QPointer turns null when the window is destroyed, which lets the test see that the first
    // slide is released during the timer call.
    QPointer<Tshowimgf_f1> first = f().SlideForm;
    EXPECT_EQ(first->ImageName, "big.jpg");
    // The width allows 1024 / 2000 = 51.2 % and the height 76.8 %. The smaller, cut to 51, gives
    // 1020 x 510, with margins of (1024 - 1020) / 2 = 2 and (768 - 510) / 2 = 129.
    EXPECT_EQ(first->geometry(), QRect(2, 129, 1020, 510));  // 51 % of 2000 x 1000, centred
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(first->PopupMenu(), first->pm2);

    // The timer's handler is called directly, so the test need not wait 30 seconds for the next
    // slide.
    f().SlideTimerTimer();
    EXPECT_FALSE(first);
    ASSERT_TRUE(f().SlideForm);
    EXPECT_EQ(f().SlideForm->ImageName, "p001.jpg");
    // It fits the screen: shown by the given percentages, centred.
    EXPECT_EQ(f().SlideForm->geometry(), QRect((1024 - 130) / 2, (768 - 100) / 2, 130, 100));
    EXPECT_TRUE(f().isHidden());

    f().SlideTimerTimer();  // the last picture has had its interval
    EXPECT_TRUE(Ended());
    EXPECT_EQ(f().dg1->Cells(0, 0), "1") << "the marks stay";
}

TEST_F(SlideShow, ZoomKindsAndPercentages) {
    // Kind 2 takes the smaller whole percentage: 1024 / 130 allows 787 and 768 / 100 allows 768.
    // At 768 % the width 130 becomes 998.4, cut to 998.
    const struct {
        int32_t kind, x, y;
        QSize size;
    } cases[] = {
        {0, 200, 50, {260, 50}},    // stretched across, squeezed down
        {1, 200, 50, {260, 50}},    // fits the screen: by the percentages
        {2, 100, 100, {998, 768}},  // enlarged to the screen: 768 %
    };
    for (const auto& c : cases) {
        val_sltp = c.kind;
        val_slxr = c.x;
        val_slyr = c.y;
        f().MouseCol = 2;  // p001.jpg, 130 x 100
        f().MouseRow = 0;
        f().pm1_slideClick();
        ASSERT_TRUE(f().SlideForm) << c.kind;
        EXPECT_EQ(f().SlideForm->size(), c.size) << c.kind;
        // Only one picture is shown per round, so a single timer call ends the show and the next
        // kind starts from the main window.
        f().SlideTimerTimer();
        EXPECT_TRUE(Ended());
    }
}

TEST_F(SlideShow, StoppingFromTheSlideWindowEndsTheShowAtOnce) {
    val_sldch = 0;  // taken as one second
    f().dg1->SetCells(1, 0, "1");
    f().dg1->SetCells(2, 0, "1");
    f().mm1_disp_slideClick();
    EXPECT_EQ(f().SlideTimer->interval(), 1000);
    ASSERT_TRUE(f().SlideForm);
    f().SlideForm->pm2_stopslide->trigger();
    // The end may come only once events are processed, so the test waits for it.
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));
    // The index is at 2 although only the first of the two marked pictures was shown.
    EXPECT_EQ(f().SlideIndex, 2);
}

TEST_F(SlideShow, NothingToShowKeepsTheMainWindowAndBrokenOrGoneEntriesArePassedOver) {
    f().mm1_disp_slideClick();  // no marks: the menu's show has nothing
    EXPECT_TRUE(f().isVisible());
    EXPECT_EQ(f().SlideActive, 0);
    // Column 3 of row 1 is index 7, the first cell after the seven entries 0 to 6.
    f().MouseCol = 3;
    f().MouseRow = 1;  // past the last entry
    f().pm1_slideClick();
    EXPECT_EQ(f().SlideActive, 0);

    for (int col : {0, 1, 2}) f().dg1->SetCells(col, 0, "1");  // big, p000, p001
    // The pointer is still on the empty cell, so the marks take precedence over it.
    f().pm1_slideClick();
    ASSERT_TRUE(f().SlideForm);
    // The entry stays in the list but its file can no longer be decoded, while p001.jpg below
    // loses its entry. One timer call must pass over both and end the show.
    pics.Write("p000.jpg", "no longer a picture");
    {
        std::lock_guard lock(f().ReadThread->ListLock());
        f().ReadThread->DeleteAt(f().ReadThread->IndexOfName("p001.jpg"));
    }
    f().SlideTimerTimer();
    EXPECT_TRUE(Ended());
}

// Closed by the window manager or by Escape, the slide window ends the show and goes once.
TEST_F(SlideShow, ASlideWindowClosedByOtherMeansEndsTheShow) {
    const std::function<void(Tshowimgf_f1&)> closings[] = {
        [](Tshowimgf_f1& w) { w.close(); },
        [](Tshowimgf_f1& w) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&w, &escape);
        },
    };
    for (const auto& closeIt : closings) {
        f().dg1->SetCells(1, 0, "1");
        f().dg1->SetCells(2, 0, "1");
        f().pm1_slideClick();
        ASSERT_TRUE(f().SlideForm);
        QPointer<Tshowimgf_f1> shown = f().SlideForm;
        closeIt(*shown);
        EXPECT_TRUE(Ended());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(shown);
        f().SlideTimerTimer();
        EXPECT_TRUE(Ended());
    }
}

}  // namespace
