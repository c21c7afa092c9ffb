/*
 * Builds the main window and keeps its grid, status bar, folder window and module pointers in step
 * from the first show to the close. Showing and resizing both lead to LayoutGrid, which turns a
 * cell size into column and row counts; a resize then also fits the window to whole cells. Busy
 * flags keep these steps from running again through the events they cause themselves. A close
 * first passes SaveCacheBeforeClose, which may refuse it, then FormClose, which acts once and ends
 * the message loop. The destructor stops the monitor and the builder before it clears the
 * pointers.
 */
#include "catalogue/main1.h"

#include "catalogue/CellPictures.h"
#include "platform/files/FileOpProgress.h"
#include "platform/ui/FormStyle.h"

#include "platform/ui/Application.h"
#include "platform/ui/PacedCall.h"
#include "printing/SGrdPrt1.h"
#include "settings/ProgramGlobals.h"
#include "settings/WindowPlacement.h"
#include "shell/DirMontr.h"
#include "shell/vfolder2.h"
#include "thumbs/rdthrds.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <chrono>

Tmainf_f1* mainf_f1 = nullptr;
TSPIs* PluginHost = nullptr;
TDirMonitor* FolderMonitor = nullptr;
ZVStrGridPrt1* GridPrinter = nullptr;
QImage* ScratchBitmap = nullptr;
uint8_t FolderChangeRefresh = 0;
int32_t ScrollBarWidth = 0;

MonitorPaused::MonitorPaused() {
    // Only the outermost pause reads the state. An inner one would read the off state set by the
    // outer, and the monitor would stay off after the last pause ended.
    if (depth_++ == 0) wanted_ = FolderMonitor->Active();
    FolderMonitor->SetActive(false);
}

MonitorPaused::~MonitorPaused() {
    // A pause may outlive the window, whose destructor sets FolderMonitor to null; beginning one
    // needs the monitor to exist.
    if (--depth_ == 0 && FolderMonitor) FolderMonitor->SetActive(wanted_);
}

void MonitorPaused::Want(bool active) {
    if (depth_ > 0)
        wanted_ = active;
    else
        FolderMonitor->SetActive(active);
}

namespace {

constexpr int WindowFontHeight = -12;
constexpr int CoolBandMinHeight = 24;
constexpr int StatusPanel0LayoutWidth = 400;
constexpr int StatusPanel1Width = 50;
constexpr int StatusBarPadding = 4;
constexpr int GridStartCount = 2;
constexpr int GridStartCellSize = 100;
constexpr int GridLineWidth = 3;
constexpr int ScrollMeasureCount = 1000;  // enough cells to bring the vertical scroll bar out
constexpr auto AnnouncedShowInterval = std::chrono::milliseconds(40);  // what a screen shows of a fast build
constexpr int MonitorPollInterval = 1000;
constexpr intptr_t WM_RBUTTONDOWN = 0x204;
constexpr int DragByClientBlockedPos = 3;

// A status panel whose text, when longer than the panel, loses its middle instead of its end, so
// that a long folder keeps its count in view; the whole text is its tool tip.
class StatusPanel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Replaces the label's own painting, so the frame has to be drawn here too. Only the drawn
    // string is shortened: text() stays whole, and StatusPanelText returns it uncut.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawFrame(&painter);
        const QRect area = contentsRect();
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
    }
};

}  // namespace

