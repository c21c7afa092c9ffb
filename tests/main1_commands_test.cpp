// The main menu's commands, each run through its menu item in the catalogue window over a real
// folder of pictures.
#include "catalogue/main1.h"
#include "platform/printing/PrinterSetupDialog.h"
#include "platform/ui/RadioGroup.h"
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "shell/vfolder2.h"
#include "support/CatalogueWindow.h"
#include "support/FakeSpecialFolders.h"
#include "support/RecordingMessages.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedFolderDialog.h"
#include "thumbs/ThumbPipeline.h"
#include "thumbs/rdthrds.h"
#include "windows/Verbox5.h"
#include "windows/opt1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// The JPEG load counts expected below build on this number: the fixture's first open of the folder
// accounts for 6 loads, and a full rebuild adds 6 more.
constexpr int PictureCount = 6;

// Puts itself in place as the printer setup service for as long as it lives, so the menu command
// is counted here and no real dialog has to be answered. The destructor takes it out again, so
// that no pointer to a dead object stays behind.
class RecordingPrinterSetup : public PrinterSetupService {
public:
    RecordingPrinterSetup() { SetPrinterSetupService(this); }
    ~RecordingPrinterSetup() override { SetPrinterSetupService(nullptr); }
    bool Run(QWidget*) override {
        ++runs;
        return true;
    }
    int runs = 0;
};

// The folder's builder has ended its scan and the monitor watches the folder again.
bool Ready() {
    // The order of the tests matters: the form, then its ReadThread, are checked for null before
    // anything is read through them. During a reload either may be absent, which simply counts as
    // not ready yet.
    const Tmainf_f1* f = mainf_f1;
    return f && f->FolderLoaded == 1 && f->ReadThread && f->ReadThread->ScanComplete == 1 && FolderMonitor->Active();
}

// Options saved by one test must not reach the next: every test starts from the defaults.
struct FreshRegistry {
    FreshRegistry() { QFile::remove(qEnvironmentVariable("HKCU_FILE")); }
};

// Answers the next modal dialog of type T, as soon as it is up, with answer.
template <class T>
void AnswerDialog(std::function<void(T&)> answer) {
    // Call this before the command that opens the dialog, because a modal dialog keeps that
    // command from returning until it is answered. The lambda holds its own copy of answer, which
    // has to outlive this call.
    CatalogueWindow::WhenReady([] { return qobject_cast<T*>(QApplication::activeModalWidget()) != nullptr; },
                               [answer] { answer(*qobject_cast<T*>(QApplication::activeModalWidget())); });
}

class MainMenuCommands : public ::testing::Test {
public:
    // desktop can take its path from desktopDir here because members are built in the order of
    // their declaration, and desktopDir is declared first. Keep that order when adding members.
    MainMenuCommands() : desktop(desktopDir.Path()) {
        CatalogueWindow::WritePictures(pics, PictureCount);
        CatalogueWindow::WritePictures(other, 2, 50);
        // The sort settings are globals that outlive a test, so they are put back before the
        // window shows and lists the folder.
        val_stype = 0;
        val_shl = 0;
        w.Show();
        Open(pics);
    }

    void Open(const TestFolder& folder) {
        // Path() ends with a separator, which is cut off here. The form puts it back: its
        // FolderPath is later compared with the whole Path().
        w.Open(folder.Path().chopped(1));
        // A failed assertion returns from Open only; the caller, the constructor included, carries
        // on.
        ASSERT_TRUE(WaitUntil(Ready));
    }

    Tmainf_f1& form() { return *w.form; }
    void Run(const char* item) {
        // The item is looked up by object name and must be enabled, since triggering a disabled
        // QAction does nothing and the test would then fail far from the cause. As in Open, a
        // failure here ends Run but not its caller.
        QAction* action = form().MenuItem(QLatin1String(item));
        ASSERT_NE(action, nullptr) << item;
        ASSERT_TRUE(action->isEnabled()) << item;
        action->trigger();
    }
    // Names in display order. Entries that the display list leaves out do not appear; a test that
    // needs those walks EntryCount() instead.
    QStringList Shown() {
        QStringList names;
        for (int32_t d = 0; d < form().ReadThread->ShownCount(); ++d) names.append(form().ReadThread->NameAt(d));
        return names;
    }
    // A sort by key and direction ticks two items, the key's submenu and the direction in it, so
    // the prefix is matched to catch both. The names are sorted so that the result does not depend
    // on the order in which findChildren meets the actions.
    QStringList CheckedSortItems() {
        QStringList names;
        for (QAction* a : form().findChildren<QAction*>())
            if (a->objectName().startsWith("mm1_disp_sort") && a->isChecked()) names.append(a->objectName());
        names.sort();
        return names;
    }

