// The builder's reports to its window and the turn-taking on the data stream.
#include "thumbs/CacheIndex.h"
#include "thumbs/CompressedThumb.h"
#include "thumbs/rdthrds.h"

#include <chrono>
#include <thread>

namespace {

constexpr auto ReportPoll = std::chrono::milliseconds(1);
constexpr auto DataTurnRetry = std::chrono::milliseconds(10);

bool IsReport(TThreadStatus code) { return uint8_t(code) >= uint8_t(TThreadStatus::tsReady); }

}  // namespace

void DReadThread::PostStatus(TThreadStatus code) {
    if (Terminated()) return;
    StatusCode = code;
    const auto wParam = intptr_t(code);
    if (code == TThreadStatus::tsReady) {
        PostMessage(window_, WM_THREADSTATUS, wParam, 0);
        return;
    }
    switch (settings_.val_wproc1) {
    case 0:
    case 1:
    case 4: SendMessage(window_, WM_THREADSTATUS, wParam, 0); break;
    // In the polled mode the message still goes out, so that a window that is not polling at the
    // moment cannot leave the builder waiting for ever.
    case 2:
    case 3:
    case 5: PostMessage(window_, WM_THREADSTATUS, wParam, 0); break;
    default: break;
    }
    if (!ReportsWait()) return;
    while (!Terminated()) {
        const TThreadStatus now = StatusCode;
        if (now == TThreadStatus::tsHandled || now == TThreadStatus::tsStop) break;
        std::this_thread::sleep_for(ReportPoll);
    }
}

void DReadThread::AnnounceBuilt(int32_t displayIndex, bool walk) {
    switch (settings_.val_wproc2) {
    case 3: SendMessage(window_, WM_THUMBREADY, displayIndex, 0); break;
    case 4: PostMessage(window_, WM_THUMBREADY, displayIndex, 0); break;
    case 5:
        if (OnDrawProgress) Synchronize(OnDrawProgress);
        if (walk && OnUpdateShownCount) Synchronize(OnUpdateShownCount);
        if (OnRepaintGrid) OnRepaintGrid();
        break;
    default:
        PostStatus(TThreadStatus::tsProgressThumb);
        if (walk) PostStatus(TThreadStatus::tsShownCount);
        break;
    }
}

TThreadStatus DReadThread::TakeReport(intptr_t wParam) {
    const auto carried = TThreadStatus(uint8_t(wParam));
    if (carried == TThreadStatus::tsReady) return carried;
    if (!ReportsWait()) return IsReport(carried) ? carried : TThreadStatus::tsNone;
    const TThreadStatus now = StatusCode;
    return IsReport(now) ? now : TThreadStatus::tsNone;
}

void DReadThread::ReportHandled(TThreadStatus code) {
    TThreadStatus expected = code;
    StatusCode.compare_exchange_strong(expected, TThreadStatus::tsHandled);
}

void DReadThread::ReleaseReports() { StatusCode = TThreadStatus::tsStop; }

bool DReadThread::TryTakeDataTurn(std::atomic<uint8_t>& flag) {
    bool expected = false;
    if (!dataTurn_.compare_exchange_strong(expected, true)) return false;
    flag = 1;
    return true;
}

// Woken when the window gives the turn back; the retry interval only bounds how late a stop is seen.
// While the builder waits the window takes no new turn, so reads without a pause cannot starve it.
bool DReadThread::TakeDataTurn(bool untilStop) {
    std::unique_lock lock(dataTurnMutex_);
    builderWaiting_ = true;
    while (!TryTakeDataTurn(WritingData)) {
        if (untilStop && Terminated()) break;
        dataTurnGiven_.wait_for(lock, DataTurnRetry);
    }
    builderWaiting_ = false;
    return WritingData == 1;
}

void DReadThread::GiveDataTurn(std::atomic<uint8_t>& flag) {
    flag = 0;
    {
        std::lock_guard lock(dataTurnMutex_);
        dataTurn_ = false;
    }
    dataTurnGiven_.notify_all();
}

// A thumbnail that does not read marks its entries for rebuilding by the next refresh.
bool DReadThread::TryReadThumbnail(int32_t offset, int32_t compression, std::vector<uint8_t>& bmpImage) {
    try {
        return ReadThumbnailInTurn(offset, compression, bmpImage);
    } catch (const EReadError&) {
        MarkForRebuildAt(offset);
        throw;
    }
}

bool DReadThread::ReadThumbnailInTurn(int32_t offset, int32_t compression, std::vector<uint8_t>& bmpImage) {
    if (builderWaiting_ || !TryTakeDataTurn(windowReading_)) return false;
    struct Turn {
        DReadThread* self;
        ~Turn() { self->GiveDataTurn(self->windowReading_); }
    } turn{this};
    if (!dataStream_ || offset < 0) throw EReadError();
    const int64_t pos = dataStream_->Position();
    dataStream_->SetPosition(offset);
    try {
        if (compression == 0) {
            uint8_t head[BmpFileHeaderBytes];
            dataStream_->ReadBuffer(head, sizeof head);
            const uint32_t size = uint32_t(head[2]) | uint32_t(head[3]) << 8 | uint32_t(head[4]) << 16 | uint32_t(head[5]) << 24;
            if (head[0] != 'B' || head[1] != 'M' || size < uint32_t(MinBmpImageBytes) || size > uint64_t(MaxThumbImageBytes))
                throw EReadError();
            bmpImage.assign(head, head + sizeof head);
            bmpImage.resize(size);
            dataStream_->ReadBuffer(bmpImage.data() + BmpFileHeaderBytes, int64_t(size) - BmpFileHeaderBytes);
        } else {
            bmpImage = DecompressBitmap(*dataStream_);
        }
        CheckThumbImage(bmpImage, settings_.ThumbWidth, settings_.ThumbHeight);
    } catch (...) {
        dataStream_->SetPosition(pos);
        throw;
    }
    dataStream_->SetPosition(pos);
    return true;
}
