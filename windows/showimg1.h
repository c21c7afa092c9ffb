#pragma once
// Tshowimgf_f1: one picture of the catalogue in a window of its own, at its natural size or zoomed,
// with a pop-up menu to fit, zoom, print and delete. The main window owns every image window; the
// slide show uses the same class, borderless and stay-on-top, with the menu pm2.
#include "platform/pictures/Picture.h"
#include "platform/ui/WindowMessages.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QMargins>
#include <QObject>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class QAction;
class QMenu;
class Tshowimgf_f1;

// What the image windows ask of the window that owns them.
class ImageWindowHost {
public:
    virtual ~ImageWindowHost() = default;
    // Deletes the file and closes every image window that shows it.
    virtual void DeleteShownImage(const QString& ImagePath) = 0;
    // Deletes the file of every image window and closes them.
    virtual void DeleteImageWindowFiles() = 0;
    virtual void CloseImageWindows() = 0;
    // A slide window was closed by other means than the show's own steps (the window manager, Escape).
    virtual void SlideWindowClosed(Tshowimgf_f1* window) = 0;
    // Where the slide window's WM_STOPSLIDESHOW goes.
    virtual WindowHandle Handle() const = 0;
};

// The host in use (nullptr while there is none); the caller keeps ownership.
void SetImageWindowHost(ImageWindowHost* host);
ImageWindowHost* ImageWindowHostInUse();

// The picture control ig1: a picture and the size it is shown at. It is painted by its scroll box,
// scaled at paint time over the visible part only, so a large zoom never makes a large bitmap.
class TImage : public QObject {
    Q_OBJECT
public:
    explicit TImage(QObject* parent);

    // Sized to the picture at each load.
    bool AutoSize = false;

    // Loads the file through the picture-format table; raises as Picture does and keeps the picture
    // held before.
    void LoadFromFile(const QString& path);
    ::Picture& Picture() { return picture_; }
    // The picture's pixels at its natural size.
    const QImage& Image() const { return image_; }

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetSize(int32_t width, int32_t height);

signals:
    void Changed();

private:
    ::Picture picture_;
    QImage image_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// The scroll box sb1: scrolls over ig1 and paints the part of it in view.
class TScrollBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    TScrollBox(QWidget* parent, TImage* image);
    // The ranges the bars scroll over; the part beyond the viewport is what they move.
    void SetRanges(int32_t horizontal, int32_t vertical);
    int32_t HorzRange() const { return horzRange_; }
    int32_t VertRange() const { return vertRange_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateBars();

    TImage* image_;
    int32_t horzRange_ = 0;
    int32_t vertRange_ = 0;
};

class Tshowimgf_f1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int ZoomItemCount = 11;
    // Percentages of the zoom items S1 .. S11.
    static constexpr std::array<int32_t, ZoomItemCount> ZoomPercents{25, 50, 75, 100, 125, 150, 175, 200, 250, 300, 400};

    // FormCreate: a window owned by owner, hidden, destroyed when it closes.
    explicit Tshowimgf_f1(QWidget* owner);

    TScrollBox* sb1 = nullptr;
    TImage* ig1 = nullptr;
    QMenu* pm1 = nullptr;
    QMenu* pm2 = nullptr;
    QAction* pm1_close = nullptr;
    QAction* pm1_allclose = nullptr;
    QAction* pm1_adjust = nullptr;
    QMenu* pm1_change = nullptr;
    QAction* pm1_change_free = nullptr;
    QAction* pm1_prtpreview = nullptr;
    QAction* pm1_print = nullptr;
    QAction* pm1_delete = nullptr;
    QAction* pm1_alldelete = nullptr;
    QAction* pm2_stopslide = nullptr;

    QString ImagePath;  // the shown file
    QString ImageName;  // its name without folder
    int32_t GridCol = 0;
    int32_t GridRow = 0;
    int32_t GridCols = 0;
    int32_t BitDepth = 0;
    int32_t NaturalWidth = 0;
    int32_t NaturalHeight = 0;
    int32_t FreeZoomX = 100;
    int32_t FreeZoomY = 100;
    uint8_t FreeZoomSeparate = 0;
    QString CaptionPath;
    std::array<QAction*, ZoomItemCount + 1> ZoomItems{};  // indexed 1 to 11

    // ig1 sized to the picture of path, the scroll ranges set to it, and that size kept as the
    // natural one. Raises when the file is not a picture; the window is then the caller's to close.
    void LoadImage(const QString& path);
    void KeepNaturalSize();
    void SetCaptionPath(const QString& Path);
    void ShowCaption(int32_t Depth);
    void RefreshCaption();
    // The client area and the scroll ranges take ig1's size.
    void FitToImage();
    void SetZoom(int32_t XPercent, int32_t YPercent);
    void SetZoomChecked(int32_t XPercent, int32_t YPercent, QAction* Item);
    // Prints the picture on the current printer's page, fitted to the printable area.
    void PrintImage();
    // The slide show's look: the menu pm2, no border, above other windows.
    void UseSlideShowMenu();
    // The pop-up menu in use: pm1, or pm2 for a slide window.
    QMenu* PopupMenu() const { return popup_; }
    // True from its closing until it is gone.
    bool IsClosing() const { return closing_; }

    // Menu handlers.
    void ZoomItemClick(QAction* Sender);
    void pm1_change_freeClick();
    void pm1_printClick();
    void pm1_prtpreviewClick();
    void pm1_deleteClick();
    void pm1_alldeleteClick();
    void pm1_allcloseClick();
    void pm1_closeClick();
    void pm2_stopslideClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape closes a slide window, which has no border to close it by.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildMenus();
    void KeepFrameInView(const QMargins& frame);
    // Moves the check mark of the zoom group to item.
    void CheckZoomItem(QAction* item);
    void ShowPopup(QWidget* at, const QPoint& pos);

    QMenu* popup_ = nullptr;
    QAction* checkedZoomItem_ = nullptr;
    bool closing_ = false;
};
