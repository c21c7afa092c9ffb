/*
 * Tests the program from start-up to exit, mostly inside the test process through RunProgram, and
 * as a separate executable where a real process or display is needed. The fixture lays a registry
 * file and the companion library in a temporary folder. Run watches the ProgramStep sequence and
 * queues the closing of the main window when the message loop begins, since otherwise the loop
 * would not end. Tests write a registry text, run, then look at the stored values, message boxes,
 * recorded waits and steps. Others call InitPaths, LoadSettings and SaveSettings themselves, in
 * that order.
 */
#include "baselib/ccdll1.h"
#include "catalogue/main1.h"
#include "windows/ProgramWindows.h"
#include "windows/Title3.h"
#include "platform/ui/Application.h"
#include "platform/text/Errors.h"
#include "platform/text/Registry.h"
#include "settings/ProgramGlobals.h"
#include "catalogue/quimbo.h"
#include "support/PictureFixtures.h"
#include "support/RecordingMessages.h"
#include "support/RecordingSleep.h"
#include "support/RecordingStacking.h"
#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Ends in a backslash, so a section name is simply appended.
const QString SettingsKeyPath = QStringLiteral("SOFTWARE\\ostrel\\QUIMBO\\");
// Holds paths of programs under their names: this program writes its own as QUIMBO and reads
// BELTRA.
const QString SharedPathKey = QStringLiteral("SOFTWARE\\ostrel\\Common\\path");

struct StoredSetting {
    const char* section;
    const char* key;
    const char* text;
};

// Every setting with its default as stored from an empty registry (val_fir filled in at start).
const StoredSetting Defaults[] = {
    {"option", "pos", "0"}, {"option", "flag_use_hint1", "1"}, {"option", "flag_use_hins1", "1"},
    {"option", "val_usespi", "1"}, {"option", "val_titlewait", "1000"}, {"data", "val_cSizeX", "128"},
    {"data", "val_cSizeY", "128"}, {"option", "val_rsvx", "0"}, {"option", "val_rsvy", "0"},
    {"option", "val_pnum", "1"}, {"option", "val_scbsize", "20"}, {"option", "val_grdsize", "3"},
    {"option", "val_fir", ""}, {"option", "flag_ddataf", "0"}, {"option", "flag_wread", "0"},
    {"option", "flag_viewprv", "1"}, {"option", "flag_usfir", "1"}, {"option", "flag_usenm", "1"},
    {"option", "flag_usefn", "1"}, {"option", "flag_stpyh", "0"}, {"option", "flag_lopenf", "0"},
    {"option", "flag_usegl", "1"}, {"option", "val_suf_prv1", "0"}, {"option", "val_nmcol", "clBlack"},
    {"option", "val_fncol", "clBlack"}, {"option", "val_nirun", "1"}, {"option", "val_nitviw", "1"},
    {"option", "flag_ogph", "0"}, {"option", "flag_arew", "0"}, {"option", "flag_fdrew", "0"},
    {"option", "flag_ccell", "0"}, {"option", "flag_aclsz", "0"}, {"option", "flag_atclose", "1"},
    {"option", "flag_ccopy", "1"}, {"option", "flag_cdel", "0"}, {"option", "flag_cmove", "1"},
    {"option", "flag_cren", "1"}, {"option", "flag_imgstc", "0"}, {"option", "flag_gprths", "0"},
    {"option", "flag_gpvhs", "1"}, {"option", "flag_gprtfc", "1"}, {"option", "flag_gpvfc", "0"},
    {"option", "val_stype", "0"}, {"option", "val_shl", "0"}, {"option", "val_cgrp", "0"},
    {"option", "val_dclick", "1"}, {"option", "val_slxr", "100"}, {"option", "val_slyr", "100"},
    {"option", "val_sltp", "0"}, {"option", "val_pfrmtype", "1"}, {"option", "num_frmsize", "1"},
    {"option", "val_sldch", "30"}, {"option", "val_wproc1", "1"}, {"option", "val_wproc2", "3"},
    {"option", "val_pcesllsz", "0"}, {"option", "flag_pcesllwh", "1"}, {"option", "num_pcesllx", "300"},
    {"option", "num_pceslly", "300"}, {"option", "val_prtbmode", "3"}, {"option", "val_pvbmode", "3"},
    {"main", "top", "0"}, {"main", "left", "0"}, {"main", "width", "400"},
    {"main", "height", "300"}, {"main", "trv_top", "0"}, {"main", "trv_left", "401"},
    {"main", "trv_width", "200"}, {"main", "trv_height", "300"}, {"main", "trv_show", "1"},
    {"main", "prv_top", "0"}, {"main", "prv_left", "0"}, {"sta", "val_lastdatadir", ""},
};

QString FakePath(const char* name) {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/companion_fakes/") + name;
}

class Program : public ::testing::Test {
protected:
    // Start-up stops without the companion library, so the real one is copied beside the pretended
    // executable. The path in exe names no file; only its folder and name are used.
    Program() {
        qputenv("HKCU_FILE", registryPath.toUtf8());
        LayLibrary(QStringLiteral(QUIMBO_BIN_DIR "/QUIMBO1D.DLL"));
    }
    // The observer may still refer to this fixture or to a test's locals, so it is removed first.
    // The library is released here in the body, while the folder it was loaded from still exists.
    ~Program() override {
        SetProgramStepObserver(nullptr);
        ReleaseCompanionLib();
        qputenv("HKCU_FILE", savedRegistry);
    }

