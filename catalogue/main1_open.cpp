// The main window's side of the thumbnail builder: opening folders, starting, waiting for and
// stopping the builder, its reports, the status texts and the build-progress window.
#include "baselib/MsgProcs.h"
#include "baselib/Utils1.h"
#include "catalogue/main1.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/PacedCall.h"
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "shell/vfolder2.h"
#include "thumbs/CompressedThumb.h"
#include "thumbs/rdthrds.h"
#include "windows/preview1.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr uint8_t StripMode = 1;
constexpr uint8_t AddMode = 2;
// The delivery modes the options dialog offers.
constexpr int32_t MinDeliveryMode = 0;
constexpr int32_t MaxDeliveryMode = 5;
constexpr int32_t PolledMode = 2;
constexpr int32_t PostedWithoutWait = 5;
constexpr std::chrono::milliseconds WaitTick{20};
constexpr std::chrono::milliseconds PollTick{1};

const QString ShownCountFormat = QStringLiteral("フォルダ＝%1 該当ファイル数＝%2");
const QString TotalCountFormat = QStringLiteral("フォルダ＝%1 ファイル総数＝%2");
// Files whose names the cache cannot hold are not listed, but never without a word.
const QString SkippedNamesFormat = QStringLiteral(" (名前を扱えないファイル＝%1)");
const QString DataFileFullFormat = QStringLiteral(" (キャッシュが満杯で縮小画像のないファイル＝%1)");
// After the message of a cache index that could not be written at the close.
const QString EndWithoutSavingQuestion = QStringLiteral("\nコメントを保存せずに終了しますか？");

QString WithSlash(QString path) {
    AddOrStripBackslash(path, AddMode);
    return path;
}

// The builder counts its shown entries minus the one it is working on; the grid never has fewer than one row.
int32_t RowsFor(int32_t shown, int32_t cols) {
    cols = std::max<int32_t>(cols, 1);
    return std::max<int32_t>(1, shown / cols + (shown % cols > 0 ? 1 : 0));
}

}  // namespace

void Tmainf_f1::ConnectFolderHandling() {
    FolderView->OnFolderChange = [this](QObject* sender, const QString& dir, bool flg) { FolderViewFolderChange(sender, dir, flg); };
    FolderMonitor->OnChange = [this](QObject* sender) { DirMonitorChange(sender); };
}

bool Tmainf_f1::IsCurrentBuilder(uint64_t generation) const {
    return generation == builderGeneration_ && FolderLoaded == 1 && ReadThread && Destroying == 0 && Closing == 0;
}

void Tmainf_f1::FolderViewFolderChange(QObject*, const QString& Dir, bool) {
    // The desktop has no folder of its own; cataloguing "/" in its place would walk the whole disk.
    if (Dir.isEmpty()) return;
    setWindowTitle(TApplication::Title() + QLatin1Char(' ') + Dir);
    AnchorCol = -1;
    AnchorRow = -1;
    if (flag_atclose == 1) CloseImageWindows();
    const QString dir = WithSlash(Dir);
    val_lastdatadir = dir;
    FitArmed = 1;
    FolderPath = dir;
    if (flag_aclsz == 0) FitWindowToGrid();
    ReloadFolder(flag_arew);
}

void Tmainf_f1::ReloadFolder(uint8_t Refresh) {
    // Nothing was opened yet, or the program ends: there is no folder to read again.
    if (FolderPath.isEmpty() || Closing == 1) return;
    FolderMonitor->SetActive(false);
    StopThread();
    if (Refresh == 0) {
        auto* fresh = new QLabel(this);
        fresh->setObjectName(QStringLiteral("CellImage"));
        fresh->hide();
        delete std::exchange(CellImage, fresh);
        ThumbWidth = std::clamp<int32_t>(val_cSizeX, 1, MaxThumbSide);
        ThumbHeight = std::clamp<int32_t>(val_cSizeY, 1, MaxThumbSide);
    }
    StartThread(FolderPath, Refresh);
}

