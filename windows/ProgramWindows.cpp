/*
 * Puts up and takes down the title splash and runs the version box, filling each window's fields
 * before it appears. SplashShown and TitleSplash change together, which makes a repeated show or
 * close do nothing.
 */
#include "windows/ProgramWindows.h"

#include "platform/ui/Resources.h"
#include "settings/ProgramGlobals.h"
#include "settings/WindowPlacement.h"
#include "windows/Title3.h"
#include "windows/Verbox5.h"

#include <QFrame>
#include <memory>

int32_t SplashShown = 0;
Ttitle3_f1* TitleSplash = nullptr;

namespace {
const QColor SplashTextColor(255, 0, 0);
const QColor VersionPanelColor(0, 128, 128);  // teal
}  // namespace

void ShowTitleSplash() {
    if (SplashShown != 0) return;
    auto splash = std::make_unique<Ttitle3_f1>();
    splash->ResInstance = ProgramModule();
    splash->BitmapName = QStringLiteral("title1bmp");
    splash->MaskName = QStringLiteral("title1bmp_mask");
    splash->LabelText = UserName;
    splash->LabelColor = SplashTextColor;
    splash->ShowSplash();
    // Ownership passes on only after ShowSplash has returned. If it throws, the unique_ptr frees
    // the window and SplashShown is still 0, so a later call can try again.
    TitleSplash = splash.release();
    SplashShown = 1;
}

void CloseTitleSplash() {
    if (SplashShown != 1) return;
    SplashShown = 0;
    // TitleSplash is cleared before the window closes; the window itself is deleted when this
    // function returns.
    const std::unique_ptr<Ttitle3_f1> splash(std::exchange(TitleSplash, nullptr));
    splash->close();
    splash->repaint();
}

void ShowVersionBox() {
    const VersionBoxFields fields = ReadVersionBoxFields(ProgramVersionInfo());
    Tverbox5_f1 box;
    QPalette panel = box.Panel1->palette();
    panel.setColor(QPalette::Window, VersionPanelColor);
    box.Panel1->setPalette(panel);
    box.ExePath = ExePath;
    box.InternalNameText = fields.InternalNameText;
    box.CopyrightText = fields.CopyrightText;
    box.MajorVersion = fields.MajorVersion;
    box.MinorVersion = fields.MinorVersion;
    box.PlatformText = fields.PlatformText;
    box.exec();
}