    // Runs the program with a parameter (no splash); inLoop runs once the message loop started,
    // then the main window is closed as File > Exit does.
    // onStep sees every step as it begins.
    int Run(std::function<void()> inLoop = {}, std::function<void(ProgramStep)> onStep = {}) {
        // The callbacks are copied into the observer because it stays installed after Run has
        // returned. onStep is called before the closing is queued, so whatever it queues itself
        // comes first.
        SetProgramStepObserver([this, inLoop, onStep](ProgramStep step) {
            steps.push_back(step);
            if (onStep) onStep(step);
            if (step != ProgramStep::MessageLoop) return;
            // The step is reported before the loop runs; a zero timer waits until the loop handles
            // events.
            QTimer::singleShot(0, [inLoop] {
                if (inLoop) inLoop();
                // inLoop may already have brought the window down, hence the check.
                if (mainf_f1) mainf_f1->mm1_file_endClick();
            });
        });
        return RunProgram(exe, true);
    }

    void LayLibrary(const QString& source) const {
        // QFile::copy does not overwrite, so the previous library has to go first.
        QFile::remove(dir.FilePath("QUIMBO1D.DLL"));
        ASSERT_TRUE(QFile::copy(source, dir.FilePath("QUIMBO1D.DLL"))) << qPrintable(source);
    }
    // This name hides the Registry class inside the fixture, which is why the tests write
    // ::Registry.
    QByteArray Registry() const { return dir.Read("hkcu.reg"); }
    void LayRegistry(const QByteArray& text) const { dir.Write("hkcu.reg", text); }

    // The settings as stored, with val_fir expected to name DATA.QMB in exeDir.
    void ExpectDefaultsStored(const QString& exeDir) const {
        ::Registry reg(registryPath);
        for (const auto& s : Defaults) {
            // The table has an empty val_fir, but start-up fills in the default folder, which
            // depends on the temporary path.
            const QString text = qstrcmp(s.key, "val_fir") == 0 ? exeDir + "DATA.QMB" : QString::fromLatin1(s.text);
            // Compares the kind as well as the text, so a number stored as a DWord would fail.
            EXPECT_EQ(reg.ReadValue(SettingsKeyPath + s.section, s.key), RegValue::String(text)) << s.key;
        }
        const char* sections[] = {"option", "data", "main", "sta"};
        qsizetype stored = 0;
        for (const char* section : sections) stored += reg.ValueNames(SettingsKeyPath + section).size();
        // The loop above cannot notice values it does not know; the count over all four sections
        // does.
        EXPECT_EQ(stored, std::size(Defaults));
    }

    // Declared first because the paths below are built from it.
    TestFolder dir;
    QString exe = dir.FilePath("quimbo");
    QString registryPath = dir.FilePath("hkcu.reg");
    QByteArray savedRegistry = qgetenv("HKCU_FILE");
    RecordingMessages messages;
    RecordingSleep sleeps;
    RecordingStacking stacking;
    std::vector<ProgramStep> steps;
};

TEST_F(Program, FirstRunStoresEveryDefaultAndItsOwnPath) {
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(messages.boxes.empty());
    ExpectDefaultsStored(dir.Path());
    // Besides its settings the program records the path of its executable under the shared key.
    EXPECT_EQ(::Registry(registryPath).ReadValue(SharedPathKey, "QUIMBO"), RegValue::String(exe));
    EXPECT_TRUE(QFileInfo(dir.FilePath("DATA.QMB")).isDir());
    EXPECT_EQ(QCoreApplication::applicationName(), "quimbo");
}

TEST_F(Program, TerminationSignalsEndTheExecutableAsExitDoes) {
    // The program stores its path with links resolved, so the expected folder is resolved too.
    const QString binDir = QFileInfo(QStringLiteral(QUIMBO_BIN_DIR "/quimbo")).canonicalPath() + '/';
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // The data folder appears during start-up, after the signals are caught.
        const QString dataDir = dir.FilePath(QStringLiteral("data%1").arg(signal));
        // The foreign value must survive the save at exit. There is no title wait, and a data
        // folder of its own for each signal means that the folder of the first pass cannot be
        // taken for a sign of the second.
        LayRegistry("[SOFTWARE\\Other]\n\"kept\"=\"yes\"\n[SOFTWARE\\ostrel\\QUIMBO\\option]\n"
                    "\"val_titlewait\"=\"0\"\n\"val_fir\"=\"" + dataDir.toUtf8() + "\"\n");
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HKCU_FILE", registryPath);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        run.setProcessEnvironment(env);
        // Any parameter keeps the splash away.
        run.start(QStringLiteral(QUIMBO_BIN_DIR "/quimbo"), {QStringLiteral("x")});
        ASSERT_TRUE(run.waitForStarted());
        // Looks up to 600 times with pauses of 50 ms, about 30 seconds, and stops early when the
        // folder appears or the program ends.
        for (int i = 0; i < 600 && !QFileInfo(dataDir).isDir() && run.state() == QProcess::Running; ++i)
            run.waitForFinished(50);
        // A program that ended by itself would make the signal prove nothing.
        ASSERT_EQ(run.state(), QProcess::Running) << run.readAllStandardError().constData();
        ::kill(pid_t(run.processId()), signal);
        ASSERT_TRUE(run.waitForFinished(30000));
        // A process killed by the signal's default action would be reported as CrashExit.
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().constData();
        ::Registry reg(registryPath);
        EXPECT_EQ(reg.ReadValue(SharedPathKey, "QUIMBO"), RegValue::String(binDir + "quimbo"));
        EXPECT_EQ(reg.ReadValue("SOFTWARE\\Other", "kept"), RegValue::String("yes"));
        EXPECT_EQ(reg.ReadValue(SettingsKeyPath + "option", "val_fir"), RegValue::String(dataDir));
        // The default width was not in the file laid above, so its presence shows that the
        // settings were saved on the way out.
        EXPECT_EQ(reg.ReadValue(SettingsKeyPath + "main", "width"), RegValue::String("400"));
    }
}