void Tmainf_f1::StartThread(const QString& Folder, uint8_t Refresh) {
    MonitorPaused::Want(false);  // until this build is ready
    ClearStatusText();
    LayoutBusy = 1;
    ClearMarks();
    dg1->hide();
    dg1->SetColCount(0);
    dg1->SetRowCount(0);
    dg1->setToolTip(QString());
    LayoutBusy = 0;
    FolderPath = WithSlash(Folder);

    const uint64_t generation = ++builderGeneration_;
    builderChannel_ = RegisterWindow([this, generation](unsigned msg, intptr_t wParam, intptr_t) -> intptr_t {
        if (generation != builderGeneration_) return 0;
        if (msg == WM_THREADSTATUS) WMThreadStatus(wParam);
        else if (msg == WM_THUMBREADY) WMThumbReady(wParam);
        return 0;
    });
    wproc1_ = std::clamp(val_wproc1, MinDeliveryMode, MaxDeliveryMode);
    wproc2_ = std::clamp(val_wproc2, MinDeliveryMode, MaxDeliveryMode);
    ReadThread = std::make_unique<DReadThread>(FolderPath, builderChannel_);
    ReadThread->DeleteAtEnd = flag_ddataf;
    ReadThread->ShowProgress = 0;
    ReadThread->Refresh = Refresh;
    // Mode 5 of the announcements: calls the builder waits for, and a repaint it does not.
    auto served = [this, generation](void (Tmainf_f1::*call)()) {
        return [this, generation, call] {
            if (!IsCurrentBuilder(generation)) return;
            ++builderServing_;
            (this->*call)();
            --builderServing_;
        };
    };
    ReadThread->OnDrawProgress = served(&Tmainf_f1::DrawProgress);
    ReadThread->OnUpdateShownCount = served(&Tmainf_f1::UpdateShownCount);
    StringGrid* grid = dg1;
    ReadThread->OnRepaintGrid = [grid] { QMetaObject::invokeMethod(grid, [grid] { grid->Invalidate(); }, Qt::QueuedConnection); };
    FolderLoaded = 1;
    ThreadPaused = 0;
    WaitForThumbnails(Refresh);
    if (!IsCurrentBuilder(generation)) return;
    dg1->SetTopRow(0);
    UpdateMenuStates();
}

void Tmainf_f1::WaitForThumbnails(uint8_t Refresh) {
    if (flag_viewprv == 1) ReadThread->ShowProgress = 1;
    ContinueThread();
    DReadThread* builder = ReadThread.get();
    const uint64_t generation = builderGeneration_;
    // Every wait ends when the folder is closed or another builder took this one's place.
    auto waiting = [&] { return IsCurrentBuilder(generation) && ThreadPaused == 0 && builder->ScanComplete == 0; };
    if (Refresh == 1 || wproc1_ == PostedWithoutWait) {
        int32_t cols = 0, rows = 0;
        GetVisibleCellCounts(cols, rows);
        const int64_t screenful = int64_t(cols) * rows;
        while (waiting() && builder->ShownCount() < screenful) {
            ProcessMessages();
            if (wproc1_ == PolledMode && IsCurrentBuilder(generation)) HandleThreadStatus();
            AwaitBuilder(true);
        }
    }
    if (!IsCurrentBuilder(generation)) return;
    // Read-ahead alone keeps the grid hidden for the whole scan; otherwise it fills as entries come.
    if (flag_wread == 1) {
        UpdateMenuStates();
        if (wproc1_ == 1 || wproc1_ == PolledMode) {
            while (IsCurrentBuilder(generation) && builder->ScanComplete == 0) {
                if (wproc1_ == 1)
                    ProcessMessages();
                else
                    PollBuilder();
                if (!IsCurrentBuilder(generation) || ThreadPaused == 1) return;
                if (builder->ScanComplete == 0) AwaitBuilder(wproc1_ == 1);
            }
        }
    }
    if (!IsCurrentBuilder(generation)) return;
    dg1->show();
    LayoutGrid(ThumbWidth, ThumbHeight);
}

void Tmainf_f1::StopThread() {
    if (FolderLoaded == 1 && ReadThread) {
        if (ThreadPaused == 1) ContinueThread();
        // A stopped build has no progress to show: its window goes with it.
        CloseProgressWindow();
        // From here on the old builder's reports and announcements are stale.
        ++builderGeneration_;
        const std::unique_ptr<DReadThread> builder = std::move(ReadThread);
        FolderLoaded = 0;
        builder->Stop();
        // Drops what the old builder posted and no one handled yet.
        UnregisterWindow(std::exchange(builderChannel_, 0));
        // Saving the cache at the end of the run may have failed.
        ReportBuilderError(*builder);
    }
    FolderLoaded = 0;
    ThreadPaused = 0;
}

// A run still in its first walk serves no command; a termination signal leaves nobody to answer.
bool Tmainf_f1::SaveCacheBeforeClose() {
    if (FolderLoaded == 0 || !ReadThread || ReadThread->Ready == 0 || TApplication::TerminationRequested()) return true;
    DReadThread* builder = ReadThread.get();
    const uint64_t generation = builderGeneration_;
    SendThreadCommand(TThreadCommand::tcSaveIndex, QString(), {});
    // The answer is awaited whatever the delivery mode; a close that went on meanwhile (a termination
    // signal) is not asked about.
    if (!IsCurrentBuilder(generation) || !AwaitCommandServed() || Closing == 1 || TApplication::TerminationRequested())
        return true;
    const std::exception_ptr error = builder->SaveError();
    return !error || AskYesNo(TApplication::ExceptionMessage(error) + EndWithoutSavingQuestion) == mrYes;
}

