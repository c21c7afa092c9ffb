#include "windows/showimg1.h"

#include "baselib/BitmapStretch.h"
#include "baselib/MsgProcs.h"
#include "baselib/Utils1.h"
#include "platform/pictures/Bitmap.h"
#include "platform/printing/Printer.h"
#include "platform/text/Errors.h"
#include "platform/ui/FormStyle.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowFrame.h"
#include "settings/ProgramGlobals.h"
#include "windows/Runprt2.h"
#include "windows/srraito1.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {

// Shared by all image windows and not owned here. It may be null, so each handler tests it before
// use.
ImageWindowHost* host = nullptr;

const QString CaptionTitle = QStringLiteral("画像の表示");
constexpr int InitialWidth = 503;
constexpr int InitialHeight = 440;
// Counts from 1 as ZoomItems does, while ZoomPercents counts from 0: item 4 is ZoomPercents[3],
// which is 100.
constexpr int NaturalZoomItem = 4;  // the item of 100 %
// X11 cannot make a window larger than this.
constexpr int MaxWindowSide = 32767;

// The product is taken in 64 bits because 500000 * 5000 already passes the 32-bit limit. The
// division drops the fraction: 333 at 25 % gives 83, and 3 at 25 % gives 0, a size the callers
// must accept.
int32_t Scaled(int32_t size, int32_t percent) { return int32_t(int64_t(size) * percent / 100); }

}  // namespace

void SetImageWindowHost(ImageWindowHost* h) { host = h; }

ImageWindowHost* ImageWindowHostInUse() { return host; }

// ---- ig1 ----

TImage::TImage(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("ig1")); }

void TImage::LoadFromFile(const QString& path) {
    // When this raises, the lines below are skipped, so image_ and the shown size still belong to
    // the earlier picture.
    picture_.LoadFromFile(path);
    // Shares the pixels of a bitmap picture: a large picture is held once.
    image_ = picture_.Graphic()->ToBitmap().Image();
    // SetSize signals too, but the signal below is still needed for a load with AutoSize off,
    // where the pixels change and the size does not.
    if (AutoSize) SetSize(picture_.Width(), picture_.Height());
    emit Changed();
}

void TImage::SetSize(int32_t width, int32_t height) {
    // A negative size becomes 0, which the scroll box paints as an empty background.
    width_ = std::max<int32_t>(width, 0);
    height_ = std::max<int32_t>(height, 0);
    emit Changed();
}

// ---- sb1 ----