// A signal of the first moments, before the program could have caught it: the starting process
// blocks it, so that it waits until the program lets it through.
TEST_F(Program, ATerminationSignalBeforeTheStartUpIsRememberedAndEndsItCleanly) {
    // The long wait leaves time for a lost signal to show: the program would simply go on running.
    LayRegistry("[SOFTWARE\\ostrel\\QUIMBO\\option]\n\"val_titlewait\"=\"10000\"\n");
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HKCU_FILE", registryPath);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    run.setProcessEnvironment(env);
    // Runs in the child between fork and exec, where only async-signal-safe calls are allowed. The
    // blocked mask survives exec, so the signal stays pending until the program unblocks it.
    run.setChildProcessModifier([] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigprocmask(SIG_BLOCK, &set, nullptr);
    });
    run.start(QStringLiteral(QUIMBO_BIN_DIR "/quimbo"));
    ASSERT_TRUE(run.waitForStarted());
    ::kill(pid_t(run.processId()), SIGTERM);
    // Kept in a variable so that a program that goes on running is killed before the assert leaves
    // the test.
    const bool ended = run.waitForFinished(30000);
    if (!ended) run.kill();
    ASSERT_TRUE(ended) << "the request was lost";
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().constData();
    EXPECT_EQ(::Registry(registryPath).ReadValue(SettingsKeyPath + "main", "width"), RegValue::String("400"));
}

// On a desktop a window appears some time after it was shown: the splash must still be drawn before
// the start-up's wait, in which no events are handled.
TEST_F(Program, TheSplashStandsDrawnOnARealDisplayDuringTheWait) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb"), import = QStandardPaths::findExecutable("import");
    // Both tools are optional on a test machine, so their absence skips the test and does not fail
    // it.
    if (xvfb.isEmpty() || import.isEmpty()) GTEST_SKIP() << "needs Xvfb and ImageMagick's import";
    QProcess display;
    // Xvfb picks a free display itself and writes the number and a line end to descriptor 1, its
    // standard output.
    display.start(xvfb, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    ASSERT_TRUE(display.waitForStarted());
    QByteArray number;
    while (!number.contains('\n') && display.waitForReadyRead(10000)) number += display.readAllStandardOutput();
    ASSERT_FALSE(number.trimmed().isEmpty()) << "no display";
    const QString name = ":" + QString::fromLatin1(number.trimmed());
    // A desktop maps windows some time after they were shown.
    QProcess manager;
    QProcessEnvironment managerEnv = QProcessEnvironment::systemEnvironment();
    managerEnv.insert("DISPLAY", name);
    manager.setProcessEnvironment(managerEnv);
    manager.start(QCoreApplication::applicationDirPath() + "/late_map_wm");
    // Its first output tells that the manager is ready; the program must not start earlier, or its
    // windows would appear without the delay.
    ASSERT_TRUE(manager.waitForReadyRead(10000)) << "no window manager";

    // The long title wait gives time to take pictures of the screen, and the data folder shows
    // from outside how far start-up has come.
    LayRegistry("[SOFTWARE\\ostrel\\QUIMBO\\option]\n\"val_titlewait\"=\"10000\"\n\"val_fir\"=\"" +
                dir.FilePath("data").toUtf8() + "\"\n");
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HKCU_FILE", registryPath);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", name);
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(QUIMBO_BIN_DIR "/quimbo"));
    ASSERT_TRUE(run.waitForStarted());
    // A point inside the picture's dark frame: the splash is centred, 359 x 180.
    const QString point = QStringLiteral("1x1+%1+%2").arg((640 - 359) / 2 + 5).arg((480 - 180) / 2 + 5);
    QString colour;
    // At most 200 pauses of 50 ms, about 10 seconds.
    for (int i = 0; i < 200 && run.state() == QProcess::Running && !QFileInfo(dir.FilePath("data")).isDir(); ++i)
        run.waitForFinished(50);
    // The data folder is made just before the wait.
    for (int i = 0; i < 20 && run.state() == QProcess::Running; ++i) {
        // Takes one pixel of the root window as text. With the offsets computed above that is x
        // 145, y 155.
        QProcess grab;
        grab.start(import, {"-display", name, "-window", "root", "-crop", point, "txt:-"});
        grab.waitForFinished(10000);
        // "0,0: (0,0,139)  #00008B  navy" after a comment line.
        const QString text = QString::fromLatin1(grab.readAllStandardOutput());
        const qsizetype pixel = text.indexOf(QStringLiteral("0,0:"));
        const qsizetype hash = pixel < 0 ? -1 : text.indexOf('#', pixel);
        // Cuts the word that starts at the hash sign, such as #00008B. If the output has no pixel
        // line the colour stays empty and the next round tries again.
        colour = hash < 0 ? QString() : text.mid(hash).section(' ', 0, 0).trimmed();
        // Black means nothing is drawn yet: #000000 has seven characters and six zeros, one less
        // than its size. #00008B has only four zeros, so the splash is there and the loop ends.
        if (colour.size() > 1 && colour.count('0') != colour.size() - 1) break;
        run.waitForFinished(100);
    }
    ::kill(pid_t(run.processId()), SIGTERM);
    // The three processes are ended before the asserts, because a failed assert would leave the
    // test with them running.
    const bool ended = run.waitForFinished(30000);
    if (!ended) run.kill();
    manager.kill();
    manager.waitForFinished(5000);
    display.terminate();
    display.waitForFinished(5000);
    ASSERT_GT(colour.size(), 1) << "no picture of the display";
    // The last colour taken is judged, so this fails only if all tries found black.
    EXPECT_NE(colour.count('0'), colour.size() - 1) << "the splash was never drawn";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().constData();
}

