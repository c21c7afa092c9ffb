// The small windows: title splash, version box, zoom ratio and print dialogs, build-progress window.
#include "platform/text/Errors.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/Resources.h"
#include "settings/ProgramGlobals.h"
#include "support/RecordingMessages.h"
#include "support/TestFolder.h"
#include "windows/Runprt2.h"
#include "windows/Title3.h"
#include "windows/Verbox5.h"
#include "windows/preview1.h"
#include "windows/srraito1.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The tests drive the real widgets of five small windows: they set public fields, show the window,
// then read back its widgets, its fields or a grabbed image. The splash and version-box tests
// share fixtures that fill in those fields and hold a RecordingMessages to look at beeps and
// boxes; the other windows are built inside each test. Where a dialog runs through exec(), a
// zero-delay timer is queued first, because exec() returns only once something ends the dialog.
// The progress-window tests set the global val_suf_prv1 before they construct the window.
QSize ScreenSize() { return QGuiApplication::primaryScreen()->geometry().size(); }

// Finds a child by type and object name together. A miss is recorded as a failure naming the
// child, but the null pointer is still returned, since ASSERT cannot be used in a function that
// returns a value.
template <class T>
T* Child(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// --- title splash ---

struct SplashFixture : ::testing::Test {
    // ResInstance stays at its default here, so these names lead to the program's own picture; a
    // test with its own bitmaps overrides it and the names.
    SplashFixture() {
        splash.BitmapName = QStringLiteral("title1bmp");
        splash.MaskName = QStringLiteral("title1bmp_mask");
        splash.LabelText = QStringLiteral("tester");
        splash.LabelColor = QColor(255, 0, 0);
    }
    // Writes a bitmap resource into the fixture's own module folder.
    void WriteBitmap(const QString& name, const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // A failed ASSERT leaves only this helper, so the calling test would go on without the
        // file.
        ASSERT_TRUE(image.save(&buffer, "BMP"));
        module.Write(name + ".bmp", bytes);
    }
    // Declared before splash, so it is built first and destroyed last and covers the window's
    // whole life.
    RecordingMessages messages;
    TestFolder module;
    Ttitle3_f1 splash;
};

TEST_F(SplashFixture, ShowsTheProgramPictureCentredWithTheNameInRedAtTheBottomLeft) {
    splash.ShowSplash();
    ASSERT_TRUE(splash.isVisible());
    // The window takes its size from the picture; TheMaskCutsTheShape gets 40 x 20 the same way.
    EXPECT_EQ(splash.size(), QSize(359, 180));
    EXPECT_EQ(splash.geometry(), Ttitle3_f1::PlaceWindow({359, 180}, ScreenSize()));
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    // The program's mask is white everywhere: the whole rectangle shows.
    EXPECT_EQ(splash.mask(), QRegion(splash.rect()));

    ASSERT_EQ(splash.TitleLabel->text(), QStringLiteral("tester"));
    // The label starts 18 pixels above the bottom edge, at y = 162, which is why the scan below
    // covers rows 162 to 179.
    EXPECT_EQ(splash.TitleLabel->pos(), QPoint(0, 180 - 18));
    const QImage shot = splash.grab().toImage();
    // Only pure red counts. Smoothed glyph edges blend with the picture and are passed over, so
    // the test asks for at least one such pixel and no exact number.
    int red = 0;
    for (int y = 162; y < 180; ++y)
        for (int x = 0; x < 60; ++x)
            if (shot.pixelColor(x, y) == QColor(255, 0, 0)) ++red;
    EXPECT_GT(red, 0) << "no red text near the bottom left";
    // The picture itself is drawn: its top left is not the red of the text nor empty.
    EXPECT_EQ(shot.pixelColor(2, 2), QImage(":/bitmaps/title1bmp.bmp").pixelColor(2, 2));
}

// The start-up handles no events while the splash stands: it must have been painted on the display
// before the showing returns.
TEST_F(SplashFixture, IsPaintedOnTheDisplayBeforeTheShowingReturns) {
    // Returning false lets each event travel on to the splash, so counting does not change how it
    // paints.
    struct PaintCount : QObject {
        int painted = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++painted;
            return false;
        }
    } paints;
    // The filter must be in place before ShowSplash, or the paint under test would go uncounted.
    // No processEvents call may be added after it: that could deliver a late paint and hide the
    // failure.
    splash.installEventFilter(&paints);
    splash.ShowSplash();
    ASSERT_NE(splash.windowHandle(), nullptr);
    EXPECT_TRUE(splash.windowHandle()->isExposed());
    EXPECT_GE(paints.painted, 1);
}