TScrollBox::TScrollBox(QWidget* parent, TImage* image) : QAbstractScrollArea(parent), image_(image) {
    setObjectName(QStringLiteral("sb1"));
    // update() only schedules a repaint, so several changes in one handler, such as a new size and
    // new ranges, normally end in a single paint.
    connect(image_, &TImage::Changed, viewport(), qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

// Takes the full size of the picture, not the furthest scroll position; UpdateBars subtracts the
// view from it.
void TScrollBox::SetRanges(int32_t horizontal, int32_t vertical) {
    horzRange_ = std::max<int32_t>(horizontal, 0);
    vertRange_ = std::max<int32_t>(vertical, 0);
    UpdateBars();
}

// Bars shown take room from the viewport: a picture that fits the whole box needs none, whatever
// the viewport measures while they are still out.
void TScrollBox::UpdateBars() {
    const QSize whole = contentsRect().size();
    const bool fits = horzRange_ <= whole.width() && vertRange_ <= whole.height();
    const QSize view = fits ? whole : viewport()->size();
    // A picture 800 wide in a view of 500 scrolls from 0 to 300; one that fits gets 0 to 0.
    // Setting the range also pulls the current value inside it, so zooming out cannot leave the
    // view past the picture's end.
    horizontalScrollBar()->setRange(0, std::max(0, horzRange_ - view.width()));
    horizontalScrollBar()->setPageStep(std::max(1, view.width()));
    verticalScrollBar()->setRange(0, std::max(0, vertRange_ - view.height()));
    verticalScrollBar()->setPageStep(std::max(1, view.height()));
}

void TScrollBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A bar that appears or goes resizes the viewport and leads here again, so the maxima and page
    // steps follow the room really left.
    UpdateBars();
}

// Only the part of the stretched picture inside the viewport is drawn, from the source pixels it covers.
void TScrollBox::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    // The whole viewport is filled first, since the picture may be smaller than it or absent.
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
    const QImage& image = image_->Image();
    const int64_t w = image_->Width(), h = image_->Height();
    if (image.isNull() || w <= 0 || h <= 0) return;
    // Position of the picture's corner in viewport coordinates: scrolled right by 800, left is
    // -800. The rectangle x0, y0, x1, y1 is the picture cut to the viewport.
    const int64_t left = -int64_t(horizontalScrollBar()->value()), top = -int64_t(verticalScrollBar()->value());
    const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(left + w, viewport()->width()), y1 = std::min<int64_t>(top + h, viewport()->height());
    if (x1 <= x0 || y1 <= y0) return;
    // Maps shown pixels back to source pixels. A 1000 pixel wide image shown 4000 wide has sx
    // 0.25; scrolled to 800 in a viewport of 500, it draws from source x 200 over a width of 125.
    const double sx = double(image.width()) / double(w), sy = double(image.height()) / double(h);
    const QRectF source(double(x0 - left) * sx, double(y0 - top) * sy, double(x1 - x0) * sx, double(y1 - y0) * sy);
    painter.drawImage(QRectF(double(x0), double(y0), double(x1 - x0), double(y1 - y0)), image, source);
}

// ---- The window ----

Tshowimgf_f1::Tshowimgf_f1(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("showimgf_f1"));
    // Closing destroys the window, so a pointer to it must not be kept past that; IsClosing covers
    // the time between.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(FormFont(QStringLiteral("ＭＳ Ｐゴシック"), -12));
    resize(InitialWidth, InitialHeight);
    // ig1 must exist before sb1, whose constructor connects to its signal.
    ig1 = new TImage(this);
    sb1 = new TScrollBox(this, ig1);
    // A frame would take its width from the viewport, and a window sized exactly to the picture
    // would then need bars.
    sb1->setFrameShape(QFrame::NoFrame);
    sb1->setMinimumSize(1, 1);  // the window may be as small as a tiny zoom makes the picture
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sb1);
    BuildMenus();
    popup_ = pm1;
    // The scroll box's viewport covers the client area and receives most right clicks. Each
    // position is relative to the widget that sent it, so target is captured for the mapping to
    // the screen.
    for (QWidget* target : {static_cast<QWidget*>(this), static_cast<QWidget*>(sb1->viewport())}) {
        target->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(target, &QWidget::customContextMenuRequested, this, [this, target](const QPoint& pos) { ShowPopup(target, pos); });
    }
    setWindowTitle(CaptionTitle);
}