// A termination signal at any step of the start-up ends the program as File > Exit does: settings
// saved, the last folder's builder stopped with its work files gone, no window left to wait on.
TEST_F(Program, ATerminationSignalAtAnyStepOfTheStartUpEndsCleanly) {
    using S = ProgramStep;
    TestFolder pics;
    // Three pictures give the folder builder real work that the signal can interrupt.
    for (int i = 0; i < 3; ++i) pics.Write(QString::asprintf("p%d.jpg", i), EncodeJpeg(RampImage(120, 90, i), JpegKind::Baseline));
    for (const S at : {S::InitPaths, S::LoadSettings, S::ShowTitleSplash, S::CreateMainWindow, S::ApplyWindowPlacement,
                       S::TitleWait, S::CloseTitleSplash, S::MessageLoop}) {
        SCOPED_TRACE(int(at));
        // Start-up is told to reopen the last folder, so its builder may be running when the
        // signal comes. The file is laid anew for each pass because the pass before has saved its
        // settings into it.
        LayRegistry("[SOFTWARE\\ostrel\\QUIMBO\\option]\n\"val_titlewait\"=\"100\"\n\"flag_lopenf\"=\"1\"\n"
                    "\"flag_wread\"=\"1\"\n[SOFTWARE\\ostrel\\QUIMBO\\sta]\n\"val_lastdatadir\"=\"" +
                    pics.Path().toUtf8() + "\"\n");
        steps.clear();
        bool lost = false;
        QTimer watchdog;  // runs only in a loop that the signal failed to end
        watchdog.setSingleShot(true);
        // Closes the window in the ordinary way, so that a lost signal shows as a failure and does
        // not hang the test.
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            lost = true;
            if (mainf_f1) mainf_f1->mm1_file_endClick();
        });
        SetProgramStepObserver([&](ProgramStep step) {
            steps.push_back(step);
            // raise returns only after the handler has run, so the signal falls exactly inside
            // this step, even before there is a main window or a loop.
            if (step == at) std::raise(SIGTERM);
            if (step == S::MessageLoop) watchdog.start(20000);
        });
        // Without parameters, since ShowTitleSplash is one of the steps to be interrupted.
        EXPECT_EQ(RunProgram(exe, false), 0);
        // The observer refers to locals of this pass and must not outlive them.
        SetProgramStepObserver(nullptr);
        EXPECT_FALSE(lost);
        // Exactly one save: a signal must neither skip the closing steps nor run them twice.
        EXPECT_EQ(std::count(steps.begin(), steps.end(), S::SaveSettings), 1);
        EXPECT_TRUE(QDir(dir.FilePath("wrk")).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(messages.boxes.empty());
    }
}

TEST_F(Program, TerminationSignalEndsAStartUpBoxThenTheProgram) {
    bool boxEndedBySignal = false;
    SetProgramStepObserver([&](ProgramStep step) {
        steps.push_back(step);
        if (step != ProgramStep::CreateMainWindow) return;
        // A modal box before the main window exists, which nobody answers.
        QEventLoop box;
        QTimer timeout;
        timeout.setSingleShot(true);
        // The result 2 is used for the timeout alone, so any other result means that the signal
        // ended the box.
        QObject::connect(&timeout, &QTimer::timeout, &box, [&box] { box.exit(2); });
        timeout.start(5000);
        // Queued, so that the signal arrives while the box's own loop is running and not before
        // it.
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        boxEndedBySignal = box.exec() != 2;
    });
    // Nothing in this test closes the main window, so the program ends only if the request is
    // still remembered after the box has gone.
    EXPECT_EQ(RunProgram(exe, true), 0);
    EXPECT_TRUE(boxEndedBySignal);
    EXPECT_TRUE(std::count(steps.begin(), steps.end(), ProgramStep::SaveSettings) == 1);
    EXPECT_TRUE(messages.boxes.empty());
}