    // Declared ahead of the window so that the settings file is gone before the window is
    // constructed.
    FreshRegistry registry;
    CatalogueWindow w;
    TestFolder pics, other, desktopDir;
    RecordingMessages messages;
    RecordingUrlOpener urls;
    ScriptedFolderDialog folders;
    FakeSpecialFolders desktop;
    RecordingPrinterSetup printerSetup;
    // Filled while the version box is up, because the check runs only after the box has been
    // closed.
    QString versionShown;
};

// One menu command: item is the action's object name, before prepares answers or files, and check
// runs once the action has been triggered.
struct CommandCase {
    const char* item;
    std::function<void(MainMenuCommands&)> before;  // may be empty
    std::function<void(MainMenuCommands&)> check;
};

// The cases share one window and run in the order listed, and several lean on earlier ones: the
// folder view is switched on and then off, the unsorted case inherits the direction, and the load
// counts add up. The closing command has to stay last.
TEST_F(MainMenuCommands, EachCommandDoesItsWork) {
    const CommandCase cases[] = {
        {"mm1_file_open", [](MainMenuCommands& t) { t.folders.answers.push_back(t.other.Path().chopped(1)); },
         [](MainMenuCommands& t) {
             ASSERT_TRUE(WaitUntil(Ready));
             EXPECT_EQ(t.form().FolderPath, t.other.Path());
             EXPECT_EQ(t.folders.requests.at(0).initialFolder, t.pics.Path());  // the last folder
             EXPECT_EQ(t.form().OpenBusy, 0);
             // Back to the first folder, because the later cases expect its names and its load
             // counts.
             t.Open(t.pics);
         }},
        {"mm1_file_printsetup", {}, [](MainMenuCommands& t) { EXPECT_EQ(t.printerSetup.runs, 1); }},
        {"mm1_edit_sall", {},
         [](MainMenuCommands& t) { EXPECT_EQ(t.form().HasMarkedCells(), t.form().dg1->ColCount() * t.form().dg1->RowCount()); }},
        {"mm1_edit_scan", {}, [](MainMenuCommands& t) { EXPECT_EQ(t.form().HasMarkedCells(), 0); }},
        {"mm1_disp_ufview", {},
         [](MainMenuCommands& t) {
             EXPECT_EQ(trv_show, 1);
             EXPECT_TRUE(t.form().FolderView->isVisible());
             EXPECT_TRUE(t.form().MenuItem("mm1_disp_ufview")->isChecked());
         }},
        {"mm1_disp_ufview", {},
         [](MainMenuCommands& t) {
             EXPECT_EQ(trv_show, 0);
             EXPECT_FALSE(t.form().FolderView->isVisible());
             EXPECT_FALSE(t.form().MenuItem("mm1_disp_ufview")->isChecked());
         }},
        {"mm1_disp_sort_fnamenormal_low", {},
         [](MainMenuCommands& t) {
             // Type 1 sorts by name and direction 1 is descending, so of p000 to p005 the last one
             // comes first.
             EXPECT_EQ(std::pair(val_stype, val_shl), std::pair(uint8_t(1), uint8_t(1)));
             EXPECT_EQ(t.Shown().first(), "p005.jpg");
             EXPECT_EQ(t.CheckedSortItems(), (QStringList{"mm1_disp_sort_fnamenormal", "mm1_disp_sort_fnamenormal_low"}));
         }},
        {"mm1_disp_sort_non", {},
         [](MainMenuCommands& t) {
             EXPECT_EQ(std::pair(val_stype, val_shl), std::pair(uint8_t(0), uint8_t(1)));  // the direction is kept
             EXPECT_EQ(t.CheckedSortItems(), QStringList{"mm1_disp_sort_non"});
         }},
        {"mm1_disp_sort_ext_high", {},
         [](MainMenuCommands& t) {
             EXPECT_EQ(std::pair(val_stype, val_shl), std::pair(uint8_t(3), uint8_t(0)));
             EXPECT_EQ(t.CheckedSortItems(), (QStringList{"mm1_disp_sort_ext", "mm1_disp_sort_ext_high"}));
         }},
        {"mm1_disp_rew", {},
         [](MainMenuCommands& t) {
             ASSERT_TRUE(WaitUntil(Ready));
             // 6 loads from the fixture and 2 from the other folder make 8. Coming back to the
             // first folder added none.
             EXPECT_EQ(CatalogueWindow::jpegLoads, PictureCount + 2);  // nothing changed, nothing built again
             EXPECT_EQ(t.form().Refreshing, 0);
         }},
        {"mm1_disp_rty", {},
         [](MainMenuCommands& t) {
             ASSERT_TRUE(WaitUntil(Ready));
             // The rebuild loads the 6 pictures again on top of the earlier 8, which gives 14.
             EXPECT_EQ(CatalogueWindow::jpegLoads, 2 * PictureCount + 2);
             EXPECT_EQ(t.form().Rebuilding, 0);
         }},
        {"mm1_setup_option",
         [](MainMenuCommands&) {
             AnswerDialog<Toptf_f1>([](Toptf_f1& d) {
                 d.se_val_grdsize->setValue(5);
                 d.bt_ok->click();
             });
         },
         [](MainMenuCommands& t) {
             EXPECT_EQ(t.form().dg1->GridLineWidth(), 5);
             EXPECT_EQ(t.form().ThreadPaused, 0);
             // The menus follow the builder going on again.
             EXPECT_TRUE(t.form().MenuItem("mm1_file")->isEnabled());
         }},
        {"mm1_setup_makesc", {},
         [](MainMenuCommands& t) {
             EXPECT_TRUE(QFileInfo(t.desktopDir.FilePath("quimbo.desktop")).isFile());
             EXPECT_EQ(t.messages.boxes.back().text, "ショートカットを作成しました");
         }},
        {"mm1_help_contents",
         [](MainMenuCommands& t) {
             // The command looks for the page beside the program, which in the tests is the exeDir
             // folder, so the built page is copied there first.
             QFile::copy(QStringLiteral(QUIMBO_BIN_DIR "/HELP.HTM"), t.w.exeDir.FilePath("HELP.HTM"));
         },
         [](MainMenuCommands& t) {
             ASSERT_EQ(t.urls.urls.size(), 1u);
             EXPECT_EQ(t.urls.urls[0], QUrl::fromLocalFile(t.w.exeDir.FilePath("HELP.HTM")));
         }},
        {"mm1_help_verinfo",
         [](MainMenuCommands& t) {
             AnswerDialog<Tverbox5_f1>([&t](Tverbox5_f1& box) {
                 t.versionShown = box.ProductName->text();
                 box.OKButton->click();
             });
         },
         [](MainMenuCommands& t) { EXPECT_EQ(t.versionShown, "Quimbo"); }},
        {"mm1_file_end", {},
         [](MainMenuCommands& t) {
             EXPECT_EQ(t.form().Closing, 1);
             // The close asked the application to quit; the main loop, run once, takes the request
             // so that the modal dialogs of later tests still run.
             QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
             // exec() comes back only on a quit or exit, so the timer has to be set before it is
             // entered.
             QCoreApplication::exec();
         }},
    };
    // The first folder view case expects the view to be switched on, so it must start hidden.
    trv_show = 0;
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.item);
        // Most cases prepare nothing, and calling an empty std::function would throw.
        if (c.before) c.before(*this);
        Run(c.item);
        c.check(*this);
    }
}