void Tshowimgf_f1::BuildMenus() {
    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    auto item = [this](QMenu* menu, const char* name, const QString& caption, void (Tshowimgf_f1::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (handler) connect(action, &QAction::triggered, this, handler);
        return action;
    };
    auto separator = [](QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(QLatin1String(name)); };
    pm1_close = item(pm1, "pm1_close", QStringLiteral("閉じる"), &Tshowimgf_f1::pm1_closeClick);
    pm1_allclose = item(pm1, "pm1_allclose", QStringLiteral("すべて閉じる"), &Tshowimgf_f1::pm1_allcloseClick);
    separator(pm1, "N1");
    pm1_adjust = item(pm1, "pm1_adjust", QStringLiteral("画像サイズに合わせる"), &Tshowimgf_f1::FitToImage);
    pm1_change = pm1->addMenu(QStringLiteral("サイズ変更"));
    pm1_change->setObjectName(QStringLiteral("pm1_change"));
    pm1_change->menuAction()->setObjectName(QStringLiteral("pm1_change"));
    pm1_change_free = item(pm1_change, "pm1_change_free", QStringLiteral("自由倍率"), &Tshowimgf_f1::pm1_change_freeClick);
    pm1_change_free->setCheckable(true);
    // The group gives the items their radio look; which one bears the mark is CheckZoomItem's.
    auto* zoomGroup = new QActionGroup(this);
    // The optional policy lets a click on the marked item clear it for a moment; the handlers
    // restore the mark as their first step.
    zoomGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    zoomGroup->addAction(pm1_change_free);
    separator(pm1_change, "N3");
    for (int i = 1; i <= ZoomItemCount; ++i) {
        const int32_t percent = ZoomPercents[i - 1];
        QAction* zoom = pm1_change->addAction(percent == 100 ? QStringLiteral("通常のサイズ") : QString::number(percent) + QStringLiteral("％"));
        // ZoomItemClick reads the number back from this name, so the letter and the index from 1
        // must stay as they are.
        zoom->setObjectName(QStringLiteral("S%1").arg(i));
        zoom->setCheckable(true);
        zoomGroup->addAction(zoom);
        connect(zoom, &QAction::triggered, this, [this, zoom] { ZoomItemClick(zoom); });
        ZoomItems[i] = zoom;
    }
    // Has to follow the loop: CheckZoomItem touches every entry of ZoomItems as well as
    // pm1_change_free.
    CheckZoomItem(ZoomItems[NaturalZoomItem]);
    separator(pm1, "N2");
    pm1_prtpreview = item(pm1, "pm1_prtpreview", QStringLiteral("プレビュー"), &Tshowimgf_f1::pm1_prtpreviewClick);
    pm1_print = item(pm1, "pm1_print", QStringLiteral("印刷する"), &Tshowimgf_f1::pm1_printClick);
    separator(pm1, "N4");
    pm1_delete = item(pm1, "pm1_delete", QStringLiteral("削除する"), &Tshowimgf_f1::pm1_deleteClick);
    pm1_alldelete = item(pm1, "pm1_alldelete", QStringLiteral("すべて削除する"), &Tshowimgf_f1::pm1_alldeleteClick);

    pm2 = new QMenu(this);
    pm2->setObjectName(QStringLiteral("pm2"));
    pm2_stopslide = item(pm2, "pm2_stopslide", QStringLiteral("スライドショーを停止する"), &Tshowimgf_f1::pm2_stopslideClick);
}

// popup_ is read at each click, so a switch to pm2 after construction takes effect without new
// connections.
void Tshowimgf_f1::ShowPopup(QWidget* at, const QPoint& pos) { popup_->popup(at->mapToGlobal(pos)); }

// The free ratio and the zoom items check one another out. A click on a checkable item toggles it
// before its handler runs: the mark goes back to where it stood until the handler moves it.
void Tshowimgf_f1::CheckZoomItem(QAction* item) {
    // Remembered apart from the actions' own state, which a click has already altered when a
    // handler starts. setChecked does not send triggered, so no zoom handler runs from here.
    checkedZoomItem_ = item;
    pm1_change_free->setChecked(item == pm1_change_free);
    for (int i = 1; i <= ZoomItemCount; ++i) ZoomItems[i]->setChecked(item == ZoomItems[i]);
}

// Each image window gets a task-bar button of its own: none stands for its owner.
void Tshowimgf_f1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The native window need not exist at construction, so the link to the owner's window is cut
    // at show time.
    if (QWindow* window = windowHandle()) window->setTransientParent(nullptr);
}

void Tshowimgf_f1::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    closing_ = event->isAccepted();
    if (closing_ && popup_ == pm2 && host) host->SlideWindowClosed(this);
}

void Tshowimgf_f1::keyPressEvent(QKeyEvent* event) {
    if (popup_ == pm2 && event->key() == Qt::Key_Escape) close();
    else QWidget::keyPressEvent(event);
}

void Tshowimgf_f1::LoadImage(const QString& path) {
    // Must precede the load, which reads it to size ig1. The window itself keeps its size until
    // FitToImage is called.
    ig1->AutoSize = true;
    ig1->LoadFromFile(path);
    sb1->SetRanges(ig1->Width(), ig1->Height());
    KeepNaturalSize();
}

