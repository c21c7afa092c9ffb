/*
 * Runs a folder's thumbnail cache on its own thread: it adopts or creates the cache, serves
 * commands at lowest priority until stopped, then saves or deletes the cache. entryList_ holds the
 * cache entries with their CFinfo objects, displayList_ the filtered and sorted names; the two are
 * linked by name alone, so a display index d becomes an entry index e through a lookup. The
 * accessors take listLock_ for both lists, while lastLock_ covers the last thumbnail and the kept
 * errors. Status goes out through PostStatus, and work comes in through the Command slot.
 */
#include "thumbs/rdthrds.h"

#include "baselib/Utils1.h"
#include "platform/files/FolderWalk.h"
#include "settings/FileSort.h"


#include <chrono>

namespace {
constexpr auto IdlePoll = std::chrono::milliseconds(20);  // how soon a command is noticed

// A failed lookup's -1 also counts as out of range, so it passes through chained accessors: an
// unknown d gives entry index -1, then a null info, then thumbnail offset -1.
bool InRange(int32_t i, int count) { return i >= 0 && i < count; }
}  // namespace

DReadThread::DReadThread(const QString& folder, WindowHandle window, BuilderSettings settings)
    : settings_(std::move(settings)), window_(window) {
    folderPath_ = folder;
    AddOrStripBackslash(folderPath_, 1);
    QString local = folder;
    AddOrStripBackslash(local, 2);
    localCacheDir_ = local + settings_.ExeBaseName;
    SetOnTerminate([this] {
        if (DeleteAtEnd == 1) DeleteCache();
    });
}

DReadThread::~DReadThread() { Stop(); }

// The stop request comes before the wait, since IdleLoop runs until it sees one. The destructor
// relies on the wait: Execute uses the members up to its last step.
void DReadThread::Stop() {
    Terminate();
    ReleaseReports();
    WaitFor();
}

// --- Accessors ---

int32_t DReadThread::ShownCount() {
    // The count is one lower while ScanComplete is 0: five listed names count as 4 during a
    // re-read and as 5 after it.
    std::lock_guard lock(listLock_);
    return displayList_.Count() - (ScanComplete == 0 ? 1 : 0);
}

QString DReadThread::NameAt(int32_t d) {
    std::lock_guard lock(listLock_);
    return InRange(d, displayList_.Count()) ? displayList_.Strings(d) : QString();
}

// Takes listLock_ and then calls two methods that take it again, so the mutex must stay recursive.
CFinfo* DReadThread::InfoAt(int32_t d) {
    std::lock_guard lock(listLock_);
    return EntryInfoAt(EntryIndexOf(d));
}

int32_t DReadThread::ThumbOffsetAt(int32_t d) {
    std::lock_guard lock(listLock_);
    const CFinfo* info = InfoAt(d);
    return info ? info->GetThumbOffset() : -1;
}

int32_t DReadThread::IndexOfName(const QString& name) {
    std::lock_guard lock(listLock_);
    return displayList_.IndexOf(name);
}

int32_t DReadThread::EntryIndexOf(int32_t d) {
    std::lock_guard lock(listLock_);
    return InRange(d, displayList_.Count()) ? entryList_.IndexOf(displayList_.Strings(d)) : -1;
}

int32_t DReadThread::DisplayIndexOf(int32_t e) {
    std::lock_guard lock(listLock_);
    return InRange(e, entryList_.Count()) ? displayList_.IndexOf(entryList_.Strings(e)) : -1;
}