TEST(TerminationSignal, HandlerLeavesErrnoAsItWas) {
    TApplication* app = TApplication::Instance();
    ASSERT_NE(app, nullptr);
    // An empty callback takes the requests, so the signals raised below do not end the test
    // program.
    app->HandleTerminationSignals([] {});
    // Enough signals to fill the channel to the loop, so that the handler's write fails.
    int changed = 0;
    // No events are handled in this loop, so nothing empties the channel meanwhile.
    for (int i = 0; i < 20000; ++i) {
        // Cleared before each signal, so that a nonzero value afterwards can only come from the
        // handler.
        errno = 0;
        std::raise(SIGTERM);
        if (errno != 0) ++changed;
    }
    // Uses up the waiting requests while the empty callback is still in place.
    QCoreApplication::processEvents();
    app->HandleTerminationSignals(nullptr);
    EXPECT_EQ(changed, 0);
}

TEST_F(Program, BadRegistryStopsStartUpAndLeavesTheFileAlone) {
    // Ends with an open option section, so the line added by each case belongs to it.
    const QByteArray known = "[SOFTWARE\\ostrel\\Common\\path]\n\"QUIMBO\"=\"/old\"\n[SOFTWARE\\ostrel\\QUIMBO\\option]\n";
    // The added lines are a DWord where a text is expected, a colour that is neither a known name
    // nor a number, a folder that cannot be made, and a value without quotes. In the last case the
    // known part takes three lines and an empty one follows, so the bad line is the fifth.
    const struct {
        QByteArray text;
        QString kind;
        QString message;
    } cases[] = {
        {known + "\"flag_usefn\"=dword:00000001\n", "ERegistryException", QStringLiteral("'flag_usefn' のﾃﾞｰﾀ型が不正です")},
        {known + "\"val_nmcol\"=\"red\"\n", "EConvertError", QStringLiteral("'red' は整数ではありません")},
        {known + "\"val_fir\"=\"no-such-data-folder\"\n", "Exception", QStringLiteral("ﾃﾞｨﾚｸﾄﾘを作成することができません")},
        {known + "\n\"pos\"=0\n", "ERegistryException",
         QStringLiteral("レジストリファイル %1 の 5 行目を読み込めません").arg(registryPath)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.message));
        LayRegistry(c.text);
        // The cases share one recorder, and a single box is expected for each.
        messages.boxes.clear();
        EXPECT_EQ(Run(), 1);
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].kind, MsgKind::Error);
        EXPECT_EQ(messages.boxes[0].title, QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝ ｴﾗｰ"));
        // The text begins with the name of the exception class and ends with its message.
        EXPECT_TRUE(messages.boxes[0].text.startsWith(c.kind)) << qPrintable(messages.boxes[0].text);
        EXPECT_TRUE(messages.boxes[0].text.endsWith(c.message)) << qPrintable(messages.boxes[0].text);
        // Compared byte for byte: a failed start must not even replace the old program path.
        EXPECT_EQ(Registry(), c.text);
    }
}

TEST_F(Program, MissingCompanionLibraryStopsBeforeTheRegistry) {
    QFile::remove(dir.FilePath("QUIMBO1D.DLL"));
    EXPECT_EQ(Run(), 1);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_TRUE(messages.boxes[0].text.endsWith("DLL not Found"));
    // The library is checked before anything is written, so no registry file may appear.
    EXPECT_FALSE(QFile::exists(registryPath));
}