// An odd difference shows the rounding: (800 - 1001) / 2 is -100, where rounding down would give
// -101. A picture wider than the screen thus hangs over on both sides. In the last case (1024 -
// 359) / 2 gives 332.
TEST(SplashPlacement, CentresTruncatingTowardZero) {
    struct Case { QSize picture, screen; QRect expected; };
    const Case cases[] = {
        {{400, 300}, {1024, 768}, {312, 234, 400, 300}},
        {{1001, 180}, {800, 600}, {-100, 210, 1001, 180}},
        {{359, 180}, {1024, 768}, {332, 294, 359, 180}},
    };
    for (const Case& c : cases) EXPECT_EQ(Ttitle3_f1::PlaceWindow(c.picture, c.screen), c.expected);
}

// The picture is black all over and only the mask has a white left half, so the 20 x 20 region can
// come from nothing but the mask.
TEST_F(SplashFixture, TheMaskCutsTheShape) {
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QImage mask(40, 20, QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) mask.setPixelColor(x, y, Qt::white);
    WriteBitmap("pic", picture);
    WriteBitmap("pic_mask", mask);
    // Points the lookup at the fixture's folder; this has to happen before ShowSplash loads the
    // bitmaps.
    splash.ResInstance = module.Path();
    splash.BitmapName = "pic";
    splash.MaskName = "pic_mask";
    splash.ShowSplash();
    EXPECT_EQ(splash.size(), QSize(40, 20));
    EXPECT_EQ(splash.mask(), QRegion(0, 0, 20, 20));
}