Tmainf_f1::Tmainf_f1(QWidget* parent) : QWidget(parent) {
    mainf_f1 = this;
    setFont(FormFont(QStringLiteral("ＭＳ Ｐゴシック"), WindowFontHeight));
    setWindowTitle(TApplication::Title());
    // The hook holds this window's pointer, so the destructor clears it.
    if (TApplication* app = TApplication::Instance()) app->OnHint = [this](QObject* sender) { ApplicationHint(sender); };
    TApplication::SetFormShowHint(*this, flag_use_hins1 != 0);

    BuildMenus();
    CoolBar1 = new QFrame(this);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    CoolBar1->setMinimumHeight(CoolBandMinHeight);
    BuildToolBar();
    auto* band = new QHBoxLayout(CoolBar1);
    band->setContentsMargins(0, 0, 0, 0);
    band->addWidget(tb1);
    band->addStretch();
    dg1 = new StringGrid(this);
    BuildStatusBar();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(mm1);
    layout->addWidget(CoolBar1);
    // Only the grid has a stretch factor, so it takes the height that the bars above and below
    // leave.
    layout->addWidget(dg1, 1);
    layout->addWidget(stb);

    CreatePluginHost();
    FolderMonitor = new TDirMonitor(this);
    // The monitor starts switched off and without a directory, since no folder is open yet.
    FolderMonitor->SetActive(false);
    FolderMonitor->SetDirectory(QString());
    FolderMonitor->SetFilter({TDirMonitorFilterItem::dmfFileName, TDirMonitorFilterItem::dmfSize,
                              TDirMonitorFilterItem::dmfLastWrite});
    FolderMonitor->SetIncludeSubDir(false);
    TDirMonitor::SetInterval(MonitorPollInterval);
    FolderChangeRefresh = flag_fdrew;
    GridPrinter = new ZVStrGridPrt1(this);
    GridPrinter->SetTargetGrid(dg1);
    QDir().mkpath(WorkDir);  // a work folder that cannot be made is met by the builder
    SetUpGrid();
    // Unlike the monitor and the printer, the bitmap has no parent to delete it; the destructor
    // does.
    ScratchBitmap = new QImage;
    CellImage = new QLabel(this);
    CellImage->setObjectName(QStringLiteral("CellImage"));
    CellImage->hide();
    SlideTimer = new QTimer(this);
    SlideTimer->setObjectName(QStringLiteral("SlideTimer"));
    // A Qt timer with interval zero times out as soon as the pending events are handled. It is
    // only created here, not started.
    SlideTimer->setInterval(0);
    showAnnounced_ = new PacedCall(
        [this] {
            DrawProgress();
            UpdateShownCount();
        },
        AnnouncedShowInterval, this);
    FolderView = new Tviewfolder2_f1(this);
    FolderView->OnCloseForm = [this](QObject* sender, TCloseAction&) { FolderViewCloseForm(sender); };
    MeasureScrollBar();
    MenuItem(QStringLiteral("mm1_help_keyword"))->setVisible(false);
    MenuItem(QStringLiteral("mm1_help_usehelp"))->setVisible(false);
    SetToolbarHints();
    ConnectFolderHandling();
    ConnectImagesAndFiles();
    ConnectGrid();
    ConnectCommands();
    ConnectMenus();
    ConnectPrintingAndComments();
    // Registered last, so that no message reaches WndProc before the objects its handlers use
    // exist; the destructor takes the handle back before it tears anything down.
    handle_ = RegisterWindow([this](unsigned msg, intptr_t wParam, intptr_t lParam) { return WndProc(msg, wParam, lParam); });
}

Tmainf_f1::~Tmainf_f1() {
    // From here on FormResize returns at once, so a late resize no longer lays out a grid that is
    // going away.
    Destroying = 1;
    UnregisterWindow(handle_);
    FolderMonitor->SetActive(false);
    // The builder is stopped while the grid, the monitor and the scratch bitmap still exist.
    StopThread();
    SlideList.clear();
    delete ScratchBitmap;
    ScratchBitmap = nullptr;
    if (TApplication* app = TApplication::Instance()) app->OnHint = nullptr;
    // The owned objects go with the window's children; the module pointers must not outlive them.
    PluginHost = nullptr;
    FolderMonitor = nullptr;
    GridPrinter = nullptr;
    mainf_f1 = nullptr;
}

// A plug-in host that fails must not keep the monitor, the printer and the rest from existing.
void Tmainf_f1::CreatePluginHost() {
    try {
        PluginHost = new TSPIs(this);
        PluginHost->OnPictureRegister = [this](QObject* sender, TInSPI* spi, const QString& extension,
                                               const QString& description, TGraphicClass& graphicClass) {
            SPIsPictureRegister(sender, spi, extension, description, graphicClass);
        };
        // The handler is already set, so formats registered during loading reach
        // SPIsPictureRegister. If the constructor throws, PluginHost stays null; if Loaded throws,
        // the host remains.
        if (val_usespi == 1) PluginHost->Loaded();
    } catch (...) {
        TApplication::ShowException(std::current_exception());
    }
}

// AGraphicClass comes in with the caller's choice; an extension other than GIF leaves it as it
// came.
void Tmainf_f1::SPIsPictureRegister(QObject*, TInSPI*, const QString& AExtension, const QString&,
                                    TGraphicClass& AGraphicClass) {
    if (AExtension.toUpper() == QLatin1String("GIF")) AGraphicClass = nullptr;
}