TEST_F(Program, UnreadyCompanionLibraryLetsStartUpGoOn) {
    // All three files exist under the right name but cannot be used, unlike the missing file of
    // the test before.
    const QString libraries[] = {dir.Write("text.txt", "not a library"), FakePath("companion_nolib.so"),
                                 FakePath("companion_otherpath.so")};
    for (const QString& library : libraries) {
        SCOPED_TRACE(qPrintable(library));
        LayLibrary(library);
        InitPaths(exe);
        QString name;
        try {
            // Work files come from the library, so this is the call that shows whether it is
            // usable.
            MakeUniqueFileInDir(WorkDir, name, 1);
            ADD_FAILURE();
        } catch (const Exception& e) {
            // Not the text for a missing file, which is spelled with a capital F in Found and
            // stops the start-up.
            EXPECT_EQ(e.Message(), "DLL not found");
        }
        // Lets go of this attempt, so that Run goes through loading by itself.
        ReleaseCompanionLib();
        EXPECT_EQ(Run(), 0);
    }
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(Program, SaveKeepsWhatAnotherProgramWroteMeanwhile) {
    InitPaths(exe);
    LoadSettings();
    {
        ::Registry other(registryPath);
        // These are written after LoadSettings, so the program has never seen them. They survive
        // only if saving merges into the current file and does not write back what was loaded.
        other.WriteValue("SOFTWARE\\Other", "kept", RegValue::DWord(5));
        other.WriteValue(SettingsKeyPath + "option", "foreign", RegValue::String("x"));
        other.Close();
    }
    SaveSettings();
    ::Registry reg(registryPath);
    EXPECT_EQ(reg.ReadValue("SOFTWARE\\Other", "kept"), RegValue::DWord(5));
    EXPECT_EQ(reg.ReadValue(SettingsKeyPath + "option", "foreign"), RegValue::String("x"));
    EXPECT_EQ(reg.ReadValue(SettingsKeyPath + "option", "flag_usefn"), RegValue::String("1"));
}

// A folder may be named with a line break, which the settings file cannot hold: that one setting
// keeps what was stored, every other is saved.
TEST_F(Program, ATextTheFileCannotHoldLeavesTheOtherSettingsSaved) {
    InitPaths(exe);
    LoadSettings();
    // The line break is what the file format cannot take; val_titlewait beside it shows that the
    // rest is still written.
    val_lastdatadir = "/tmp/first\nsecond/";
    val_titlewait = 7;
    EXPECT_NO_THROW(SaveSettings());
    ::Registry reg(registryPath);
    EXPECT_EQ(reg.ReadValue(SettingsKeyPath + "option", "val_titlewait"), RegValue::String("7"));
    // Nothing was stored under this name before, so nothing may appear now, not even a shortened
    // path.
    EXPECT_EQ(reg.ReadValue(SettingsKeyPath + "sta", "val_lastdatadir"), std::nullopt);
}

TEST_F(Program, StoredTextsReadAsTheirKinds) {
    // The sections and names are partly written in other letter case, and the numbers come as
    // decimal, 0x and $ texts, some with a leading blank.
    LayRegistry("[SOFTWARE\\ostrel\\QUIMBO\\option]\n"
                "\"val_stype\"=\"259\"\n"
                "\"val_shl\"=\"-1\"\n"
                "\"flag_usefn\"=\"2\"\n"
                "\"flag_usenm\"=\"yes\"\n"
                "\"val_nmcol\"=\"CLRED\"\n"
                "\"val_fncol\"=\"$00123456\"\n"
                "\"val_titlewait\"=\"0x10\"\n"
                "\"pos\"=\" 2\"\n"
                "[software\\ostrel\\quimbo\\DATA]\n"
                "\"val_cSizeX\"=\" 0x40\"\n"
                "\"VAL_CSIZEY\"=\"$40\"\n"
                "[SOFTWARE\\ostrel\\QUIMBO\\main]\n"
                "\"top\"=\"-50\"\n"
                "[SOFTWARE\\ostrel\\QUIMBO\\sta]\n"
                "\"val_lastdatadir\"=\"/pictures/\"\n"
                "[SOFTWARE\\ostrel\\Common\\path]\n"
                "\"BELTRA\"=\"/opt/beltra\"\n");
    InitPaths(exe);
    LoadSettings();
    EXPECT_EQ(BeltraPath, "/opt/beltra");
    // Kept in one byte: 259 is 256 + 3, so 3 remains, and -1 becomes 255.
    EXPECT_EQ(val_stype, 3);
    EXPECT_EQ(val_shl, 255);
    // A flag is brought to 0 or 1, so a stored 2 reads as 1.
    EXPECT_EQ(flag_usefn, 1);
    EXPECT_EQ(flag_usenm, 1);  // unreadable: the default
    EXPECT_EQ(val_nmcol, clRed);
    EXPECT_EQ(val_fncol, 0x123456u);
    EXPECT_EQ(val_titlewait, 16);
    EXPECT_EQ(pos, 2);
    // The text with a blank before 0x is not accepted here and the default stands, while a blank
    // before plain digits is, as pos shows. The $40 of the other size is hexadecimal for 64.
    EXPECT_EQ(val_cSizeX, 128);
    EXPECT_EQ(val_cSizeY, 64);
    EXPECT_EQ(main_top, -50);
    EXPECT_EQ(val_lastdatadir, "/pictures/");
    SaveSettings();
    ::Registry reg(registryPath);
    const auto stored = [&](const char* section, const char* key) {
        // A missing value gives an empty text, which differs from every expectation below.
        return reg.ReadValue(SettingsKeyPath + section, key).value_or(RegValue()).text;
    };
    // Saving writes the values as they were understood, so 259 comes back as 3 and CLRED as clRed.
    EXPECT_EQ(stored("option", "val_stype"), "3");
    EXPECT_EQ(stored("option", "val_shl"), "255");
    EXPECT_EQ(stored("option", "flag_usefn"), "1");
    EXPECT_EQ(stored("option", "val_nmcol"), "clRed");
    EXPECT_EQ(stored("option", "val_fncol"), "$00123456");
    EXPECT_EQ(stored("data", "val_cSizeY"), "64");
    EXPECT_EQ(stored("main", "top"), "-50");
    // A value already in the file keeps its spelling: saving val_cSizeY must not add a second
    // entry that differs only in case.
    EXPECT_EQ(reg.ValueNames(SettingsKeyPath + "data"), (QStringList{"val_cSizeX", "VAL_CSIZEY"}));
}

TEST_F(Program, ThumbnailSizesFromOutsideAreBroughtIntoRange) {
    LayRegistry("[SOFTWARE\\ostrel\\QUIMBO\\data]\n\"val_cSizeX\"=\"-3\"\n\"val_cSizeY\"=\"99999\"\n");
    InitPaths(exe);
    LoadSettings();
    // Sizes are held between 1 and 512, so -3 is raised to 1 and 99999 is lowered to 512.
    EXPECT_EQ(val_cSizeX, 1);
    EXPECT_EQ(val_cSizeY, 512);
}

TEST_F(Program, PathsFollowTheExecutable) {
    const QString other = dir.FilePath("VIEW.EXE");
    // No folder named sub was made, so the path has to be simplified as text without asking the
    // file system.
    InitPaths(dir.Path() + "sub/../VIEW.EXE");
    EXPECT_EQ(ExePath, other);
    EXPECT_EQ(ExeDir, dir.Path());
    // The extension is dropped from the name, and the title set below from the same path drops it
    // too.
    EXPECT_EQ(ExeBaseName, "VIEW");
    EXPECT_EQ(CompanionLibPath, dir.FilePath("QUIMBO1D.DLL"));
    EXPECT_EQ(HelpPagePath, dir.FilePath("HELP.HTM"));
    EXPECT_EQ(WorkDir, dir.FilePath("wrk/"));
    EXPECT_EQ(SettingsKey, "\\SOFTWARE\\ostrel\\QUIMBO");
    EXPECT_EQ(ThumbWidth, 128);
    EXPECT_EQ(ThumbHeight, 128);
    EXPECT_TRUE(BeltraPath.isEmpty());
    SetTitleFromExe(other);
    EXPECT_EQ(QCoreApplication::applicationName(), "VIEW");
}

TEST_F(Program, DataFolderIsMadeWithItsParents) {
    InitPaths(exe);
    val_fir = dir.FilePath("a/b/c/");
    // With false only DataDir is set; the folder and its parents are made by the call with true.
    EnsureDataFolder(false);
    EXPECT_EQ(DataDir, dir.FilePath("a/b/c/"));
    EXPECT_FALSE(QFileInfo::exists(dir.FilePath("a")));
    EnsureDataFolder(true);
    EXPECT_TRUE(QFileInfo(dir.FilePath("a/b/c")).isDir());
    val_fir.clear();
    EnsureDataFolder(false);
    // An empty setting is replaced in val_fir itself, so a later save stores the default path.
    EXPECT_EQ(val_fir, dir.FilePath("DATA.QMB"));
    EXPECT_EQ(DataDir, val_fir);
}

}  // namespace