TEST_F(MainMenuCommands, PauseHoldsTheBuildAndContinueLetsItEnd) {
    // Slow loads keep the build running long enough to be paused in the middle. With 4 workers,
    // for example, there are 80 pictures of 30 ms each.
    CatalogueWindow::jpegLoadMs = 30;
    // More pictures than the workers build ahead of the walk: it cannot take them all in one go.
    const int count = 20 * ThumbPipeline::DefaultWorkers();
    CatalogueWindow::WritePictures(other, count, 100);
    bool paused = false;
    // Set up before the folder is opened, so that the pause comes as soon as the first picture is
    // shown and the build still has work left.
    CatalogueWindow::WhenReady([&] { return form().ReadThread && form().ReadThread->ShownCount() > 0; }, [&] {
        form().mm1_dispClick();  // the View menu opens
        Run("mm1_disp_stop");
        paused = true;
    });
    w.Open(other.Path().chopped(1));
    ASSERT_TRUE(WaitUntil([&] { return paused; }));
    EXPECT_EQ(form().ThreadPaused, 1);
    EXPECT_FALSE(form().MenuItem("mm1_disp_stop")->isEnabled());
    form().mm1_disp_stopClick();  // a second pause changes nothing
    // The first wait lets loads that were under way at the pause run out; the second shows that
    // the count then stands still.
    QThread::msleep(100);
    const int32_t shown = form().ReadThread->ShownCount();
    QThread::msleep(100);
    EXPECT_EQ(form().ReadThread->ShownCount(), shown);
    CatalogueWindow::jpegLoadMs = 0;
    // Run insists on an enabled item, so the menu is opened again first, as a user would do.
    form().mm1_dispClick();
    Run("mm1_disp_cont");
    EXPECT_EQ(form().ThreadPaused, 0);
    ASSERT_TRUE(WaitUntil(Ready));
    EXPECT_EQ(form().ReadThread->ShownCount(), count);
    form().mm1_disp_contClick();  // a builder that is not paused is left alone
    EXPECT_EQ(form().ThreadPaused, 0);
}