TEST_F(SplashFixture, AMissingBitmapGivesOneErrorAndNoWindow) {
    for (const char* missing : {"BitmapName", "MaskName"}) {
        // A fresh window for each case keeps the first failure from influencing the second.
        Ttitle3_f1 window;
        window.BitmapName = "title1bmp";
        window.MaskName = "title1bmp_mask";
        (QString(missing) == "BitmapName" ? window.BitmapName : window.MaskName) = "no_such_bitmap";
        // Counts the exceptions because the check inside the handler would be skipped silently if
        // nothing were thrown.
        int raised = 0;
        try {
            window.ShowSplash();
        } catch (const Exception& e) {
            ++raised;
            EXPECT_EQ(e.Message(), QStringLiteral("LoadBitMap err"));
        }
        EXPECT_EQ(raised, 1) << missing;
        EXPECT_FALSE(window.isVisible());
        // Painting never reloads a resource, so nothing further is raised or shown.
        window.repaint();
        QCoreApplication::processEvents();
        (void)window.grab();
    }
    // The error reaches the caller as an exception only; no message box is shown for it.
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(SplashFixture, ThePathOfANameNeverLeavesTheModule) {
    // The pixels are left unset, as only isNull() is looked at.
    WriteBitmap("pic", QImage(4, 4, QImage::Format_RGB32));
    EXPECT_FALSE(LoadBitmapFromModule(module.Path(), "pic").isNull());
    EXPECT_TRUE(LoadBitmapFromModule(module.Path() + "sub/", "../pic").isNull());
}

TEST_F(SplashFixture, TheProgramClosesIt) {
    splash.ShowSplash();
    EXPECT_TRUE(splash.close());
    EXPECT_FALSE(splash.isVisible());
}

// --- version box ---

struct VersionFixture : ::testing::Test {
    // The fields are filled before any show(), and the tests read the finished texts only after
    // it.
    VersionFixture() {
        box.InternalNameText = "Quimbo";
        box.PlatformText = "win32";
        box.MajorVersion = 1;
        box.MinorVersion = 8;
        box.CopyrightText = "(C)ostrel";
        box.ExePath = QStringLiteral(QUIMBO_BIN_DIR "/quimbo");
    }
    RecordingMessages messages;
    Tverbox5_f1 box;
};

TEST_F(VersionFixture, ShowsTheVersionLineAndTheNotice) {
    EXPECT_EQ(box.windowTitle(), QStringLiteral("バージョン情報"));
    EXPECT_EQ(box.size(), QSize(309, 233));
    for (const char* name : {"Panel1", "ProgramIcon", "ProductName", "Version", "Copyright", "name1", "Bevel1",
                             "name_prt1", "OKButton"})
        EXPECT_NE(box.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    // MayClose is 1 until the box is shown and 0 while it stands, so this check has to come before
    // show().
    EXPECT_EQ(box.MayClose, 1);
    box.show();
    // Major 1 and minor 8 become "1.08": the minor number is padded with a zero.
    EXPECT_EQ(box.Version->text(), QStringLiteral("Quimbo for win32  Ver 1.08"));
    EXPECT_EQ(box.Copyright->text(), QStringLiteral("(C)ostrel"));
    EXPECT_FALSE(box.ProgramIcon->pixmap().isNull());
    EXPECT_EQ(box.MayClose, 0);
    EXPECT_EQ(box.focusWidget(), box.OKButton);
    // Showing the box beeps exactly once; tests that look at later beeps must clear this one
    // first.
    EXPECT_EQ(messages.beeps, std::vector<unsigned>{BeepAsterisk});
}

TEST_F(VersionFixture, ThePanelTakesTheCallersColour) {
    QPalette palette = box.Panel1->palette();
    palette.setColor(QPalette::Window, QColor(0, 128, 128));
    box.Panel1->setPalette(palette);
    box.show();
    const QImage shot = box.grab().toImage();
    // The grab covers the whole box, so the sample point is counted from the panel's own corner.
    EXPECT_EQ(shot.pixelColor(box.Panel1->geometry().topLeft() + QPoint(200, 68)), QColor(0, 128, 128));
}

// Two digits are a minimum, not a limit: 5 becomes "05", while 123 stays whole.
TEST_F(VersionFixture, TheMinorNumberHasTwoDigits) {
    const std::pair<int, const char*> cases[] = {{5, "Ver 1.05"}, {12, "Ver 1.12"}, {0, "Ver 1.00"}, {123, "Ver 1.123"}};
    for (const auto& [minor, ending] : cases) {
        box.MinorVersion = minor;
        box.show();
        EXPECT_TRUE(box.Version->text().endsWith(QLatin1String(ending))) << qPrintable(box.Version->text());
        // Closing the box makes the next show() a real showing, which builds the text from the new
        // minor number; show() on a visible box would do nothing.
        box.OKButton->click();
    }
}

TEST_F(VersionFixture, OnlyOkClosesItForTheUser) {
    box.show();
    messages.beeps.clear();
    // QDialog turns Escape into reject(). The box refuses it, stays up and answers with the
    // default beep.
    box.reject();  // Escape
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(messages.beeps, std::vector<unsigned>{BeepDefault});
    box.OKButton->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), mrOk);
    // OK sets MayClose back to 1, the state the box had before it was shown.
    EXPECT_EQ(box.MayClose, 1);
}

