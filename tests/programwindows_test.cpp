/*
 * Checks the splash window and the version box through the globals and widgets they expose. The
 * splash lives in one shared pointer with a shown flag beside it, so the first test opens and
 * closes it in turn and compares both. The version box is modal, so its test has to act from
 * inside the box's own event loop.
 */
#include "settings/ProgramGlobals.h"
#include "windows/ProgramWindows.h"
#include "windows/Title3.h"
#include "windows/Verbox5.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(TitleSplash, ShowsOnceAndClosesAnyNumberOfTimes) {
    CloseTitleSplash();
    EXPECT_EQ(SplashShown, 0);
    UserName = QStringLiteral("taro");
    ShowTitleSplash();
    ASSERT_EQ(SplashShown, 1);
    Ttitle3_f1* const first = TitleSplash;
    ShowTitleSplash();
    EXPECT_EQ(TitleSplash, first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(359, 180));
    EXPECT_EQ(first->TitleLabel->text(), "taro");
    EXPECT_EQ(first->LabelColor, QColor(255, 0, 0));
    EXPECT_EQ(first->TitleLabel->x(), 0);
    CloseTitleSplash();
    EXPECT_EQ(SplashShown, 0);
    EXPECT_EQ(TitleSplash, nullptr);
    CloseTitleSplash();
}

TEST(VersionBox, ShowsTheProgramsVersionLineUntilOk) {
    ExePath = QStringLiteral(QUIMBO_BIN_DIR "/quimbo");
    QString line, copyright;
    QColor panel;
    // Queued before ShowVersionBox, since that call does not return while the box is open. The
    // timer fires inside it and clicks OK to let it return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<Tverbox5_f1*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        line = box->Version->text();
        copyright = box->Copyright->text();
        panel = box->Panel1->palette().color(QPalette::Window);
        box->OKButton->click();
    });
    ShowVersionBox();
    EXPECT_EQ(line, "Quimbo for win32  Ver 1.08");
    EXPECT_EQ(copyright, "QUIMBO");
    EXPECT_EQ(panel, QColor(0, 128, 128));
}

}  // namespace