void Tshowimgf_f1::KeepNaturalSize() {
    // Takes the size shown now as 100 %. Called while zoomed, it would make the zoomed size the
    // base of all later zooms.
    NaturalWidth = ig1->Width();
    NaturalHeight = ig1->Height();
}

void Tshowimgf_f1::SetCaptionPath(const QString& Path) { CaptionPath = Path; }

void Tshowimgf_f1::ShowCaption(int32_t Depth) {
    BitDepth = Depth;
    // One substitution: a "%1" in the path is text, not a place for the numbers after it.
    setWindowTitle(QStringLiteral("%1  %2  (%3*%4)->(%5*%6)  %7Bit-Color")
                       .arg(CaptionTitle, CaptionPath, QString::number(NaturalWidth), QString::number(NaturalHeight),
                            QString::number(ig1->Width()), QString::number(ig1->Height()), QString::number(BitDepth)));
}

void Tshowimgf_f1::RefreshCaption() { ShowCaption(BitDepth); }

// A window larger than its screen could not be seen whole, and its backing image would take the
// memory of the whole zoomed picture: with its frame (before it has one, the frame of the owner's
// window, which bears the same decoration) it stops at the screen's free area, and the rest
// scrolls. A slide window keeps its zoomed size, the slide show centring it over the screen.
void Tshowimgf_f1::FitToImage() {
    QSize limit(MaxWindowSide, MaxWindowSide);
    const bool capped = popup_ != pm2 && screen();
    const QMargins frame = FrameMargins(*this, parentWidget() ? parentWidget()->window() : nullptr);
    if (capped) limit = limit.boundedTo(screen()->availableGeometry().marginsRemoved(frame).size());
    resize(std::clamp(ig1->Width(), 1, std::max(1, limit.width())), std::clamp(ig1->Height(), 1, std::max(1, limit.height())));
    if (capped && windowHandle() && windowHandle()->isExposed()) KeepFrameInView(frame);
    sb1->SetRanges(ig1->Width(), ig1->Height());
    RefreshCaption();
}

// A window on screen that grew past the free area is moved back into it, as far as its frame fits.
void Tshowimgf_f1::KeepFrameInView(const QMargins& frame) {
    const QRect outer = geometry().marginsAdded(frame);
    const QPoint inside = KeptInside(outer, screen()->availableGeometry());
    if (inside != outer.topLeft()) move(pos() + inside - outer.topLeft());
}

void Tshowimgf_f1::SetZoom(int32_t XPercent, int32_t YPercent) {
    // Scales from the natural size, not the present one, so zooms do not build on each other: 800
    // wide at 50 % and then 200 % gives 400 and then 1600.
    ig1->SetSize(Scaled(NaturalWidth, XPercent), Scaled(NaturalHeight, YPercent));
    FitToImage();
}

void Tshowimgf_f1::SetZoomChecked(int32_t XPercent, int32_t YPercent, QAction* Item) {
    // SetZoom alone leaves the menu mark where it was; callers that want both use this method.
    CheckZoomItem(Item);
    SetZoom(XPercent, YPercent);
}

void Tshowimgf_f1::ZoomItemClick(QAction* Sender) {
    // Undoes the click's own toggle before anything can raise, so a failure leaves the mark on the
    // zoom in force.
    CheckZoomItem(checkedZoomItem_);
    bool ok = false;
    // "S4" gives 4 and so ZoomPercents[3]; a name without a number from 1 to 11 raises instead of
    // reading outside the table.
    const int index = Sender->objectName().mid(1).toInt(&ok);
    if (!ok || index < 1 || index > ZoomItemCount) RaisePlainException(QStringLiteral("worng menu"));
    const int32_t percent = ZoomPercents[index - 1];
    SetZoomChecked(percent, percent, Sender);
}