TEST_F(VersionFixture, TheModalShowingEndsWithOk) {
    // The click waits in the queue until exec() runs its event loop; clicking directly would
    // happen before the modal showing had begun.
    QTimer::singleShot(0, &box, [this] { box.OKButton->click(); });
    EXPECT_EQ(box.exec(), mrOk);
}

TEST_F(VersionFixture, TheProgramMayCloseItWhileShown) {
    // The application closes every window when it quits; the box must not hold the program open.
    box.show();
    // MayClose is 0 here, yet close() succeeds: the flag holds back reject() but not a close by
    // the program.
    EXPECT_TRUE(box.close());
    EXPECT_FALSE(box.isVisible());
    EXPECT_NE(box.result(), mrOk);
}

// --- zoom ratio dialog ---

TEST(ZoomRatioDialog, LayoutAndRanges) {
    Tsrraitof_f1 dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("倍率の設定"));
    EXPECT_EQ(dialog.size(), QSize(207, 142));
    // families() gives the name that was asked for, while QFontInfo below gives the font really
    // used, so the two checks together cover the substitution.
    EXPECT_EQ(dialog.font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(dialog.font().pixelSize(), 12);
    EXPECT_EQ(QFontInfo(dialog.font()).family(), QStringLiteral("IPAPGothic"));
    // Both boxes share the range 1 to 5000, which explains the clamped values in the next test.
    for (const char* name : {"se_wraito", "se_hraito"}) {
        QSpinBox* edit = Child<QSpinBox>(dialog, name);
        EXPECT_EQ(edit->minimum(), 1);
        EXPECT_EQ(edit->maximum(), 5000);
    }
    EXPECT_EQ(Child<QLabel>(dialog, "lab_wraito")->text(), QStringLiteral("横の拡縮比率"));
    EXPECT_EQ(Child<QLabel>(dialog, "lab_hraito")->text(), QStringLiteral("縦の拡縮比率"));
    EXPECT_EQ(Child<QCheckBox>(dialog, "ckb_whraito")->text(), QStringLiteral("縦横で比率を変える"));
    EXPECT_EQ(Child<QLabel>(dialog, "Label1")->text(), QStringLiteral("％"));
    EXPECT_NE(Child<QPushButton>(dialog, "BitBtn1"), nullptr);
}

TEST(ZoomRatioDialog, SetRatiosThenOk) {
    // x, y and separate go into SetRatios; the shown values are what the boxes hold afterwards.
    // Unless separate is 1, the vertical box follows the horizontal one: 150 and 80 show as 150
    // and 150. Values out of range are clamped, so 0 and 9000 show as 1 and 5000.
    struct Case { int x, y, separate; int shownX, shownY; bool verticalEnabled; };
    const Case cases[] = {
        {150, 80, 0, 150, 150, false},
        {150, 80, 1, 150, 80, true},
        {100, 80, 0, 100, 100, false},  // the horizontal value already shown sends no change
        {0, 9000, 1, 1, 5000, true},
        {-3, 7, 0, 1, 1, false},
    };
    for (const Case& c : cases) {
        Tsrraitof_f1 dialog;
        dialog.SetRatios(c.x, c.y, c.separate);
        EXPECT_EQ(dialog.se_wraito->value(), c.shownX) << c.x;
        EXPECT_EQ(dialog.se_hraito->value(), c.shownY) << c.x;
        EXPECT_EQ(dialog.se_hraito->isEnabled(), c.verticalEnabled);
        dialog.show();
        dialog.BitBtn1->click();
        EXPECT_EQ(dialog.result(), mrOk);
        // OK stores what the boxes show, not the raw arguments: after SetRatios(0, 9000, 1),
        // RatioX is 1 and RatioY is 5000.
        EXPECT_EQ(dialog.RatioX, c.shownX);
        EXPECT_EQ(dialog.RatioY, c.shownY);
        EXPECT_EQ(dialog.SeparateRatio, c.separate);
    }
}

