#include "windows/Title3.h"

#include "platform/text/Errors.h"
#include "platform/ui/FormStyle.h"
#include "platform/ui/Resources.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdlib>

namespace {
constexpr int LabelFontHeight = -13;
constexpr int LabelBottomGap = 5;  // between the line of text and the window's bottom edge
constexpr int MaxExposeWaitMs = 2000;  // a display that never shows the window does not hold the start-up
constexpr int ExposeTickMs = 20;
}  // namespace

Ttitle3_f1::Ttitle3_f1(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      TitleLabel(new QLabel(this)),
      ResInstance(ProgramModule()) {
    setObjectName(QStringLiteral("title3_f1"));
    setFont(FormFont(QStringLiteral("System"), LabelFontHeight));
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->hide();
}

QImage Ttitle3_f1::LoadBitmapResource(const QString& name) const {
    QImage bitmap = LoadBitmapFromModule(ResInstance, name);
    if (bitmap.isNull()) throw Exception(QStringLiteral("LoadBitMap err"));
    return bitmap;
}

QRect Ttitle3_f1::PlaceWindow(QSize picture, QSize screen) {
    return {(screen.width() - picture.width()) / 2, (screen.height() - picture.height()) / 2, picture.width(),
            picture.height()};
}

void Ttitle3_f1::ShowSplash() {
    const QImage picture = LoadBitmapResource(BitmapName);
    const QImage mask = LoadBitmapResource(MaskName);
    picture_ = picture.convertToFormat(QImage::Format_RGB32);

    const QScreen* screen = QGuiApplication::primaryScreen();
    setGeometry(PlaceWindow(picture_.size(), screen ? screen->geometry().size() : picture_.size()));
    // The window manager cuts the window to the mask; where it cannot, the picture's black shows instead.
    // A bitmap's set (black) pixels are the visible ones, so the white of the mask is turned black.
    QImage shape = mask.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    shape.invertPixels();
    setMask(QBitmap::fromImage(shape.copy(QRect(QPoint(0, 0), picture_.size()))));

    TitleLabel->setText(LabelText);
    QPalette palette = TitleLabel->palette();
    palette.setColor(QPalette::WindowText, LabelColor);
    TitleLabel->setPalette(palette);
    TitleLabel->adjustSize();
    TitleLabel->move(0, height() - (std::abs(LabelFontHeight) + LabelBottomGap));
    TitleLabel->show();

    show();
    WaitUntilExposed();
    repaint();
}

// The display shows a window some time after it was asked to: until then nothing can be painted, and
// the start-up handles no events while the splash stands.
void Ttitle3_f1::WaitUntilExposed() {
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < MaxExposeWaitMs) {
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(ExposeTickMs);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
}

void Ttitle3_f1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

void Ttitle3_f1::closeEvent(QCloseEvent* event) {
    // The user cannot close the splash; the program's own close goes through.
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}