TEST_F(MainMenuCommands, RebuildKeepsTheShortCommentsOfTheFilesThatRemain) {
    auto setComment = [&](const QString& name, const QString& text, int32_t colour) {
        // The lock covers both the lookup and the write: an index or a record pointer holds only
        // while the list cannot change.
        std::lock_guard lock(form().ReadThread->ListLock());
        CFinfo* info = form().ReadThread->InfoAt(form().ReadThread->IndexOfName(name));
        info->Info.SetCommentText(text);
        info->Info.CommentColor = colour;
    };
    // Returns copies, so nothing refers to the list once the lock is released.
    auto comment = [&](const QString& name) {
        std::lock_guard lock(form().ReadThread->ListLock());
        const CFinfo* info = form().ReadThread->InfoAt(form().ReadThread->IndexOfName(name));
        return std::pair(info->Info.CommentText(), info->Info.CommentColor);
    };
    setComment("p001.jpg", QStringLiteral("海辺の写真"), 0x00FF00);
    setComment("p003.jpg", QStringLiteral("消える"), 0x0000FF);
    QFile::remove(pics.FilePath("p003.jpg"));
    Run("mm1_disp_rty");
    ASSERT_TRUE(WaitUntil(Ready));
    // 6 loads at the first open and 5 in the rebuild, since p003.jpg is gone: 11.
    EXPECT_EQ(CatalogueWindow::jpegLoads, 2 * PictureCount - 1);
    EXPECT_EQ(comment("p001.jpg"), std::pair(QStringLiteral("海辺の写真"), 0x00FF00));
    // An entry that was never commented keeps an empty text and the default white.
    EXPECT_EQ(comment("p002.jpg"), std::pair(QString(), 0xFFFFFF));
    // Nothing may be left waiting after the rebuild, not even the comment of the deleted p003.jpg.
    EXPECT_TRUE(form().KeptComments.isEmpty());
    // The new cache holds them.
    w.form.reset();
    w.Show();
    Open(pics);
    // Still 11: the new window took the pictures from the cache, so the comment checked next was
    // read from there as well.
    EXPECT_EQ(CatalogueWindow::jpegLoads, 2 * PictureCount - 1);
    EXPECT_EQ(comment("p001.jpg"), std::pair(QStringLiteral("海辺の写真"), 0x00FF00));
}

