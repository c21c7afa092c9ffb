// The builder's folder walks and the building of one thumbnail.
#include "platform/files/FolderWalk.h"
#include "thumbs/CompressedThumb.h"
#include "thumbs/ThumbPipeline.h"
#include "thumbs/rdthrds.h"

#include <QFileInfo>
#include <QSet>
#include <limits>

namespace {

constexpr int32_t NoThumb = -1;
constexpr int32_t DataFileFull = -2;  // returned by the append only, never stored
// Thumbnail offsets are stored in 32 bits: the data file never grows past what they reach.
constexpr int64_t MaxDataFileBytes = std::numeric_limits<int32_t>::max();
// Thumbnails that would not fit the data file plain are stored at the fastest compression level.
constexpr int32_t FullFileCompression = 1;

// Files of these kinds belong to the program and are never catalogued.
bool IsSkippedName(const QString& name) {
    // The text from the last dot on decides: "a.lf1" is left out, while "a.lf1.jpg" and a name
    // without a dot stay.
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0) return false;
    const QString ext = name.mid(dot);
    return ext == ".lf1" || ext == ".sf1" || ext == ".qf1";
}

// Describes a file that has no thumbnail yet. RescanFolder also hands such a record to SameFile,
// to test whether a listed file still matches its entry.
FileInfoRecord NewEntryRecord(const FileFacts& facts) {
    FileInfoRecord r;
    r.ThumbOffset = NoThumb;
    r.FileTime = facts.Time;
    r.FileSize = facts.Size;
    r.FileAttr = facts.Attr;
    r.CommentColor = FileInfoRecord::NewCommentColor;
    return r;
}

// An entry marked for rebuilding is the same file: its rebuilt entry keeps the comment fields.
void KeepCommentOfMarked(const StringList& entries, const QString& name, FileInfoRecord& record) {
    // Must run before the new entry of the same name is added, while the name still leads to the
    // old one. A missing entry, one without info or one not marked leaves the record as it is.
    const int c = entries.IndexOf(name);
    const auto* old = c >= 0 ? static_cast<const CFinfo*>(entries.Objects(c)) : nullptr;
    if (old && old->Info.MarkedForRebuild()) record.CopyCommentFrom(old->Info);
}

// The builder's stop and pause reach the pipeline's decodes.
ThumbPipeline::Owner PipelineOwner(TThread& thread) {
    // The functions hold a reference to the thread, so the pipeline that gets them must not
    // outlive it; here it is a local of the thread's own methods.
    return {[&thread] { return thread.Terminated(); }, [&thread] { return thread.Suspended(); },
            [&thread](std::function<void()> wake) { thread.SetOnWake(std::move(wake)); }};
}

// The size a file's facts keep in 32 bits, as the pipeline's measure of its work.
int64_t SizeOf(const FolderEntry& f) { return int64_t(uint32_t(f.Facts.Size)); }

std::vector<FolderEntry> ListedFiles(const QString& folder, std::atomic<int32_t>& skippedNames) {
    int skipped = 0;
    // The count comes from the listing alone; the program's own files, removed below, are not
    // added to it.
    std::vector<FolderEntry> files = ListFolderFiles(folder, &skipped);
    skippedNames = skipped;
    std::erase_if(files, [](const FolderEntry& e) { return IsSkippedName(e.Name); });
    return files;
}

}  // namespace

QString DReadThread::FolderWithSlash() const { return folderPath_.endsWith('/') ? folderPath_ : folderPath_ + '/'; }

// A walk whose plain thumbnails would take the data file past its limit stores them all compressed.
ThumbJob DReadThread::Job(size_t files) {
    ThumbJob job{settings_.ThumbWidth, settings_.ThumbHeight, settings_.val_nitviw, settings_.val_cgrp};
    if (ThumbCompressionFor(job.val_cgrp) != 0) return job;
    // A blank thumbnail stored plain gives the size per file. At 20,000 bytes each, 100,000 files
    // on top of 200,000,000 bytes in the data file make 2,200,000,000, above the limit of
    // 2,147,483,647, so the walk compresses.
    const int64_t plainBytes = int64_t(StoredThumb(BlankThumb(job), 0).size());
    if (QFileInfo(DataFile()).size() + int64_t(files) * plainBytes > MaxDataFileBytes) job.val_cgrp = FullFileCompression;
    return job;
}