TEST(ZoomRatioDialog, TickingSeparatesAndUntickingCopiesBack) {
    Tsrraitof_f1 dialog;
    dialog.SetRatios(150, 80, 0);
    dialog.ckb_whraito->click();
    EXPECT_TRUE(dialog.se_hraito->isEnabled());
    // Until now the vertical box held 150, copied from the horizontal one, because SetRatios was
    // called with separate 0.
    dialog.se_hraito->setValue(80);
    dialog.BitBtn1->click();
    EXPECT_EQ(std::tuple(dialog.RatioX, dialog.RatioY, dialog.SeparateRatio), std::tuple(150, 80, quint8(1)));

    // Unticking drops the vertical 80 for the horizontal 150, and from then on a change of the
    // horizontal value carries over, as 240 shows.
    dialog.ckb_whraito->click();
    EXPECT_FALSE(dialog.se_hraito->isEnabled());
    EXPECT_EQ(dialog.se_hraito->value(), 150);
    dialog.se_wraito->setValue(240);
    EXPECT_EQ(dialog.se_hraito->value(), 240);
}

TEST(ZoomRatioDialog, ClosingOtherwiseCancels) {
    Tsrraitof_f1 dialog;
    dialog.SetRatios(150, 80, 1);
    QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
    EXPECT_EQ(dialog.exec(), mrCancel);
    // The 150 reached only the boxes. RatioX is filled by OK, so a cancelled dialog leaves it at
    // 0.
    EXPECT_EQ(dialog.RatioX, 0);
}

// --- print dialog ---

TEST(PrintDialog, LayoutAndRanges) {
    Trunprt2_f1 dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("印字"));
    EXPECT_EQ(dialog.size(), QSize(288, 233));
    EXPECT_EQ(Child<QGroupBox>(dialog, "GroupBox1")->title(), QStringLiteral("印字位置補正"));
    EXPECT_EQ(Child<QGroupBox>(dialog, "gb2")->title(), QStringLiteral("印刷部数"));
    EXPECT_EQ(Child<QLabel>(dialog, "Label1")->text(), QStringLiteral("印字位置補正値（上）"));
    EXPECT_EQ(Child<QLabel>(dialog, "Label2")->text(), QStringLiteral("印字位置補正値（左）"));
    EXPECT_EQ(Child<QLabel>(dialog, "Label3")->text(), QStringLiteral("ｍｍ"));
    EXPECT_EQ(Child<QLabel>(dialog, "lb6")->text(), QStringLiteral("部"));
    EXPECT_EQ(dialog.bt_ok1->text(), QStringLiteral("印刷実行"));
    EXPECT_EQ(dialog.se_num1->minimum(), 1);
    EXPECT_EQ(dialog.se_num1->maximum(), 10000);
    EXPECT_EQ(dialog.se_num1->value(), 1);
    // The box clamps 20000 to its maximum instead of refusing it.
    dialog.se_num1->setValue(20000);
    EXPECT_EQ(dialog.se_num1->value(), 10000);
    EXPECT_EQ(dialog.SE_rvsup1->minimum(), std::numeric_limits<int>::min());
    EXPECT_EQ(dialog.Se_rvsleft1->maximum(), std::numeric_limits<int>::max());
    // A child widget counts as visible only when its parent is shown, so the check on HelpBtn
    // would prove nothing before this call.
    dialog.show();
    EXPECT_FALSE(dialog.HelpBtn->isVisible());
    EXPECT_FALSE(dialog.HelpBtn->isEnabled());
    EXPECT_EQ(QFontInfo(dialog.bt_ok1->font()).family(), QStringLiteral("IPAGothic"));
}

