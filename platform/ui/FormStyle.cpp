/*
 * Builds the forms' fonts with substitute families behind the requested one, and centres windows
 * by the full screen size, task bar included.
 */
#include "platform/ui/FormStyle.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

QFont FormFont(const QString& family, int height) {
    // The fixed-pitch family has its own match; every other family takes the proportional one.
    const QString match = family == QStringLiteral("ＭＳ ゴシック") ? QStringLiteral("IPAGothic")
                                                                  : QStringLiteral("IPAPGothic");
    QFont font;
    font.setFamilies({family, match, QStringLiteral("IPAPGothic")});
    // Heights of -12 and 12 both give 12 pixels; Qt accepts only a pixel size above zero.
    font.setPixelSize(std::abs(height));
    return font;
}

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QSize area = screen->geometry().size();
    const QSize size = window.frameGeometry().size();
    window.move((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
}