// A name stands once in the list. The file renamed never replaces one, so an entry already under
// the new name is of a file gone meanwhile: it makes room.
void DReadThread::RenameAt(int32_t d, const QString& newName) {
    std::lock_guard lock(listLock_);
    // Covers both a d outside the display list and a shown name that has no entry.
    if (EntryIndexOf(d) < 0) return;
    const QString oldName = displayList_.Strings(d);
    if (oldName == newName) return;
    if (const int32_t stale = entryList_.IndexOf(newName); stale >= 0) {
        if (const int32_t shown = displayList_.IndexOf(newName); shown >= 0) displayList_.Delete(shown);
        entryList_.Delete(stale);
    }
    // Both positions are looked up again because the deletions may have shifted them: with a, b, c
    // shown, renaming c to a removes a, and c moves from 2 to 1, so d no longer points at it.
    displayList_.SetString(displayList_.IndexOf(oldName), newName);
    entryList_.SetString(entryList_.IndexOf(oldName), newName);
}

void DReadThread::DeleteAt(int32_t d) {
    std::lock_guard lock(listLock_);
    // Looked up before either deletion, as the way from d to e goes through the name still
    // standing at d.
    const int32_t e = EntryIndexOf(d);
    if (e < 0) return;
    displayList_.Delete(d);
    entryList_.Delete(e);
}

QString DReadThread::IndexFile() {
    std::lock_guard lock(listLock_);
    return indexFile_;
}

QString DReadThread::DataFile() {
    std::lock_guard lock(listLock_);
    return dataFile_;
}

QString DReadThread::GetCacheDir() {
    std::lock_guard lock(listLock_);
    return cacheDir_;
}

int32_t DReadThread::EntryCount() {
    std::lock_guard lock(listLock_);
    return entryList_.Count();
}

QString DReadThread::EntryNameAt(int32_t e) {
    std::lock_guard lock(listLock_);
    return InRange(e, entryList_.Count()) ? entryList_.Strings(e) : QString();
}

CFinfo* DReadThread::EntryInfoAt(int32_t e) {
    std::lock_guard lock(listLock_);
    return InRange(e, entryList_.Count()) ? static_cast<CFinfo*>(entryList_.Objects(e)) : nullptr;
}

// With flag_ogph at 0 each entry is shown; otherwise only those whose info has a thumbnail offset
// of 0 or more.
void DReadThread::FillDisplayList() {
    std::lock_guard lock(listLock_);
    displayList_.Clear();
    for (int i = 0; i < entryList_.Count(); ++i) {
        const auto* info = static_cast<const CFinfo*>(entryList_.Objects(i));
        if (settings_.flag_ogph == 0 || (info && info->GetThumbOffset() >= 0)) displayList_.Add(entryList_.Strings(i));
    }
}

void DReadThread::RebuildDisplayList() {
    std::lock_guard lock(listLock_);
    // Only a call on the UI thread refreshes the filter and sort settings; the builder thread
    // sorts with the values last copied.
    if (IsUiThread()) {
        const BuilderSettings now = BuilderSettings::FromProgram();
        settings_.flag_ogph = now.flag_ogph;
        settings_.val_stype = now.val_stype;
        settings_.val_shl = now.val_shl;
    }
    FillDisplayList();
    SortBySetting(displayList_, settings_.val_stype, settings_.val_shl);
}

void DReadThread::ClearLists() {
    std::lock_guard lock(listLock_);
    displayList_.Clear();
    entryList_.Clear();
}

QString DReadThread::CurrentFile() {
    std::lock_guard lock(lastLock_);
    return currentFile_;
}

void DReadThread::LastBuilt(Bitmap& thumbnail, QString& file) {
    std::lock_guard lock(lastLock_);
    thumbnail = lastThumbnail_;
    file = currentFile_;
}

std::exception_ptr DReadThread::RunError() const {
    std::lock_guard lock(lastLock_);
    return runError_;
}

// --- The run ---

void DReadThread::Execute() {
    try {
        InitialPhase();
    } catch (...) {
        {
            std::lock_guard lock(lastLock_);
            runError_ = std::current_exception();
        }
        // The window still waits for the lists: let it know the run has ended.
        CloseDataStream();
        // Only a cache created by this run is removed; an adopted one stays on disk.
        if (createdCache_) DeleteCache();
        ClearLists();
        ScanComplete = 1;
        PostStatus(TThreadStatus::tsReady);
    }
    IdleLoop();
    EndHandling();
}