void Tshowimgf_f1::pm1_change_freeClick() {
    // Restored before the dialog opens, so cancelling it leaves the mark on the former zoom.
    CheckZoomItem(checkedZoomItem_);
    Tsrraitof_f1 dialog(this);
    // The ratios last accepted in this window are offered again, 100 and 100 at first.
    dialog.SetRatios(FreeZoomX, FreeZoomY, FreeZoomSeparate);
    if (dialog.exec() != mrOk) return;
    FreeZoomX = dialog.RatioX;
    FreeZoomY = dialog.RatioY;
    FreeZoomSeparate = dialog.SeparateRatio;
    SetZoomChecked(FreeZoomX, FreeZoomY, pm1_change_free);
}

// Draws on the page already begun: BeginDoc, NewPage and EndDoc are the caller's.
void Tshowimgf_f1::PrintImage() {
    const int32_t useStretchBlt = flag_gprtfc != 1 ? 1 : 0;
    // A picture that holds a bitmap is printed directly; other kinds are first converted to a
    // temporary one.
    if (const Bitmap* bitmap = ig1->Picture().Bitmap()) {
        PrintBitmapFitted(*bitmap, useStretchBlt, val_rsvx, val_rsvy);
        return;
    }
    const ::Graphic* graphic = ig1->Picture().Graphic();
    if (!graphic) RaisePlainException(QStringLiteral("No picture to print"));
    const Bitmap copy = graphic->ToBitmap();
    PrintBitmapFitted(copy, useStretchBlt, val_rsvx, val_rsvy);
}

// A failed print is cancelled and reported; only a whole one is reported as done.
void Tshowimgf_f1::pm1_printClick() {
    Trunprt2_f1 dialog(this);
    dialog.TopCorrection = val_rsvy;
    dialog.LeftCorrection = val_rsvx;
    dialog.se_num1->setValue(val_pnum);
    if (dialog.exec() != mrOk) return;
    // Stored only after OK, and before printing, because PrintImage reads the corrections from
    // these globals. They also become the starting values of the next print dialog.
    val_rsvy = dialog.TopCorrection;
    val_rsvx = dialog.LeftCorrection;
    val_pnum = dialog.se_num1->value();
    Printer& printer = CurrentPrinter();
    try {
        printer.BeginDoc();
        PrintImage();
        // The first copy is already drawn, so the count starts at 2 and a new page comes before
        // each further copy: three copies take two NewPage calls and leave no blank page at the
        // end. A count below 2 prints once.
        for (int32_t copy = 2; copy <= val_pnum; ++copy) {
            printer.NewPage();
            PrintImage();
        }
        printer.EndDoc();
    } catch (...) {
        printer.Abort();
        MsgErrorOccurred();
        return;
    }
    MsgPrintDone();
}

void Tshowimgf_f1::pm1_prtpreviewClick() { MsgNotImplemented(); }

// The host closes the windows of the file once it is deleted; a delete that failed leaves them.
void Tshowimgf_f1::pm1_deleteClick() {
    if (ConfirmDelete() != mrYes || !host) return;
    // The host may close this window during the call; the temporary copy keeps the path alive
    // until the call returns, whatever becomes of the member.
    host->DeleteShownImage(QString(ImagePath));
}

void Tshowimgf_f1::pm1_alldeleteClick() {
    if (ConfirmDeleteAll() != mrYes || !host) return;
    host->DeleteImageWindowFiles();
}

void Tshowimgf_f1::pm1_allcloseClick() {
    if (host) host->CloseImageWindows();
}

void Tshowimgf_f1::pm1_closeClick() { close(); }

void Tshowimgf_f1::UseSlideShowMenu() {
    // FitToImage tests for pm2 to lift the screen limit, so this call must come before the slide
    // is sized.
    popup_ = pm2;
    // Changing the flags hides a window already visible, so it has to be shown afterwards.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

void Tshowimgf_f1::pm2_stopslideClick() {
    // Posted, not called, so this menu handler can finish before the host acts on the message.
    if (host) PostMessage(host->Handle(), WM_STOPSLIDESHOW, 0, 0);
}