// Entries the display list leaves out, and a rebuild that another folder cut short, keep their comments.
TEST_F(MainMenuCommands, RebuildKeepsTheCommentsOfHiddenEntriesAndOutlivesAFolderChange) {
    // Searches all entries, hidden ones included, which a lookup through the display list would
    // miss. The pointer returned leads into the list, so callers hold ListLock while they use it.
    auto entry = [&](const QString& name) {
        for (int32_t e = 0; e < form().ReadThread->EntryCount(); ++e)
            if (form().ReadThread->EntryNameAt(e) == name) return form().ReadThread->EntryInfoAt(e);
        return static_cast<CFinfo*>(nullptr);
    };
    auto comment = [&](const QString& name) {
        std::lock_guard lock(form().ReadThread->ListLock());
        const CFinfo* info = entry(name);
        // The marker text tells a lost entry from one whose comment is empty.
        return info ? info->Info.CommentText() : QStringLiteral("(no entry)");
    };
    pics.Write("notes.txt", "not a picture");
    flag_ogph = 1;  // only entries with a thumbnail are shown
    val_nitviw = 0;
    Run("mm1_disp_rew");
    ASSERT_TRUE(WaitUntil(Ready));
    ASSERT_FALSE(Shown().contains("notes.txt"));
    {
        std::lock_guard lock(form().ReadThread->ListLock());
        ASSERT_NE(entry("notes.txt"), nullptr);
        entry("notes.txt")->Info.SetCommentText(QStringLiteral("隠れた項目"));
        form().ReadThread->InfoAt(0)->Info.SetCommentText(QStringLiteral("最初の写真"));
    }
    // Remembered by name, because a position may mean another entry after the folder is rebuilt.
    const QString first = form().ReadThread->NameAt(0);
    Run("mm1_disp_rty");
    ASSERT_TRUE(WaitUntil(Ready));
    EXPECT_EQ(comment("notes.txt"), QStringLiteral("隠れた項目"));
    // The rebuild is cut short by another folder, then the folder is opened again.
    CatalogueWindow::jpegLoadMs = 500;
    // There is no wait after this command: at 500 ms a picture the rebuild is still under way when
    // the next line opens the other folder.
    Run("mm1_disp_rty");
    Open(other);
    CatalogueWindow::jpegLoadMs = 0;
    Open(pics);
    EXPECT_EQ(comment("notes.txt"), QStringLiteral("隠れた項目"));
    EXPECT_EQ(comment(first), QStringLiteral("最初の写真"));
}