void Tmainf_f1::PauseThread() {
    ThreadPaused = 1;
    if (ReadThread) ReadThread->Suspend();
}

void Tmainf_f1::ContinueThread() {
    ThreadPaused = 0;
    if (ReadThread) ReadThread->Resume();
}

// A command run inside another's wait keeps the priority that the outer command saved.
void Tmainf_f1::LowerThreadPriority() {
    if (priorityLowered_++ > 0 || !ReadThread) return;
    SavedPriority = ReadThread->Priority();
    ReadThread->SetPriority(TThreadPriority::tpLowest);
}

void Tmainf_f1::RestoreThreadPriority() {
    if (priorityLowered_ > 0 && --priorityLowered_ > 0) return;
    if (ReadThread) ReadThread->SetPriority(SavedPriority);
}

void Tmainf_f1::SendThreadCommand(TThreadCommand Command, const QString& Path, const QStringList& Files) {
    if (FolderLoaded == 0 || !ReadThread) return;
    if (ThreadPaused == 1) ContinueThread();
    // The builder reads the path and the names while it serves a command: the next one waits until that is done.
    if (!AwaitCommandServed()) return;
    DReadThread* builder = ReadThread.get();
    builder->CommandPath = Path;
    builder->CommandFiles.Clear();
    for (const QString& name : Files) builder->CommandFiles.Add(name);
    builder->Command = Command;
    if (wproc2_ != 1 && wproc2_ != PolledMode) return;
    AwaitCommandServed();
}

bool Tmainf_f1::AwaitCommandServed() {
    DReadThread* builder = ReadThread.get();
    const uint64_t generation = builderGeneration_;
    auto serving = [&] {
        const TThreadCommand c = builder->Command;
        return c != TThreadCommand::tcNone && c != TThreadCommand::tcDone;
    };
    while (IsCurrentBuilder(generation) && serving()) {
        if (wproc2_ != PolledMode) ProcessMessages();
        if (wproc2_ == PolledMode || wproc1_ == PolledMode) PollBuilder();
        AwaitBuilder(wproc2_ != PolledMode);
    }
    return IsCurrentBuilder(generation);
}