TEST(PrintDialog, ShowsTheCorrectionsAndStoresThemOnPrint) {
    Trunprt2_f1 dialog;
    // Showing the dialog copies the corrections into their boxes, so they must be set first. The
    // number of copies is set in its box directly and survives the showing.
    dialog.TopCorrection = -5;
    dialog.LeftCorrection = 3;
    dialog.se_num1->setValue(4);
    dialog.show();
    EXPECT_EQ(dialog.SE_rvsup1->value(), -5);
    EXPECT_EQ(dialog.Se_rvsleft1->value(), 3);
    // Only the left value is edited, so the unchanged -5 must come back from its box just as the
    // new -12 does.
    dialog.Se_rvsleft1->setValue(-12);
    dialog.bt_ok1->click();
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(dialog.TopCorrection, -5);
    EXPECT_EQ(dialog.LeftCorrection, -12);
    EXPECT_EQ(dialog.se_num1->value(), 4);
}

TEST(PrintDialog, CancelKeepsTheCorrections) {
    Trunprt2_f1 dialog;
    dialog.TopCorrection = 2;
    // The edit has to happen while the dialog is up, since the showing itself loads the boxes from
    // the fields.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.SE_rvsup1->setValue(9);
        dialog.CancelBtn->click();
    });
    EXPECT_EQ(dialog.exec(), mrCancel);
    EXPECT_EQ(dialog.TopCorrection, 2);
}

// --- build-progress window ---

TEST(ProgressWindow, DrawsTheThumbnailAboveThePathPanel) {
    // The global outlives each test, so it is set here to keep the result independent of the test
    // order.
    val_suf_prv1 = 0;
    Tpreviewf_f1 window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("縮小画像の作成"));
    // Qt::Tool is made of several bits shared with other window types, so the type must be masked
    // out and compared whole.
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    // The client area is the 128-pixel thumbnail plus the 20-pixel panel, which puts the panel at
    // y = 128.
    window.resize(128, 128 + window.pl_fn->height());
    window.show();
    EXPECT_EQ(window.pl_fn->objectName(), QStringLiteral("pl_fn"));
    EXPECT_EQ(window.pl_fn->geometry(), QRect(0, 128, 128, 20));

    QImage thumb(128, 128, QImage::Format_RGB32);
    thumb.fill(QColor(10, 200, 30));
    window.DrawThumbnail(thumb);
    window.pl_fn->setText(QStringLiteral("/pictures/夏/a.jpg"));
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(10, 200, 30));
    EXPECT_EQ(shot.pixelColor(127, 127), QColor(10, 200, 30));
    // Row 140 lies in the panel (128 to 147), so the thumbnail must not show there.
    EXPECT_NE(shot.pixelColor(64, 140), QColor(10, 200, 30));
}

TEST(ProgressWindow, ALongPathNeverWidensIt) {
    val_suf_prv1 = 0;
    Tpreviewf_f1 window;
    window.resize(96, 96 + window.pl_fn->height());
    // More than 300 characters need far more than 96 pixels; a label that asked for its text's
    // width would push the window wider.
    window.pl_fn->setText(QStringLiteral("/pictures/") + QString(300, u'x') + QStringLiteral(".jpg"));
    window.show();
    // Lets pending layout requests run, so any widening would have happened before the width is
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.width(), 96);
}

TEST(ProgressWindow, TheZOrderFollowsTheSetting) {
    struct Case { int setting; bool onTop, atBottom; };
    // 1 keeps the window on top, 2 and 3 keep it at the bottom, and the other values tried,
    // negative ones included, give neither hint.
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, false, true},
                          {7, false, false}, {-1, false, false}};
    for (const Case& c : cases) {
        // Must precede the constructor: the flags are checked without the window ever being shown.
        val_suf_prv1 = c.setting;
        Tpreviewf_f1 window;
        EXPECT_EQ(bool(window.windowFlags() & Qt::WindowStaysOnTopHint), c.onTop) << c.setting;
        EXPECT_EQ(bool(window.windowFlags() & Qt::WindowStaysOnBottomHint), c.atBottom) << c.setting;
        EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    }
}

}  // namespace