void Tmainf_f1::BuildStatusBar() {
    stb = new QFrame(this);
    stb->setObjectName(QStringLiteral("stb"));
    for (QLabel*& panel : stbPanels_) {
        panel = new StatusPanel(stb);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    // The panels are in no layout, so the bar takes its height from a panel's size hint: a hint of
    // 14 pixels makes it 18 high.
    stb->setFixedHeight(stbPanels_[0]->sizeHint().height() + StatusBarPadding);
    stbPanel0Width_ = StatusPanel0LayoutWidth;
    LayStatusPanels();
}

// Panel 0 has its width; the last panel takes the rest, at least its own width.
void Tmainf_f1::LayStatusPanels() {
    const int h = stb->height();
    stbPanels_[0]->setGeometry(0, 0, stbPanel0Width_, h);
    // With panel 0 at 400, a bar 600 wide gives the last panel 200. A bar 420 wide leaves only 20,
    // so the panel keeps its 50 and runs past the bar's edge, where it is clipped.
    stbPanels_[1]->setGeometry(stbPanel0Width_, 0, std::max(StatusPanel1Width, stb->width() - stbPanel0Width_), h);
}

void Tmainf_f1::SetUpGrid() {
    dg1->setObjectName(QStringLiteral("dg1"));
    dg1->setFrameShape(QFrame::NoFrame);
    dg1->SetColor(palette().color(QPalette::WindowText));
    dg1->SetColCount(GridStartCount);
    dg1->SetRowCount(GridStartCount);
    // Without fixed columns or rows, cell (0, 0) is entry 0, as CellIndex counts them.
    dg1->SetFixedCols(0);
    dg1->SetFixedRows(0);
    dg1->SetDefaultColWidth(GridStartCellSize);
    dg1->SetDefaultRowHeight(GridStartCellSize);
    dg1->SetDefaultDrawing(false);
    dg1->SetGridLineWidth(GridLineWidth);
    dg1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dg1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { pm1->popup(dg1->mapToGlobal(at)); });
    dg1->SetScrollBars(ScrollStyle::Vertical);
    dg1->setFocus();
    // The hidden grid keeps its place, so that its client size stays that of the window's middle.
    QSizePolicy policy = dg1->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    dg1->setSizePolicy(policy);
    dg1->hide();
}

// The index is not checked here or in the two methods below: only 0 and 1 are valid.
QString Tmainf_f1::StatusPanelText(int panel) const { return stbPanels_[panel]->text(); }

void Tmainf_f1::SetStatusPanelText(int panel, const QString& text) {
    stbPanels_[panel]->setText(text);
    stbPanels_[panel]->setToolTip(text);
}

int Tmainf_f1::StatusPanelWidth(int panel) const { return stbPanels_[panel]->width(); }

void Tmainf_f1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimized window is restored.
    // Each show by the program itself runs FormShow, not just the first.
    if (!event->spontaneous()) FormShow();
}

void Tmainf_f1::FormShow() {
    // Drops a show event that arrives while the steps below are still running.
    if (ShowBusy == 1) return;
    ShowBusy = 1;
    FolderView->RebuildTree();
    ApplyWindowZOrder(*this);
    LayoutGrid(ThumbWidth, ThumbHeight);
    ShowFolderView(trv_show);
    // The last folder is set after the tree was rebuilt and the grid laid out, so its opening
    // finds both ready.
    if (flag_lopenf == 1) FolderView->SetFolder(val_lastdatadir);
    UpdateMenuStates();
    ShowBusy = 0;
}

void Tmainf_f1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Also runs for the nested resize that FitWindowToGrid causes and FormResize skips, so the
    // last panel still takes what the new width leaves.
    LayStatusPanels();
    FormResize();
}

void Tmainf_f1::FormResize() {
    if (ResizeBusy == 1 || Destroying == 1) return;
    ResizeBusy = 1;
    // Panel 0 gets two thirds: a bar 900 wide is split into 600 and 300.
    stbPanel0Width_ = stb->width() * 2 / 3;
    LayStatusPanels();
    // Must come before the fit, which counts whole cells with the default cell size set here.
    LayoutGrid(ThumbWidth, ThumbHeight);
    FitWindowToGrid();
    ResizeBusy = 0;
}

void Tmainf_f1::closeEvent(QCloseEvent* event) {
    // Once FormClose has run, a further close event is accepted without saving again. A refused
    // save ignores the event, and the window stays open with nothing closed yet.
    if (Closing == 0 && !SaveCacheBeforeClose()) {
        event->ignore();
        return;
    }
    event->accept();
    FormClose();
}