// The central store gives a rebuilt cache a folder of its own: the long comments go along, and a
// new thumbnail size keeps the short ones too.
TEST_F(MainMenuCommands, RebuildAndANewSizeKeepTheCommentsOfACacheInTheCentralStore) {
    // Set before the folder is opened, so that its cache is created in the central store; the
    // assertion after the open confirms it.
    flag_usfir = 1;
    Open(other);
    ASSERT_EQ(form().ReadThread->InCentralStore, 1);
    const QByteArray rtf = "{\\rtf1 long comment}";
    {
        QFile file(Tmainf_f1::LongCommentFile(form().ReadThread.get(), "p000.jpg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rtf);
    }
    // The path is asked for anew at each call, because the rebuild moves the cache to another
    // folder and a remembered path would point at the old one.
    auto longComment = [&] {
        QFile file(Tmainf_f1::LongCommentFile(form().ReadThread.get(), "p000.jpg"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    };
    auto shortComment = [&] {
        std::lock_guard lock(form().ReadThread->ListLock());
        return form().ReadThread->InfoAt(form().ReadThread->IndexOfName("p001.jpg"))->Info.CommentText();
    };
    {
        std::lock_guard lock(form().ReadThread->ListLock());
        form().ReadThread->InfoAt(form().ReadThread->IndexOfName("p001.jpg"))->Info.SetCommentText(QStringLiteral("短い"));
    }
    const QString oldCacheDir = form().ReadThread->GetCacheDir();
    Run("mm1_disp_rty");
    ASSERT_TRUE(WaitUntil(Ready));
    EXPECT_EQ(longComment(), rtf);
    // The comment file has to be carried over before the old cache folder is removed; this checks
    // that both happened.
    EXPECT_FALSE(QFileInfo::exists(oldCacheDir));
    EXPECT_EQ(shortComment(), QStringLiteral("短い"));

    AnswerDialog<Toptf_f1>([](Toptf_f1& d) {
        d.se_scSizeX->setValue(96);
        d.bt_ok->click();
    });
    Run("mm1_setup_option");
    ASSERT_TRUE(WaitUntil(Ready));
    // Confirms that the size really changed; otherwise the two comment checks below would pass
    // without any rebuild.
    ASSERT_EQ(ThumbWidth, 96);
    EXPECT_EQ(longComment(), rtf);
    EXPECT_EQ(shortComment(), QStringLiteral("短い"));
}

TEST_F(MainMenuCommands, OptionsWithANewThumbnailSizeRebuildTheFolderUnlessExistingSizesWin) {
    AnswerDialog<Toptf_f1>([](Toptf_f1& d) {
        d.se_scSizeX->setValue(96);
        d.bt_ok->click();
    });
    Run("mm1_setup_option");
    ASSERT_TRUE(WaitUntil(Ready));
    EXPECT_EQ(ThumbWidth, 96);
    EXPECT_EQ(form().dg1->DefaultColWidth(), 96);
    // The new size loads all 6 pictures a second time.
    EXPECT_EQ(CatalogueWindow::jpegLoads, 2 * PictureCount);

    flag_aclsz = 1;
    AnswerDialog<Toptf_f1>([](Toptf_f1& d) {
        d.se_scSizeX->setValue(64);
        d.bt_ok->click();
    });
    Run("mm1_setup_option");
    // With flag_aclsz set, the chosen 64 is stored as the setting while the open folder stays at
    // 96 and nothing is loaded again.
    EXPECT_EQ(ThumbWidth, 96);
    EXPECT_EQ(val_cSizeX, 64);
    EXPECT_EQ(CatalogueWindow::jpegLoads, 2 * PictureCount);

    AnswerDialog<Toptf_f1>([](Toptf_f1& d) {
        d.ckb_flag_ogph->setChecked(true);
        d.bt_cancel->click();
    });
    Run("mm1_setup_option");
    // Cancel drops the ticked box and still leaves the builder running.
    EXPECT_EQ(flag_ogph, 0);
    EXPECT_EQ(form().ThreadPaused, 0);
}

TEST_F(MainMenuCommands, OptionsReachTheBuilderRunningAtOkEvenWhenTheFolderWasReloadedMeanwhile) {
    AnswerDialog<Toptf_f1>([this](Toptf_f1& d) {
        // The reload replaces the builder that was running when the dialog opened, so the options
        // must go to the form's current ReadThread on OK and not to one remembered earlier.
        form().ReloadFolder(1);  // as the directory monitor may do while the dialog is up
        d.ckb_flag_ddataf->setChecked(true);
        d.bt_ok->click();
    });
    Run("mm1_setup_option");
    ASSERT_TRUE(WaitUntil(Ready));
    EXPECT_EQ(form().ReadThread->DeleteAtEnd, 1);
    EXPECT_EQ(form().ThreadPaused, 0);
}

TEST_F(MainMenuCommands, TheDesktopLauncherIsValidAndItsFailuresAreReported) {
    Run("mm1_setup_makesc");
    const QString launcher = desktopDir.FilePath("quimbo.desktop");
    ASSERT_TRUE(QFileInfo(launcher).isFile());
    // findExecutable gives an empty string when the tool is not installed; only the format check
    // is then left out.
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (!validator.isEmpty()) {
        QProcess check;
        check.start(validator, {launcher});
        ASSERT_TRUE(check.waitForFinished());
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    }
    QFile file(launcher);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("Exec=" + ExePath)) << text.toStdString();

    // Without a desktop folder the launcher cannot be created, and the command must say so.
    desktop.desktop.clear();
    Run("mm1_setup_makesc");
    EXPECT_EQ(messages.boxes.back().text, "ショートカットが作成できません");
}

TEST_F(MainMenuCommands, AMissingHelpPageIsReported) {
    Run("mm1_help_contents");
    EXPECT_TRUE(urls.urls.empty());
    // Stops the test here if no message came, since back() on an empty list is undefined.
    ASSERT_FALSE(messages.boxes.empty());
    EXPECT_EQ(messages.boxes.back().kind, MsgKind::Error);
    EXPECT_TRUE(messages.boxes.back().text.contains(HelpPagePath));
}

TEST(HelpPage, TheBuildPutsItBesideTheProgram) {
    // size() is 0 for a file that does not exist, so one check covers both an absent and an empty
    // page.
    EXPECT_TRUE(QFileInfo(QStringLiteral(QUIMBO_BIN_DIR "/HELP.HTM")).size() > 0);
}

}  // namespace