// An exception from the walk is passed on once the progress is closed. The caller's steps behind
// this call are then skipped, so ScanComplete stays 0.
void DReadThread::EndWalkAlways(const std::function<void()>& walk) {
    try {
        walk();
    } catch (...) {
        PostStatus(TThreadStatus::tsCloseProgress);
        throw;
    }
    PostStatus(TThreadStatus::tsCloseProgress);
}

bool DReadThread::StopRequested() {
    // A false CheckPause ends the walk just as termination does. The walks ask after a file is
    // finished, so a stop here leaves no half-filled entry.
    if (Terminated() || !CheckPause()) {
        Interrupted = 1;
        return true;
    }
    return false;
}

void DReadThread::SetLast(const Bitmap& thumb, const QString& file) {
    // Picture and path change under one lock, so a reader that takes it gets a matching pair.
    std::lock_guard lock(lastLock_);
    lastThumbnail_ = thumb;
    currentFile_ = file;
}

void DReadThread::RecordBuilt(FileInfoRecord& record, const BuiltThumb& built, const ThumbJob& job) {
    // A file that did not load leaves the record untouched. One that loaded without giving a
    // thumbnail gets its image facts and compression 0; a built one is also appended to the data
    // file.
    if (!built.Loaded) return;
    record.Planes = built.Planes;
    record.BitsPerPixel = built.BitsPerPixel;
    record.ImageWidth = built.ImageWidth;
    record.ImageHeight = built.ImageHeight;
    record.Compression = 0;
    if (!built.Built) return;
    record.Compression = ThumbCompressionFor(job.val_cgrp);
    record.ThumbOffset = AppendThumbnail(built.Stored);
    // Counts thumbnails refused for the size limit. A failed write gives NoThumb instead: marked
    // for rebuilding as well, but not counted.
    if (record.ThumbOffset == DataFileFull) ++dataFileFull_;
    if (record.ThumbOffset < 0) record.MarkForRebuild();  // tried again by the next refresh
}

// Catalogues the folder from nothing: the lists are emptied and a thumbnail is attempted for each
// listed file until a stop. RescanFolder is the variant that keeps unchanged entries.
void DReadThread::ScanFolder() {
    ClearLists();
    Interrupted = 0;
    dataFileFull_ = 0;
    ScanComplete = 0;
    if (ShowProgress == 1) PostStatus(TThreadStatus::tsOpenProgress);
    const QString dir = FolderWithSlash();
    const std::vector<FolderEntry> files = ListedFiles(folderPath_, skippedNames_);
    std::vector<QString> paths;
    std::vector<int64_t> sizes;
    for (const FolderEntry& f : files) {
        paths.push_back(dir + f.Name);
        sizes.push_back(SizeOf(f));
    }
    EndWalkAlways([&] {
        const ThumbJob job = Job(paths.size());
        ThumbPipeline pipeline(paths, sizes, job, ThumbPipeline::DefaultWorkers(), PipelineOwner(*this));
        for (size_t k = 0; k < files.size(); ++k) {
            // Results are taken in the order of the paths, so the k-th one belongs to files[k]. An
            // empty result ends the walk before the name is added.
            const std::optional<BuiltThumb> built = pipeline.TakeNext();
            if (!built) {
                Interrupted = 1;
                break;
            }
            {
                std::lock_guard lock(listLock_);
                // StoreNewInfo below fills the last entry, so the name has to be in the list
                // first. The lock is released before the thumbnail is written to disk.
                entryList_.Add(files[k].Name);
            }
            FileInfoRecord record = NewEntryRecord(files[k].Facts);
            TakeOtherSizesComment(files[k].Name, record, true);
            RecordBuilt(record, *built, job);
            // With flag_ogph at 0 files without a thumbnail are displayed too; otherwise a stored
            // thumbnail is required.
            const bool shown = record.ThumbOffset >= 0 || settings_.flag_ogph == 0;
            StoreNewInfo(record);
            SetLast(built->Thumb, paths[k]);
            int32_t d = -1;
            if (shown) {
                std::lock_guard lock(listLock_);
                d = displayList_.Add(files[k].Name);
            }
            AnnounceBuilt(d, true);
            if (StopRequested()) break;
        }
    });
    // A stopped walk gets here too, so ScanComplete 1 does not mean that the whole folder was
    // visited; Interrupted tells the two apart.
    RebuildDisplayList();
    ScanComplete = 1;
}