void Tmainf_f1::FormClose() {
    if (Closing == 1) return;
    Closing = 1;
    FileOpProgress::AbandonAll();  // a copy or move under way stops, leaving no part of a file
    // Has to be read before the close below hides the view. Closing is already 1, so
    // FolderViewCloseForm returns early and does not overwrite this value with 0.
    trv_show = FolderView->isVisible() ? 1 : 0;
    FolderView->close();
    SaveProgressPosition();
    HideProgressWindow();
    // The main window's closing ends the message loop.
    QCoreApplication::exit(0);
}

// The window is dragged by its own area, where no control covers it. A press there is only armed:
// the move starts once the pointer has gone the drag distance with the button still held, so that a
// click, or the second press of a double click, never leaves the window following the pointer.
void Tmainf_f1::mousePressEvent(QMouseEvent* event) {
    dragFrom_.reset();
    // Qt hands a double click's second press to this method as well, with another event type, so
    // the type test keeps it from arming a move. The "::" reads the global pos, not the widget's
    // own pos().
    if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton &&
        ::pos != DragByClientBlockedPos && !childAt(event->position().toPoint()))
        dragFrom_ = event->globalPosition().toPoint();
    QWidget::mousePressEvent(event);
}

void Tmainf_f1::mouseMoveEvent(QMouseEvent* event) {
    // The release may have gone elsewhere; a move event without the left button disarms the drag.
    if (dragFrom_ && !(event->buttons() & Qt::LeftButton)) dragFrom_.reset();
    if (dragFrom_ &&
        (event->globalPosition().toPoint() - *dragFrom_).manhattanLength() >= QApplication::startDragDistance()) {
        // Disarmed before the move starts, so one press starts at most one. The distance is the
        // sum of both axes: with a drag distance of 10, going 6 right and 4 down is enough.
        dragFrom_.reset();
        if (windowHandle()) windowHandle()->startSystemMove();
    }
    QWidget::mouseMoveEvent(event);
}

void Tmainf_f1::mouseReleaseEvent(QMouseEvent* event) {
    dragFrom_.reset();
    QWidget::mouseReleaseEvent(event);
}

// Counts whole cells, each with its grid line. An area of 640 by 480 with cells of 100 and a line
// of 3 gives 640 / 103 = 6 columns and 480 / 103 = 4 rows; 50 entries shown need 50 / 6 = 8 rows
// and one more for the last 2, so the grid gets 9 and scrolls. Without a folder the rows only fill
// the view, and a width of 615 already holds 6 columns, as (615 + 3) / 103 is 6.
void Tmainf_f1::LayoutGrid(int32_t CellWidth, int32_t CellHeight) {
    LayoutBusy = 1;
    const int32_t gl = dg1->GridLineWidth();
    if (FolderLoaded == 1) {
        const QSize area = CellArea();
        const int32_t cols = std::max<int32_t>(1, area.width() / (gl + CellWidth));
        const int32_t rows = std::max<int32_t>(1, area.height() / (gl + CellHeight));
        // ReadThread may be used here only because FolderLoaded is 1.
        const int32_t shown = ReadThread->ShownCount();
        const int32_t needed = shown / cols + (shown % cols > 0 ? 1 : 0);
        dg1->SetColCount(cols);
        dg1->SetRowCount(std::max(rows, needed));
    } else {
        // Without a folder the last column may go without its trailing grid line.
        dg1->SetColCount(std::max<int32_t>(1, (dg1->ClientWidth() + gl) / (CellWidth + gl)));
        // Divides by the height alone, so a height of zero is raised to 1; the other divisors
        // include the grid line.
        dg1->SetRowCount(std::max<int32_t>(1, dg1->ClientHeight() / std::max(1, CellHeight)));
    }
    dg1->SetDefaultColWidth(CellWidth);
    dg1->SetDefaultRowHeight(CellHeight);
    // Comes after the default sizes are set, because the count divides by them and would otherwise
    // use the old cell size.
    GetVisibleCellCounts(VisibleCols, VisibleRows);
    LayoutBusy = 0;
}

QSize Tmainf_f1::CellArea() const {
    // isHidden asks whether the grid itself is hidden, whereas isVisible would also be false while
    // the whole window is off the screen.
    return dg1->isHidden() ? size() : QSize(dg1->ClientWidth(), dg1->ClientHeight());
}