namespace {

using S = ProgramStep;

TEST_F(Program, StartsAndEndsInItsFixedOrder) {
    // Above the upper limit: the wait recorded and the value stored at the end are both 10000.
    LayRegistry("[SOFTWARE\\ostrel\\QUIMBO\\option]\n\"val_titlewait\"=\"20000\"\n");
    bool windowHiddenDuringWait = false, windowAliveAtSave = false, windowGoneAtRelease = false;
    // Checked from inside the wait: the main window must exist by then but not be visible.
    sleeps.onSleep = [&](int) { windowHiddenDuringWait = mainf_f1 && !mainf_f1->isVisible(); };
    // The builder that the main window stops may still ask the companion library for work files.
    const auto libraryAnswers = [] {
        // Asking for a work file is the test of a usable library, as the call throws when there is
        // none.
        QString name;
        try {
            MakeUniqueFileInDir(WorkDir, name, 1);
            return !name.isEmpty();
        } catch (const Exception&) {
            return false;
        }
    };
    bool libraryOpenAtDestroy = false;
    const int code = Run({}, [&](ProgramStep step) {
        if (step == S::SaveSettings) windowAliveAtSave = mainf_f1 && mainf_f1->Closing == 1;
        // When this step begins the window is hidden but still there, and the library must answer
        // until the window is gone.
        if (step == S::DestroyMainWindow) libraryOpenAtDestroy = mainf_f1 && !mainf_f1->isVisible() && libraryAnswers();
        if (step == S::ReleaseCompanionLib) windowGoneAtRelease = mainf_f1 == nullptr;
    });
    EXPECT_EQ(code, 0);
    // CloseTitleSplash comes twice, after the wait and again among the closing steps, even though
    // this run was started with a parameter and has no ShowTitleSplash. Settings are saved while
    // the window is still alive, after its placement has been taken over.
    const std::vector<ProgramStep> expected{
        S::SetUpModules,     S::InitPaths,        S::LoadSettings,         S::CreateMainWindow,
        S::HintsOn,          S::ApplyWindowPlacement, S::TitleWait,        S::CloseTitleSplash,
        S::MessageLoop,      S::StoreWindowPlacement, S::SaveSettings,     S::HideMainWindow,
        S::DestroyMainWindow, S::CloseTitleSplash, S::ReleaseCompanionLib, S::ReleaseModules,
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(sleeps.waits, std::vector<int>{10000});
    EXPECT_TRUE(windowHiddenDuringWait);
    EXPECT_TRUE(windowAliveAtSave);
    EXPECT_TRUE(libraryOpenAtDestroy);
    EXPECT_TRUE(windowGoneAtRelease);
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_EQ(::Registry(registryPath).ReadValue(SettingsKeyPath + "option", "val_titlewait"), RegValue::String("10000"));
}

TEST_F(Program, NoWaitWithoutATitleWait) {
    LayRegistry("[SOFTWARE\\ostrel\\QUIMBO\\option]\n\"val_titlewait\"=\"-3\"\n");
    EXPECT_EQ(Run(), 0);
    // A negative stored wait asks for no sleep at all, not for one of zero length.
    EXPECT_TRUE(sleeps.waits.empty());
}

TEST_F(Program, FailureInStartUpClosesDownThenReports) {
    // This folder cannot be created, and that comes up only after the main window exists, so there
    // is something to take down.
    LayRegistry("[SOFTWARE\\ostrel\\QUIMBO\\option]\n\"val_fir\"=\"no-such-data-folder\"\n");
    bool windowGoneAtReport = false;
    bool splashShownAtCreation = false;
    SetProgramStepObserver([&](ProgramStep step) {
        steps.push_back(step);
        if (step == S::CreateMainWindow) splashShownAtCreation = SplashShown == 1 && TitleSplash->isVisible();
        // By the time of the report the window and the splash must be gone and no box shown yet.
        if (step == S::ReportFailure) windowGoneAtReport = mainf_f1 == nullptr && !TitleSplash && messages.boxes.empty();
    });
    // Without parameters the splash is shown; the failure leaves it to the closing steps.
    EXPECT_EQ(RunProgram(exe, false), 1);
    // No placement is stored and no settings are saved after a failure, but the window, the splash
    // and the library are still released. The report comes before ReleaseModules.
    const std::vector<ProgramStep> expected{
        S::SetUpModules,      S::InitPaths,        S::LoadSettings,         S::ShowTitleSplash,
        S::CreateMainWindow,  S::HintsOn,          S::ApplyWindowPlacement, S::DestroyMainWindow,
        S::CloseTitleSplash,  S::ReleaseCompanionLib, S::ReportFailure,    S::ReleaseModules};
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(splashShownAtCreation);
    EXPECT_TRUE(windowGoneAtReport);
    EXPECT_EQ(SplashShown, 0);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].title, MsgApplicationErrorTitle);
    // The failure comes before the title wait, so no sleep may be recorded.
    EXPECT_TRUE(sleeps.waits.empty());
}