void DReadThread::RescanFolder() {
    {
        std::lock_guard lock(listLock_);
        displayList_.Clear();
    }
    Interrupted = 0;
    dataFileFull_ = 0;
    ScanComplete = 0;
    if (ShowProgress == 1) PostStatus(TThreadStatus::tsOpenProgress);
    const QString dir = FolderWithSlash();
    const std::vector<FolderEntry> files = ListedFiles(folderPath_, skippedNames_);

    // An unchanged file keeps its entry; only the others are opened, in walk order.
    std::vector<bool> keep(files.size());
    std::vector<QString> toBuild;
    std::vector<int64_t> sizes;
    {
        std::lock_guard lock(listLock_);
        for (size_t k = 0; k < files.size(); ++k) {
            // The choice is made for the whole folder first, because the pipeline takes its
            // complete list of files when it is constructed.
            const int c = entryList_.IndexOf(files[k].Name);
            const auto* info = c >= 0 ? static_cast<const CFinfo*>(entryList_.Objects(c)) : nullptr;
            keep[k] = info && info->SameFile(NewEntryRecord(files[k].Facts));
            if (keep[k]) continue;
            toBuild.push_back(dir + files[k].Name);
            sizes.push_back(SizeOf(files[k]));
        }
    }
    // Position of the last visited file. Entries 0 to i are in walk order; what lies behind is not
    // yet visited or is out of date.
    int32_t i = -1;
    EndWalkAlways([&] {
        const ThumbJob job = Job(toBuild.size());
        ThumbPipeline pipeline(toBuild, sizes, job, ThumbPipeline::DefaultWorkers(), PipelineOwner(*this));
        for (size_t k = 0; k < files.size(); ++k) {
            const QString& name = files[k].Name;
            ++i;
            if (keep[k]) {
                std::lock_guard lock(listLock_);
                // Looked up again because the exchanges of earlier steps may have moved the entry
                // since the first pass.
                const int c = entryList_.IndexOf(name);
                const auto* info = static_cast<const CFinfo*>(entryList_.Objects(c));
                if (info->GetThumbOffset() >= 0 || settings_.flag_ogph == 0) displayList_.Add(name);
                // Puts the entry at its walk position: with entries a, c, b and files a, b, c,
                // step 1 finds b at 2 and swaps it with c.
                if (c != i) entryList_.Exchange(c, i);
            } else {
                const std::optional<BuiltThumb> built = pipeline.TakeNext();
                if (!built) {  // stopped before this file: it stays unvisited
                    --i;
                    Interrupted = 1;
                    break;
                }
                FileInfoRecord record = NewEntryRecord(files[k].Facts);
                bool fresh;
                {
                    std::lock_guard lock(listLock_);
                    // Asked before the name is added, since afterwards it would be found in any
                    // case.
                    fresh = entryList_.IndexOf(name) < 0;
                    KeepCommentOfMarked(entryList_, name, record);
                    entryList_.Add(name);
                }
                if (fresh) TakeOtherSizesComment(name, record, true);
                RecordBuilt(record, *built, job);
                if (record.ThumbOffset >= 0 || settings_.flag_ogph == 0) {
                    std::lock_guard lock(listLock_);
                    displayList_.Add(name);
                }
                // Writes to the last entry, so it must come before the exchange below moves the
                // new entry away from the end.
                StoreNewInfo(record);
                {
                    std::lock_guard lock(listLock_);
                    // With entries a, b, c and b changed, the new b is added at 3 and swapped with
                    // the old one at 1, giving a, new b, c, old b. The old b is then behind the
                    // walk and is removed at the end.
                    const int p = entryList_.Count() - 1;
                    if (p != i) entryList_.Exchange(p, i);
                }
                SetLast(built->Thumb, dir + name);
                AnnounceBuilt(DisplayIndexOf(i), true);
            }
            if (StopRequested()) break;
        }
    });
    {
        // Entries behind the walk position are gone files and old entries of changed files; after an
        // interrupted walk only the old entries of visited names go, the unvisited keep their comments.
        std::lock_guard lock(listLock_);
        QSet<QString> visited;
        for (int e = 0; e <= i && e < entryList_.Count(); ++e) visited.insert(entryList_.Strings(e));
        // Runs from the end so that a deletion does not shift the entries still to be checked. If
        // a, new b, c, old b was stopped at i = 1, old b goes and c stays.
        for (int e = entryList_.Count() - 1; e > i; --e)
            if (Interrupted == 0 || visited.contains(entryList_.Strings(e))) entryList_.Delete(e);
    }
    RebuildDisplayList();
    ScanComplete = 1;
}