void Tmainf_f1::GetVisibleCellCounts(int32_t& Cols, int32_t& Rows) const {
    const QSize area = CellArea();
    const int32_t gl = dg1->GridLineWidth();
    Rows = std::max<int32_t>(1, area.height() / (gl + dg1->DefaultRowHeight()));
    Cols = std::max<int32_t>(1, area.width() / (gl + dg1->DefaultColWidth()));
}

void Tmainf_f1::FitWindowToGrid() {
    // The resize below leads through FormResize back to this method when the call did not come
    // from there; the flag ends that loop.
    if (FitBusy == 1) return;
    FitBusy = 1;
    if (FitArmed == 1 && !dg1->isHidden()) {
        int32_t cols = 0, rows = 0;
        GetVisibleCellCounts(cols, rows);
        const int32_t gl = dg1->GridLineWidth();
        const int w = (gl + dg1->DefaultColWidth()) * cols;
        const int h = (gl + dg1->DefaultRowHeight()) * rows;
        // Six columns of 103 make 618; with the grid at x 0 and a scroll bar of 17 the window
        // becomes 635 wide. The height adds what lies above the grid, what the grid takes beyond
        // its client area, and the status bar.
        resize(dg1->x() + w + ScrollBarWidth, (dg1->height() - dg1->ClientHeight()) + dg1->y() + h + stb->height());
    }
    dg1->Render();
    FitBusy = 0;
}

// Borrows the grid for the measurement and puts its counts and hidden state back afterwards. It
// needs the grid set up, and FitWindowToGrid relies on the width found here. LayoutBusy keeps it
// from changing the counts in the middle of LayoutGrid.
void Tmainf_f1::MeasureScrollBar() {
    if (LayoutBusy == 1) return;
    LayoutBusy = 1;
    const bool wasHidden = dg1->isHidden();
    const int32_t cols = dg1->ColCount(), rows = dg1->RowCount();
    dg1->hide();
    dg1->SetColCount(ScrollMeasureCount);
    dg1->SetRowCount(ScrollMeasureCount);
    // A hidden scroll area does not lay its bars out: the bar's own extent is what it will take.
    ScrollBarWidth = dg1->verticalScrollBar()->sizeHint().width() + 2 * dg1->frameWidth();
    dg1->SetColCount(cols);
    dg1->SetRowCount(rows);
    dg1->setHidden(wasHidden);
    LayoutBusy = 0;
}

void Tmainf_f1::ReshowGrid(int32_t Mode) {
    // Read before the first hide; in both modes the grid ends as shown or hidden as it began.
    const bool wasShown = !dg1->isHidden();
    if (Mode == 1) {
        dg1->hide();
        dg1->show();
        if (!wasShown) dg1->hide();
    } else {
        dg1->hide();
        if (wasShown) dg1->show();
    }
    dg1->Render();
}

void Tmainf_f1::ApplicationHint(QObject*) {
    const TApplication* app = TApplication::Instance();
    // With hints switched off the panel is emptied, so an earlier hint does not linger.
    SetStatusPanelText(1, flag_use_hint1 == 1 && app ? app->Hint() : QString());
}

void Tmainf_f1::ShowFolderView(uint8_t Show) {
    if (Show == 0) {
        trv_show = 0;
        FolderView->hide();
    } else if (Show == 1) {
        trv_show = 1;
        FolderView->show();
    }
    UpdateFolderViewCheck();
}

void Tmainf_f1::FolderViewCloseForm(QObject*) {
    if (Closing == 1) return;
    trv_show = 0;
    UpdateFolderViewCheck();
}

// Goes through closeEvent, so a failed cache save can still keep the window open.
void Tmainf_f1::mm1_file_endClick() { close(); }

// Messages other than these three are ignored, and the result is 0 in every case.
intptr_t Tmainf_f1::WndProc(unsigned msg, intptr_t, intptr_t lParam) {
    if (msg == WM_MOUSENOTIFY) WMMouseNotify(lParam);
    else if (msg == WM_REFRESHFOLDER) WMRefreshFolder();
    else if (msg == WM_STOPSLIDESHOW) WMStopSlideShow();
    return 0;
}

void Tmainf_f1::WMMouseNotify(intptr_t lParam) {
    if (lParam != WM_RBUTTONDOWN) return;
    activateWindow();
    raise();
    // Handles the pending events now, so the window can come to the front before this returns;
    // other handlers may therefore run inside this call.
    ProcessMessages();
}