// Sleeps until an event or a message of the builder arrives; the tick covers what the builder
// changes without a message (the end of a command, the data turn).
void Tmainf_f1::AwaitBuilder(bool handleEvents) {
    if (!handleEvents) {
        std::this_thread::sleep_for(PollTick);
        return;
    }
    QTimer tick;
    tick.setSingleShot(true);
    tick.start(WaitTick);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void Tmainf_f1::PollBuilder() {
    ServeSentMessages();
    HandleThreadStatus();
}

void Tmainf_f1::WMThreadStatus(intptr_t wParam) {
    ++builderServing_;
    HandleThreadStatus(wParam);
    --builderServing_;
    if (builderServing_ == 0 && std::exchange(redrawAfterServing_, false)) dg1->Invalidate();
}

void Tmainf_f1::HandleThreadStatus(intptr_t wParam) {
    if (FolderLoaded == 0 || !ReadThread || Destroying == 1 || Closing == 1) return;
    DReadThread* builder = ReadThread.get();
    const uint64_t generation = builderGeneration_;
    const TThreadStatus code = builder->TakeReport(wParam);
    switch (code) {
    case TThreadStatus::tsNone:
    case TThreadStatus::tsHandled:
    case TThreadStatus::tsStop: return;
    case TThreadStatus::tsReady: {
        if (builder->Command == TThreadCommand::tcRereadFile) FitWindowToGrid();
        // The fitting repaints the grid, whose waits may have stopped this builder.
        if (generation != builderGeneration_) return;
        builder->ReportHandled(code);
        CloseProgressWindow();
        CarryOverComments();
        Refreshing = 0;
        Rebuilding = 0;
        QString dir = FolderPath;
        AddOrStripBackslash(dir, StripMode);
        FolderMonitor->SetDirectory(dir);
        MonitorPaused::Want(true);
        UpdateMenuStates();
        ReportBuilderError(*builder);
        return;
    }
    case TThreadStatus::tsTotalCount: ShowTotalCount(); break;
    case TThreadStatus::tsOpenProgress: OpenProgressWindow(); break;
    case TThreadStatus::tsProgressThumb: DrawProgress(); break;
    case TThreadStatus::tsCloseProgress: CloseProgressWindow(); break;
    case TThreadStatus::tsShownCount: UpdateShownCount(); break;
    case TThreadStatus::tsCellSize:
        LayoutGrid(ThumbWidth, ThumbHeight);
        ReshowGrid(0);
        break;
    default: break;  // codes this window does not know are only marked handled
    }
    // A handler above may have stopped this builder (a nested command); the old one is gone then.
    if (generation == builderGeneration_) builder->ReportHandled(code);
}

void Tmainf_f1::WMThumbReady(intptr_t wParam) {
    if (Destroying == 1 || Closing == 1 || FolderLoaded == 0) return;
    ++builderServing_;
    showAnnounced_->Request();
    const int32_t cols = std::max<int32_t>(dg1->ColCount(), 1);
    const auto index = int32_t(wParam);
    const GridViewport view{dg1->LeftCol(), dg1->TopRow(), dg1->VisibleColCount(), dg1->VisibleRowCount()};
    // Once every cell in view shows its entry, one past them changes nothing there but its own cell.
    if (IsPastLastVisibleCell(view, index % cols, index / cols) && std::exchange(cellAwaitsEntry_, false))
        dg1->Invalidate();
    else if (index >= 0)
        dg1->InvalidateCell(index % cols, index / cols);  // the entry shows as it comes
    --builderServing_;
    if (builderServing_ == 0 && std::exchange(redrawAfterServing_, false)) dg1->Invalidate();
}

void Tmainf_f1::WMRefreshFolder() { ReloadFolder(1); }

void Tmainf_f1::DrawProgress() {
    if (ProgressOpen != 1 || !ProgressWindow || !ReadThread) return;
    // Read together: the paced call runs while the builder goes on.
    Bitmap thumbnail;
    QString file;
    ReadThread->LastBuilt(thumbnail, file);
    ProgressWindow->DrawThumbnail(thumbnail.Image());
    ProgressWindow->pl_fn->setText(file);
    ProgressWindow->pl_fn->update();
}

void Tmainf_f1::UpdateShownCount() { ShowShownCount(); }

void Tmainf_f1::ShowShownCount() {
    if (FolderLoaded == 0 || !ReadThread) return;
    const int32_t shown = ReadThread->ShownCount();
    SetStatusPanelText(0, ShownCountFormat.arg(FolderPath).arg(shown));
    const int32_t rows = RowsFor(shown, VisibleCols);
    if (dg1->RowCount() != rows) dg1->SetRowCount(rows);
}

void Tmainf_f1::ShowTotalCount() {
    if (FolderLoaded == 0 || !ReadThread) return;
    showAnnounced_->Cancel();  // the count of the last announcements is not shown over the total
    QString text = TotalCountFormat.arg(FolderPath).arg(ReadThread->ShownCount());
    if (const int32_t skipped = ReadThread->SkippedNameCount(); skipped > 0) text += SkippedNamesFormat.arg(skipped);
    if (const int32_t full = ReadThread->DataFileFullCount(); full > 0) text += DataFileFullFormat.arg(full);
    SetStatusPanelText(0, text);
    UpdateMenuStates();
    FormResize();
}

void Tmainf_f1::ClearStatusText() { SetStatusPanelText(0, QString()); }

void Tmainf_f1::OpenProgressWindow() {
    // Each walk gets a window of its own; one left from an earlier walk goes first.
    CloseProgressWindow();
    ProgressWindow = new Tpreviewf_f1(this);
    ProgressOpen = 1;
    ProgressWindow->setFixedSize(ThumbWidth, ThumbHeight + ProgressWindow->pl_fn->height());
    // (0, 0) is the place of settings that hold none: beside the main window it covers none of it.
    if (prv_left == 0 && prv_top == 0) ProgressWindow->PlaceBeside(*this);
    else ProgressWindow->move(prv_left, prv_top);
    ProgressWindow->show();
}

// The window's place is kept for the next build, however the build ended.
void Tmainf_f1::CloseProgressWindow() {
    if (ProgressOpen != 1) return;
    prv_top = ProgressWindow->y();
    prv_left = ProgressWindow->x();
    ProgressWindow->hide();
    delete std::exchange(ProgressWindow, nullptr);
    ProgressOpen = 0;
}

void Tmainf_f1::HideProgressWindow() {
    if (FolderLoaded == 1 && ProgressOpen == 1) ProgressWindow->hide();
}

void Tmainf_f1::SaveProgressPosition() { CloseProgressWindow(); }

// The run's failure goes to the status bar and into an error box once; while the window is being
// destroyed nobody may answer a box, so it goes to the error output instead.
void Tmainf_f1::ReportBuilderError(DReadThread& builder) {
    const std::exception_ptr error = builder.RunError();
    if (!error || error == reportedError_) return;
    reportedError_ = error;
    const QString message = TApplication::ExceptionMessage(error);
    SetStatusPanelText(0, message);
    if (Destroying == 1)
        std::fprintf(stderr, "%s\n", qPrintable(message));
    else
        TApplication::ShowException(error);
}

void Tmainf_f1::DirMonitorChange(QObject*) {
    if (FolderChangeRefresh == 1) ReloadFolder(1);
}