void DReadThread::RereadFile(const QString& path) {
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    const std::optional<FolderEntry> entry = FindFolderFile(folderPath_, name);
    if (!entry || IsSkippedName(entry->Name)) return;
    const QString dir = FolderWithSlash();
    const QString file = dir + entry->Name;
    int32_t e;
    FileInfoRecord record;
    {
        std::lock_guard lock(listLock_);
        // A known file starts from a copy of its present info, a new one from an empty record that
        // is entered in the list at once.
        e = entryList_.IndexOf(entry->Name);
        if (e >= 0) {
            record = static_cast<const CFinfo*>(entryList_.Objects(e))->Info;
        } else {
            record = NewEntryRecord(entry->Facts);
            auto* info = new CFinfo;
            info->SetInfo(record);
            e = entryList_.Add(entry->Name, info);
        }
    }
    // Built on this thread, within the same memory limits and reached by a stop as a walk's files.
    const ThumbJob job = Job(1);
    ThumbPipeline pipeline({file}, job, 0, PipelineOwner(*this));
    const std::optional<BuiltThumb> taken = pipeline.TakeNext();
    // Without a new thumbnail the entry's info is not replaced, so an old thumbnail stays in use.
    if (!taken || !taken->Built) return;
    const BuiltThumb& built = *taken;
    record.ThumbOffset = NoThumb;
    // The present time, size and attributes go in with the new thumbnail, so that a later rescan
    // compares against the file as it was read here.
    record.FileTime = entry->Facts.Time;
    record.FileSize = entry->Facts.Size;
    record.FileAttr = entry->Facts.Attr;
    SetLast(built.Thumb, file);
    AnnounceBuilt(DisplayIndexOf(e), false);
    RecordBuilt(record, built, job);
    // The window may have changed the lists meanwhile: the entry is found again by its name, and
    // the comment it has now stays.
    std::lock_guard lock(listLock_);
    e = entryList_.IndexOf(entry->Name);
    const auto* now = e >= 0 ? static_cast<const CFinfo*>(entryList_.Objects(e)) : nullptr;
    if (!now) return;
    record.CopyCommentFrom(now->Info);
    // ReplaceInfo takes listLock_ again while it is held here, so the mutex has to be a recursive
    // one.
    ReplaceInfo(e, record);
}

int32_t DReadThread::AppendThumbnail(const std::vector<uint8_t>& stored) {
    const DataTurn turn(*this, true);
    if (!turn.Held() || !dataStream_ || dataEnd_ < 0) return NoThumb;
    const int64_t end = dataEnd_;
    const auto count = int64_t(stored.size());
    // Checks the end of the new data, not its start: 1,000 bytes at 2,147,483,000 would pass the
    // limit and are refused before anything is written.
    if (end + count > MaxDataFileBytes) return DataFileFull;
    try {
        dataStream_->SetPosition(end);
        dataStream_->WriteBuffer(stored.data(), count);
    } catch (const EWriteError&) {
        // Cuts off what a failed write left behind. Even if that fails too, dataEnd_ has not
        // moved, so the next append starts at the same place.
        try {
            dataStream_->SetSize(end);
        } catch (const EWriteError&) {
        }
        return NoThumb;
    }
    // Advanced only after the complete write, so dataEnd_ does not cover partial data.
    dataEnd_ = end + count;
    writeback_->Appended(dataEnd_);
    return int32_t(end);
}

// Relies on the caller having just added the entry at the end. An empty list gives index -1, which
// ReplaceInfo ignores.
void DReadThread::StoreNewInfo(const FileInfoRecord& record) { ReplaceInfo(EntryCount() - 1, record); }

void DReadThread::ReplaceInfo(int32_t e, const FileInfoRecord& record) {
    std::lock_guard lock(listLock_);
    if (e < 0 || e >= entryList_.Count()) return;
    // An existing info object is overwritten in place; a new one is created only for an entry that
    // has none.
    if (auto* info = static_cast<CFinfo*>(entryList_.Objects(e)))
        info->SetInfo(record);
    else {
        auto* fresh = new CFinfo;
        fresh->SetInfo(record);
        entryList_.SetObject(e, fresh);
    }
}
