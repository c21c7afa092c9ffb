#pragma once
// The title splash: a borderless, stay-on-top picture in the shape of its mask, centred on the screen,
// with one line of text at its bottom left. Shown without being modal during start-up.
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;

class Ttitle3_f1 : public QWidget {
    Q_OBJECT
public:
    explicit Ttitle3_f1(QWidget* owner = nullptr);

    QLabel* TitleLabel;   // the line of text, transparent over the picture
    QString ResInstance;  // module holding the two bitmaps (ProgramModule() for the program's own)
    QString BitmapName;   // the picture's bitmap resource
    QString MaskName;     // the shape: white where the picture shows, black where the desktop does
    QString LabelText;
    QColor LabelColor;

    // Loads both bitmaps, places the window, fills the line of text, shows the window, handles events
    // until the display shows it and paints it. A missing bitmap raises Exception "LoadBitMap err"
    // and leaves the window hidden.
    void ShowSplash();

    // The window's bounds for a picture size on a screen size: centred, truncating toward zero.
    static QRect PlaceWindow(QSize picture, QSize screen);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QImage LoadBitmapResource(const QString& name) const;
    void WaitUntilExposed();

    // Loaded once per showing, so that painting never reads a resource nor raises.
    QImage picture_;
};
