/*
 * Shows one page of a printout on screen, turning the printer's dots into screen pixels through
 * the two resolutions. Choosing a zoom or turning a page leads to ShowPage, which measures the
 * paper and the printable area, lets the OnDrawCanvas handler paint a bitmap, and has PlacePage
 * lay that bitmap on a white sheet. Zoom and PageNo carry the state from one page to the next, so
 * the page buttons keep the zoom last shown. Resizing the window only centres the existing sheet
 * again and does not call the handler.
 */
#include "printing/PrtPrev1.h"

#include "baselib/BitmapStretch.h"
#include "platform/pictures/Bitmap.h"
#include "platform/pictures/Canvas.h"
#include "platform/printing/Printer.h"
#include "platform/ui/Application.h"
#include "platform/ui/FormStyle.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr long double MmPerInch = 25.4L;
constexpr int SpeedLineHeight = 34;
constexpr int ButtonSide = 25;
constexpr int ButtonImageSide = 16;

// The order is tied to ItemZoom, which works by index: the first eight captions pair with
// PaperZooms, and the last two stand at FitHeightItem and FitWidthItem. A caption moved alone
// would select another zoom than it names.
const char* const ZoomCaptions[Tprtprev1_f1::ZoomItemCount] = {
    "用紙サイズ　 25%", "用紙サイズ　 50%", "用紙サイズ　 75%", "用紙サイズ　100%", "用紙サイズ　125%",
    "用紙サイズ　150%", "用紙サイズ　175%", "用紙サイズ　200%", "画面 縦 サイズ",   "画面 横 サイズ",
};
constexpr long double PaperZooms[] = {0.25L, 0.5L, 0.75L, 1.0L, 1.25L, 1.5L, 1.75L, 2.0L};

// To the nearest integer, halves to the even neighbour.
int32_t Nearest(long double v) { return int32_t(std::nearbyint(v)); }

QScreen* Screen() { return QGuiApplication::primaryScreen(); }

long double PixelsPerInch() {
    // Rounded to a whole number, so every conversion in this window uses the same integral
    // resolution; without a screen it is 96.
    const QScreen* screen = Screen();
    return screen ? std::lround(screen->logicalDotsPerInch()) : 96;
}

// The printer's resolution; no printer to ask raises the printer error.
void PrinterDpi(const Printer& printer, long double& x, long double& y) {
    // Both values serve as divisors in the callers, so zero or less must stop here.
    if (printer.DpiX() <= 0 || printer.DpiY() <= 0) throw EPrinter(QStringLiteral("No printer is available"));
    x = printer.DpiX();
    y = printer.DpiY();
}

enum class Arrow { Left, Right, Stop };

QIcon ButtonImage(Arrow arrow) {
    QPixmap pixmap(ButtonImageSide, ButtonImageSide);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(arrow == Arrow::Stop ? QColor(160, 0, 0) : QColor(0, 0, 160));
    switch (arrow) {
    case Arrow::Left: p.drawPolygon(QPolygon({QPoint(11, 2), QPoint(3, 8), QPoint(11, 14)})); break;
    case Arrow::Right: p.drawPolygon(QPolygon({QPoint(5, 2), QPoint(13, 8), QPoint(5, 14)})); break;
    case Arrow::Stop: p.drawRect(3, 3, 10, 10); break;
    }
    return QIcon(pixmap);
}

QToolButton* MakeButton(QWidget* parent, const char* name, int left, Arrow arrow, const char* hint) {
    auto* button = Named(new QToolButton(parent), name, {left, 4, ButtonSide, ButtonSide});
    button->setIcon(ButtonImage(arrow));
    button->setAutoRaise(true);
    // The hint holds two texts parted by "|": the part before it becomes the tool tip, the part
    // after it the status tip.
    const QString text = QString::fromUtf8(hint);
    button->setToolTip(text.section(QLatin1Char('|'), 0, 0));
    button->setStatusTip(text.section(QLatin1Char('|'), 1));
    return button;
}

}  // namespace