TEST_F(Program, CommandFailureInTheLoopOnlyShowsItsMessage) {
    // The failing command runs from the loop before the window is closed.
    EXPECT_EQ(Run({},
                  [](ProgramStep step) {
                      // Run calls this before it queues its own closing, so the exception is
                      // thrown first and the window is closed in the ordinary way afterwards.
                      if (step == S::MessageLoop)
                          QTimer::singleShot(0, [] { throw Exception(QStringLiteral("印刷できません")); });
                  }),
              0);
    ASSERT_EQ(messages.boxes.size(), 1u);
    // The title is the program's name here, not MsgApplicationErrorTitle as for a failed start,
    // and the exit code stays 0.
    EXPECT_EQ(messages.boxes[0].title, "quimbo");
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("印刷できません"));
}

TEST_F(Program, ChangesMadeWhileRunningAreSavedBesideOtherPrograms) {
    // trv_show is laid as 1, so the 0 found afterwards must come from the change made in the loop.
    LayRegistry("[SOFTWARE\\Other]\n\"kept\"=dword:00000005\n[SOFTWARE\\ostrel\\QUIMBO\\main]\n\"trv_show\"=\"1\"\n");
    EXPECT_EQ(Run([] {
                  mainf_f1->move(40, 30);
                  mainf_f1->resize(420, 310);
                  mainf_f1->ShowFolderView(0);
              }),
              0);
    ::Registry reg(registryPath);
    // move takes x before y, so 40 is expected as left and 30 as top.
    const auto stored = [&](const char* key) { return reg.ReadValue(SettingsKeyPath + "main", key).value_or(RegValue()).text; };
    EXPECT_EQ(stored("top"), "30");
    EXPECT_EQ(stored("left"), "40");
    EXPECT_EQ(stored("width"), "420");
    EXPECT_EQ(stored("height"), "310");
    EXPECT_EQ(stored("trv_show"), "0");
    EXPECT_EQ(reg.ReadValue("SOFTWARE\\Other", "kept"), RegValue::DWord(5));
}

}  // namespace

namespace {

TEST_F(Program, SplashShowsWithoutParametersUntilTheWait) {
    QRect splashBounds;
    QString splashLine;
    bool splashGoneInLoop = false;
    SetProgramStepObserver([&](ProgramStep step) {
        steps.push_back(step);
        // The splash is measured when this step begins, because it is closed in the next one.
        if (step == S::TitleWait && TitleSplash) {
            splashBounds = TitleSplash->geometry();
            splashLine = TitleSplash->TitleLabel->text();
        }
        if (step == S::MessageLoop) {
            splashGoneInLoop = SplashShown == 0 && !TitleSplash;
            // This test uses its own observer in place of the one from Run, so it has to close the
            // window itself.
            QTimer::singleShot(0, [] { mainf_f1->mm1_file_endClick(); });
        }
    });
    // The argument false means started without parameters, the case in which the splash is shown.
    EXPECT_EQ(RunProgram(exe, false), 0);
    EXPECT_EQ(splashBounds.size(), QSize(359, 180));
    EXPECT_EQ(splashLine, UserName);
    EXPECT_TRUE(splashGoneInLoop);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), S::ShowTitleSplash), 1);
}

}  // namespace