void DReadThread::InitialPhase() {
    Ready = 0;
    InCentralStore = 0;
    ClearLists();
    MakeWorkNames();
    ReadVolumeSerial();
    const bool found = FindCache();
    ReadOtherSizes();
    if (found)
        AdoptCache();
    else
        CreateCache();
    TakeLongComments();
    EndOfInitialPhase();
}

// The list is complete and ScanComplete set before the posts, so a receiver that asks ShownCount
// gets the full count.
void DReadThread::EndOfInitialPhase() {
    RebuildDisplayList();
    ScanComplete = 1;
    Ready = 1;
    PostStatus(TThreadStatus::tsTotalCount);
    PostStatus(TThreadStatus::tsReady);
}

void DReadThread::IdleLoop() {
    SetPriority(TThreadPriority::tpLowest);
    while (!Terminated()) {
        ServeCommand();
        if (!CheckPause() || !Rest(IdlePoll)) break;
    }
}

void DReadThread::EndHandling() {
    SetPriority(TThreadPriority::tpHighest);
    try {
        if (Ready == 1) {
            CloseDataStream();
            SaveOrDeleteCache();
        }
    } catch (...) {
        {
            std::lock_guard lock(lastLock_);
            // The first error wins: a failed save does not hide the failure that ended the initial
            // phase.
            if (!runError_) runError_ = std::current_exception();
        }
        if (createdCache_) DeleteCache();  // a new cache that could not be saved leaves nothing behind
    }
    CloseDataStream();
    if (DeleteAtEnd == 1) DeleteCache();
    RemoveWorkFiles();
}

// The path or file list must be in place before Command is set. Command keeps its code until the
// work is finished, so tcDone means the result can be read.
void DReadThread::ServeCommand() {
    const TThreadCommand c = Command;
    if (c == TThreadCommand::tcNone || c == TThreadCommand::tcDone) return;
    if (c == TThreadCommand::tcRereadFile)
        RereadOne(CommandPath);
    else if (c == TThreadCommand::tcRereadList)
        RereadList(CommandFiles);
    else if (c == TThreadCommand::tcSaveIndex)
        SaveIndexNow();
    Command = TThreadCommand::tcDone;
}

// An empty list writes nothing and counts as success. saveError_ is replaced on each call, so an
// earlier failure is cleared by a later good save.
void DReadThread::SaveIndexNow() {
    std::exception_ptr error;
    try {
        if (EntryCount() > 0) {
            SaveCacheIndex();
            createdCache_ = false;  // a later failure to save must not delete what was written
        }
    } catch (...) {
        error = std::current_exception();
    }
    std::lock_guard lock(lastLock_);
    saveError_ = error;
}

std::exception_ptr DReadThread::SaveError() const {
    std::lock_guard lock(lastLock_);
    return saveError_;
}

void DReadThread::RereadOne(const QString& path) { RereadNames({path}); }

void DReadThread::RereadList(const StringList& names) {
    QStringList list;
    for (int i = 0; i < names.Count(); ++i) list << names.Strings(i);
    if (!list.isEmpty()) RereadNames(list);
}

// Each name in its own guard, so that one failing file does not stop the others.
void DReadThread::RereadNames(const QStringList& names) {
    // ScanComplete stays 0 until the display list is rebuilt, since re-read files may change what
    // the filter lets through.
    ScanComplete = 0;
    if (ShowProgress == 1) PostStatus(TThreadStatus::tsOpenProgress);
    for (qsizetype i = 0; i < names.size(); ++i) {
        try {
            RereadFile(names[i]);
        } catch (const std::exception&) {
        }
        if (i + 1 < names.size()) CheckPause();
    }
    PostStatus(TThreadStatus::tsCloseProgress);
    RebuildDisplayList();
    ScanComplete = 1;
}