// The initializers rely on the declaration order in the class: speedline must exist before the
// combo box and the buttons that take it as parent.
Tprtprev1_f1::Tprtprev1_f1(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint),
      speedline(new QWidget(this)),
      cb_size(Named(new QComboBox(speedline), "cb_size", {24, 6, 177, 22})),
      spb_prev_prev(MakeButton(speedline, "spb_prev_prev", 232, Arrow::Left, "前のページ|前のページを表示します")),
      spb_prev_next(MakeButton(speedline, "spb_prev_next", 264, Arrow::Right, "次のページ|次のページを表示します")),
      spb_file_end(MakeButton(speedline, "spb_file_end", 328, Arrow::Stop, "終了|終了します")),
      scb1(new QScrollArea(this)) {
    setObjectName(QStringLiteral("prtprev1_f1"));
    setWindowTitle(QStringLiteral("プレビュー"));
    resize(519, 384);
    setFont(FormFont(QStringLiteral("System"), -13));
    speedline->setObjectName(QStringLiteral("speedline"));
    speedline->setFixedHeight(SpeedLineHeight);
    scb1->setObjectName(QStringLiteral("scb1"));
    // Created without a parent because setWidget hands it to the scroll area, which then owns and
    // deletes it.
    pageArea_ = new QWidget;
    pageArea_->setObjectName(QStringLiteral("scb1_area"));
    scb1->setWidget(pageArea_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(speedline);
    layout->addWidget(scb1, 1);

    // FormCreate
    if (TApplication* app = TApplication::Instance()) {
        // The handler is shared by the whole application, so it is kept here and put back by the
        // destructor.
        savedOnHint_ = app->OnHint;
        app->OnHint = [](QObject*) {};  // this window's long hints are shown nowhere
    }
    cb_size->setFont(FormFont(QStringLiteral("ＭＳ Ｐゴシック"), -13));
    cb_size->setToolTip(QStringLiteral("サイズ変更"));
    cb_size->setStatusTip(QStringLiteral("プレビューのサイズを変更します"));
    SetUseHint(true);
    cb_size->clear();
    for (const char* caption : ZoomCaptions) cb_size->addItem(QString::fromUtf8(caption));
    cb_size->setCurrentIndex(FullSizeItem);
    PageNo = 1;

    // The activated signal comes only from a choice by the user, even of the item already current,
    // so setting the index in code draws nothing and choosing the same zoom again redraws the
    // page.
    connect(cb_size, &QComboBox::activated, this, [this] { cb_sizeChange(); });
    connect(spb_prev_next, &QToolButton::clicked, this, [this] { spb_prev_nextClick(); });
    connect(spb_prev_prev, &QToolButton::clicked, this, [this] { spb_prev_prevClick(); });
    connect(spb_file_end, &QToolButton::clicked, this, [this] { spb_file_endClick(); });
}

Tprtprev1_f1::~Tprtprev1_f1() {
    // Makes FormResize return at once while the window is being torn down.
    resizing_ = 1;
    if (TApplication* app = TApplication::Instance()) app->OnHint = savedOnHint_;
}

void Tprtprev1_f1::SetUseHint(bool on) {
    useHint_ = on;
    TApplication::SetFormShowHint(*this, on);
}

void Tprtprev1_f1::showEvent(QShowEvent* event) {
    TApplication::SetFormShowHint(*this, useHint_);
    QDialog::showEvent(event);
}

void Tprtprev1_f1::ShowFirstPage(long double zoom) { ShowPage(1, zoom); }

void Tprtprev1_f1::ShowPage(int32_t pageNo, long double zoom) {
    if (pageNo < 1) return;
    Zoom = zoom;
    PageNo = pageNo;
    const long double ppi = PixelsPerInch();
    const long double dpm = ppi / MmPerInch;
    const Printer& printer = CurrentPrinter();
    long double dpiX, dpiY;
    PrinterDpi(printer, dpiX, dpiY);
    const QSize paper = printer.PhysicalPageSize();
    // Dots divided by the printer's resolution give inches, and these times ppi give pixels: 4960
    // dots at 600 dpi on a 96 ppi screen at zoom 0.5 give 396.8, so 397.
    const int32_t pageWidth = Nearest(paper.width() * ppi / dpiX * zoom);
    const int32_t pageHeight = Nearest(paper.height() * ppi / dpiY * zoom);
    int32_t w0, h0;
    PrintableSize(w0, h0);
    const QPoint offset = printer.PrintingOffset();
    const int32_t offX = Nearest(offset.x() * ppi / dpiX * zoom);
    const int32_t offY = Nearest(offset.y() * ppi / dpiY * zoom);
    // The bitmap has the zoomed size while the handler gets the rectangle at 100 %: with w0 = 756
    // and zoom 0.5 the bitmap is 378 wide, the rectangle still ends at 756, and the handler must
    // multiply by the zoom it is given.
    Bitmap page(Nearest(w0 * zoom), Nearest(h0 * zoom));
    if (OnDrawCanvas) OnDrawCanvas(this, dpm * zoom, dpm * zoom, zoom, page.Canvas(), Rect{0, 0, w0, h0}, PageNo, 0);
    PlacePage(pageWidth, pageHeight, Rect{offX, offY, offX + page.Width(), offY + page.Height()}, page.Image());
}

void Tprtprev1_f1::PrintableSize(int32_t& Width, int32_t& Height) const {
    const Printer& printer = CurrentPrinter();
    long double dpiX, dpiY;
    PrinterDpi(printer, dpiX, dpiY);
    // The printable area in whole millimetres, as the printer reports its size.
    const long double widthMm = std::nearbyint(printer.PageWidth() * MmPerInch / dpiX);
    const long double heightMm = std::nearbyint(printer.PageHeight() * MmPerInch / dpiY);
    const long double ppi = PixelsPerInch();
    // Going through whole millimetres can shift the result slightly: 4760 dots at 600 dpi are
    // 201.5 mm, rounded to 202, which at 96 ppi gives 763 pixels, where the direct conversion
    // would give 762.
    Width = Nearest(widthMm * ppi / MmPerInch);
    Height = Nearest(heightMm * ppi / MmPerInch);
}

void Tprtprev1_f1::PlacePage(int32_t Width, int32_t Height, const Rect& Dest, const QImage& Source) {
    scb1->horizontalScrollBar()->setValue(0);
    scb1->verticalScrollBar()->setValue(0);
    delete PageImage;
    // FormResize tests this pointer before centring, so it must not keep the address of the
    // deleted label.
    PageImage = nullptr;
    QImage picture(std::max(Width, 0), std::max(Height, 0), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the picture is turned into a pixmap.
        QPainter painter(&picture);
        // Copied pixel for pixel without scaling, since the source was already drawn at the zoom;
        // what passes the sheet's edge is cut off.
        painter.drawImage(QPoint(Dest.Left, Dest.Top), Source, QRect(0, 0, Dest.Width(), Dest.Height()));
    }
    PageImage = new QLabel(pageArea_);
    PageImage->setObjectName(QStringLiteral("PageImage"));
    PageImage->setPixmap(QPixmap::fromImage(picture));
    PageImage->setGeometry(0, 0, picture.width(), picture.height());
    PageImage->show();
    CentrePage();
}

// The page in the middle of the scroll box where it is smaller, else at its top or left.
void Tprtprev1_f1::CentrePage() {
    const QSize view = scb1->viewport()->size();
    int32_t x, y;
    CentreOffsets(view.width(), view.height(), PageImage->width(), PageImage->height(), x, y);
    // The area is never smaller than the viewport, which leaves room to centre a small page, and
    // grows with a larger page so that all of it can be scrolled to.
    pageArea_->resize(std::max(view.width(), PageImage->width()), std::max(view.height(), PageImage->height()));
    PageImage->move(x, y);
}

void Tprtprev1_f1::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void Tprtprev1_f1::FormResize() {
    // Turns away a nested call, and a resize that comes before the first page, when there is
    // nothing to centre.
    if (resizing_ == 1 || !PageImage) return;
    resizing_ = 1;
    scb1->horizontalScrollBar()->setValue(0);
    scb1->verticalScrollBar()->setValue(0);
    CentrePage();
    resizing_ = 0;
}

long double Tprtprev1_f1::ItemZoom(int item) const {
    if (item >= 0 && item < int(std::size(PaperZooms))) return PaperZooms[item];
    // An index outside the list, such as -1 for no selection, counts as full size.
    if (item != FitHeightItem && item != FitWidthItem) return 1.0L;
    const Printer& printer = CurrentPrinter();
    long double dpiX, dpiY;
    PrinterDpi(printer, dpiX, dpiY);
    const QScreen* screen = Screen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize();
    const long double ppi = PixelsPerInch();
    const QSize paper = printer.PhysicalPageSize();
    const long double paperPixels =
        item == FitHeightItem ? paper.height() * ppi / dpiY : paper.width() * ppi / dpiX;
    // A printer that reports no paper gives the paper's own size.
    if (paperPixels <= 0 || screenSize.isEmpty()) return 1.0L;
    // Measured against the whole screen, not the scroll box: paper of 7016 dots at 600 dpi is
    // 1122.56 pixels high at 96 ppi, so a screen 1080 high gives a zoom of about 0.96.
    return (item == FitHeightItem ? screenSize.height() : screenSize.width()) / paperPixels;
}

void Tprtprev1_f1::cb_sizeChange() { ShowPage(PageNo, ItemZoom(cb_size->currentIndex())); }

// The page buttons are the only bound on the page number.
void Tprtprev1_f1::spb_prev_nextClick() {
    // No last page is known here, so paging goes on for as long as the button stays enabled.
    if (spb_prev_next->isEnabled()) ShowPage(PageNo + 1, Zoom);
}

void Tprtprev1_f1::spb_prev_prevClick() {
    if (spb_prev_prev->isEnabled() && PageNo > 1) ShowPage(PageNo - 1, Zoom);
}

// Closing hides the window and, unless delete-on-close is set, leaves the object alive; the
// application's hint handler returns only with the destructor.
void Tprtprev1_f1::spb_file_endClick() { close(); }
