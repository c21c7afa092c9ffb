// The builder's cache files and places.
#include "baselib/Utils1.h"
#include "baselib/ccdll1.h"
#include "platform/files/FolderWalk.h"
#include "platform/files/Trash.h"
#include "platform/files/VolumeSerial.h"
#include "platform/text/Text.h"
#include "settings/ProgramGlobals.h"
#include "thumbs/rdthrds.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int MaxIndexNumber = 0xFFF;  // the index extension has three hexadecimal digits
constexpr int64_t MaxIndexFileBytes = 512LL << 20;  // bounds what a candidate may make us read
// Appended thumbnails start on their way to the disk in steps of this size, so that the save's
// flush has little left to write.
constexpr int64_t WritebackBytes = 8 << 20;

// Hexadecimal digits only: no sign, prefix or blanks, which toUInt would let through.
bool ReadsAsHex(const QString& text, int maxDigits, uint32_t& value) {
    if (text.isEmpty() || text.size() > maxDigits) return false;
    const auto isHexDigit = [](QChar c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    if (!std::all_of(text.begin(), text.end(), isHexDigit)) return false;
    value = text.toUInt(nullptr, 16);
    return true;
}

// An index file's extension: three hexadecimal digits, not zero unless written "000".
bool IsIndexExtension(const QString& ext) {
    uint32_t n = 0;
    return ext.size() == 3 && ReadsAsHex(ext, 3, n) && (n != 0 || ext == "000");
}

bool IsStoreFolderName(const QString& name) {
    const QString stem = name.section('.', 0, 0);
    uint32_t m = 0;
    return ReadsAsHex(stem, 8, m) && (m != 0 || stem == "00000000");
}

QString Hex(uint32_t n, int digits) { return QStringLiteral("%1").arg(n, digits, 16, QChar('0')); }

void RemoveFolderIfEmpty(const QString& dir) { QDir().rmdir(dir); }

void SetLastWrite(const QString& path, const QDateTime& time) {
    QFile file(path);
    if (file.open(QIODevice::ReadWrite)) file.setFileTime(time, QFileDevice::FileModificationTime);
}

// A cache file must be a regular file of its own, never a link that leads elsewhere.
bool IsPlainFile(const QFileInfo& info) { return !info.isSymLink() && info.isFile(); }

bool CanWrite(const QString& path) {
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

bool IsFreeName(const QString& path) {
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink();
}

// A data file of ours with no index beside it, which no running build holds: left by a build that
// was killed, so its name may be taken again.
bool IsLeftoverData(const QString& dataFile) {
    if (!IsFreeName(dataFile.chopped(1))) return false;
    try {
        FileStream data(dataFile, FileMode::OpenRead, FileKind::RegularNoLink);
        return data.TryLock();
    } catch (const EStreamError&) {
        return false;
    }
}

bool IsUsableName(const QString& indexFile) {
    return IsFreeName(indexFile) && (IsFreeName(indexFile + 'D') || IsLeftoverData(indexFile + 'D'));
}

// The new index that a save cut short left beside its index (ReplaceFile's temporary name).
bool IsStaleSave(const QString& name, const QString& indexName) {
    return name.size() == indexName.size() + 7 && name.startsWith(indexName + '.');
}

void RemoveStaleSaves(const QString& indexFile) {
    const QFileInfo index(indexFile);
    for (const QFileInfo& f : QDir(index.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (IsStaleSave(f.fileName(), index.fileName()) && IsPlainFile(f)) QFile::remove(f.filePath());
}

// A central folder without an index that holds nothing but what a killed build left there.
bool IsLeftoverStoreFolder(const QString& dir, const QString& exeBaseName) {
    const QString index = exeBaseName + QStringLiteral(".000");
    const QStringList all = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return !all.isEmpty() && std::all_of(all.begin(), all.end(), [&](const QString& name) {
        return name == index + 'D' ? IsLeftoverData(dir + '/' + name) : IsStaleSave(name, index);
    });
}

// The companion library names every work file so; the work folder holds nothing else of ours.
bool IsWorkFileName(const QString& name) { return name.size() == 10 && name.startsWith(QStringLiteral("qmb-")); }

}  // namespace

void DReadThread::ReadVolumeSerial() {
    const std::optional<VolumeSerials> serials = Volumes().SerialsOf(folderPath_);
    serialKnown_ = serials.has_value();
    serial_ = serials ? serials->Serial : 0;
    deviceSerial_ = serials ? serials->DeviceSerial : 0;
}

// Earlier versions stored the device number, which a remount changes: such a cache of today's
// device is still this folder's.
bool DReadThread::SerialMatches(uint32_t stored) const {
    return stored == serial_ || (serialKnown_ && stored == deviceSerial_);
}

void DReadThread::RemoveLeftoverWorkFiles() {
    const QDir work(settings_.WorkDir);
    for (const QFileInfo& f : work.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (IsWorkFileName(f.fileName()) && IsPlainFile(f)) QFile::remove(f.filePath());
}

void DReadThread::MakeWorkNames() {
    QDir().mkpath(settings_.WorkDir);
    RemoveLeftoverWorkFiles();
    QString* names[] = {&tempHeaderFile_, &tempNamesFile_, &tempRecordsFile_};
    for (QString* name : names) {
        ::MakeUniqueFileInDir(settings_.WorkDir, *name, 1);
        CreateEmptyFile(*name);
    }
}

bool DReadThread::HeaderMatches(const CacheHeader& h) const {
    if (!h.MagicMatches()) return false;
    if (settings_.flag_aclsz != 1 && (h.ThumbWidth != settings_.ThumbWidth || h.ThumbHeight != settings_.ThumbHeight))
        return false;
    if (strictCheck_ == 1)
        return h.FolderPath == Utf8Prefix(folderPath_, CacheHeader::FolderCapacity) && SerialMatches(h.VolumeSerial);
    return true;
}

bool DReadThread::IndexMatches(const QString& candidate) {
    try {
        FileStream index(candidate, FileMode::OpenRead);
        if (index.Size() > MaxIndexFileBytes || !HeaderMatches(ReadCacheHeader(index))) return false;
        // A cache from outside is checked whole before it is adopted; a damaged one is no match.
        index.SetPosition(0);
        const QFileInfo data(candidate + 'D');
        if (!IsPlainFile(data)) return false;
        // A cache the builder could not append to and save again is no match.
        if (!CanWrite(data.filePath()) || !CanWrite(data.path())) return false;
        try {
            matchedIndex_ = DecodeCacheIndex(index, data.size());
        } catch (const ECacheDamaged&) {
            // This folder's cache, damaged past reading: taken back so that it is built anew in its place.
            DeleteCacheFiles(candidate);
            return false;
        }
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// This folder's caches other than the one in use (other thumbnail sizes), in the image folder and
// in the central store.
QStringList DReadThread::OtherCachesOfFolder() {
    QStringList dirs{localCacheDir_ + '/'};
    for (const QString& name : QDir(settings_.DataDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (IsStoreFolderName(name)) dirs << settings_.DataDir + name + '/';
    const QString prefix = settings_.ExeBaseName + '.';
    const QByteArray folder = Utf8Prefix(folderPath_, CacheHeader::FolderCapacity);
    QStringList found;
    for (const QString& dir : dirs) {
        if (QFileInfo(dir.chopped(1)).isSymLink()) continue;
        for (const FolderEntry& entry : ListFolderFiles(dir)) {
            const QString index = dir + entry.Name;
            if (!entry.Name.startsWith(prefix) || !IsIndexExtension(entry.Name.mid(prefix.size())) ||
                index == indexFile_ || !IsPlainFile(QFileInfo(index)))
                continue;
            try {
                FileStream f(index, FileMode::OpenRead);
                const CacheHeader h = ReadCacheHeader(f);
                if (h.MagicMatches() && h.FolderPath == folder && SerialMatches(h.VolumeSerial)) found << index;
            } catch (const Exception&) {
            }
        }
    }
    return found;
}

// The comments of one folder are one set whatever the thumbnail size. Those of the other sizes are
// read before the walk and given to each entry before it is shown, so that none replaces what the
// user types meanwhile. A comment is only ever taken, never cleared, so that none is lost.
void DReadThread::ReadOtherSizes() {
    otherSizes_.clear();
    longCommentsToTake_.clear();
    ownSaved_ = QFileInfo(indexFile_).lastModified();  // invalid for a new cache
    for (const QString& other : OtherCachesOfFolder()) ReadOtherSize(other);
    std::sort(otherSizes_.begin(), otherSizes_.end(),
              [](const OtherSize& a, const OtherSize& b) { return a.Saved < b.Saved; });
}

void DReadThread::ReadOtherSize(const QString& otherIndex) {
    CacheIndexData other;
    try {
        FileStream f(otherIndex, FileMode::OpenRead);
        if (f.Size() > MaxIndexFileBytes) return;
        other = DecodeCacheIndex(f, QFileInfo(otherIndex + 'D').size());
    } catch (const Exception&) {
        return;
    }
    const QFileInfo index(otherIndex);
    OtherSize size{index.lastModified(), index.absolutePath(), {}, {}};
    for (size_t i = 0; i < other.Names.size(); ++i)
        if (other.Records[i].HasComment()) size.Comments.insert(other.Names[i], other.Records[i]);
    for (const QString& file : QDir(size.Dir).entryList({'*' + LongCommentExtension}, QDir::Files | QDir::Hidden))
        size.LongComments.insert(file.chopped(LongCommentExtension.size()));
    otherSizes_.push_back(std::move(size));
}

void DReadThread::TakeOtherSizesComment(const QString& name, FileInfoRecord& record, bool fresh) {
    for (const OtherSize& other : otherSizes_) {
        if (!fresh && ownSaved_.isValid() && other.Saved <= ownSaved_) continue;
        if (const auto c = other.Comments.constFind(name); c != other.Comments.constEnd()) record.CopyCommentFrom(*c);
        if (other.LongComments.contains(name)) longCommentsToTake_.emplace_back(other.Dir, name);
    }
}

// The entries of an adopted cache, before any is shown. One moved in holds the newest comment.
void DReadThread::TakeOtherSizesComments() {
    std::lock_guard lock(listLock_);
    for (int e = 0; e < entryList_.Count(); ++e) {
        auto* info = static_cast<CFinfo*>(entryList_.Objects(e));
        if (!info->Info.MovedIn()) TakeOtherSizesComment(entryList_.Strings(e), info->Info, false);
    }
}

// Copied without the list lock, which the window's drawing waits for. The other sizes are forgotten.
void DReadThread::TakeLongComments() {
    const std::vector<std::pair<QString, QString>> noted = std::exchange(longCommentsToTake_, {});
    otherSizes_.clear();
    if (Interrupted == 1 && Refresh == 0) return;  // the cache is deleted: nothing may stay in its folder
    for (const auto& [dir, name] : noted)
        if (dir != cacheDir_) TakeLongComment(dir, name);
}

// A long comment in another size's cache folder that is newer than ours (or ours is missing) is
// copied here, with its time, so that it stays the same file.
void DReadThread::TakeLongComment(const QString& otherDir, const QString& name) {
    const QString commentName = name + LongCommentExtension;
    const QFileInfo from(otherDir + '/' + commentName);
    if (!IsPlainFile(from)) return;
    const QFileInfo to(cacheDir_ + '/' + commentName);
    if (to.exists() && (to.isSymLink() || to.lastModified() >= from.lastModified())) return;
    const QString temporary = to.filePath() + QStringLiteral(".new");
    QFile::remove(temporary);
    if (!QFile::copy(from.filePath(), temporary)) return;
    SetLastWrite(temporary, from.lastModified());
    QFile::remove(to.filePath());
    if (!QFile::rename(temporary, to.filePath())) QFile::remove(temporary);
}

// The cache keeps the time it was last saved (the epoch when made here): nobody has seen it since,
// and the comments of the other sizes are weighed by that time. The long comments move only once
// the entries are saved, so that a failure leaves them where they were.
void DReadThread::TakeMovedEntries(const std::vector<MovedEntry>& moved) {
    ReadVolumeSerial();
    QDateTime saved = QDateTime::fromSecsSinceEpoch(0);
    try {
        if (FindCache()) {
            saved = QFileInfo(indexFile_).lastModified();
            LoadCacheIndex();
        } else {
            MakeCache();
            CloseDataStream();
        }
        for (const MovedEntry& m : moved) TakeMovedEntry(m);
        header_.EntryCount = EntryCount();
        SaveCacheIndex();
    } catch (...) {
        CloseDataStream();
        if (createdCache_) DeleteCache();
        throw;
    }
    SetLastWrite(indexFile_, saved);
    for (const MovedEntry& m : moved) MoveLongComment(m);
}

// The entry is built again from its file when the folder is next opened; its comments stay.
void DReadThread::TakeMovedEntry(const MovedEntry& moved) {
    FileInfoRecord record = moved.Record;
    record.MarkMovedIn();
    std::lock_guard lock(listLock_);
    const int e = entryList_.IndexOf(moved.Name);
    if (e >= 0) {
        static_cast<CFinfo*>(entryList_.Objects(e))->SetInfo(record);
    } else {
        auto* info = new CFinfo;
        info->SetInfo(record);
        entryList_.Add(moved.Name, info);
    }
}

// A long comment of that name already there was of the picture the move replaced.
void DReadThread::MoveLongComment(const MovedEntry& moved) {
    const QFileInfo from(moved.LongComment);
    if (moved.LongComment.isEmpty() || !IsPlainFile(from)) return;
    const QString to = cacheDir_ + '/' + moved.Name + LongCommentExtension;
    if (QFileInfo(to).absoluteFilePath() == from.absoluteFilePath()) return;
    if (QFileInfo(to).exists() || QFileInfo(to).isSymLink()) MoveToTrash(to);
    QFile::rename(from.filePath(), to);  // across file systems it copies
}

void DReadThread::DeleteCacheFiles(const QString& index) {
    QFile::remove(index);
    QFile::remove(index + 'D');
    if (index.startsWith(settings_.DataDir)) RemoveFolderIfEmpty(QFileInfo(index).path());
}

QString DReadThread::FindIndexInDir(const QString& dir) {
    const QString prefix = settings_.ExeBaseName + '.';
    for (const FolderEntry& entry : ListFolderFiles(dir)) {
        if (!entry.Name.startsWith(prefix) || !IsIndexExtension(entry.Name.mid(prefix.size()))) continue;
        const QString candidate = dir + entry.Name;
        if (QFileInfo(candidate).isSymLink()) continue;  // a cache never leads outside its folder
        if (IndexMatches(candidate)) return candidate;
    }
    return QString();
}

bool DReadThread::FindCacheInFolder(const QString& folder) {
    {
        std::lock_guard lock(listLock_);  // the window reads them through the accessors
        indexFile_.clear();
        dataFile_.clear();
    }
    QString dir = folder;
    AddOrStripBackslash(dir, 2);
    if (!serialKnown_ || QFileInfo(folder).isSymLink()) return false;
    const QString match = FindIndexInDir(dir);
    if (!match.isEmpty()) {
        SetIndexFile(match);
        return true;
    }
    for (int n = 0; n <= MaxIndexNumber; ++n) {
        const QString name = dir + settings_.ExeBaseName + '.' + Hex(uint32_t(n), 3);
        if (IsUsableName(name)) {
            SetIndexFile(name);
            break;
        }
    }
    return false;
}

QString DReadThread::FindCacheInStore(const QString& storeDir) {
    const QDir store(storeDir);
    const QStringList names = store.entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        if (!IsStoreFolderName(name)) continue;
        const QString match = FindIndexInDir(storeDir + name + '/');
        if (!match.isEmpty()) return match;
    }
    return QString();
}

void DReadThread::SetIndexFile(const QString& path) {
    std::lock_guard lock(listLock_);
    indexFile_ = QFileInfo(path).absoluteFilePath();
    dataFile_ = indexFile_ + 'D';
    cacheDir_ = QFileInfo(indexFile_).absolutePath();
}

void DReadThread::OpenDataStream(bool create) {
    auto stream = std::make_unique<FileStream>(openDataFile_, create ? FileMode::Create : FileMode::OpenReadWrite,
                                               FileKind::RegularNoLink);
    stream->TryLock();  // tells other builds that this data file is in use
    const int64_t end = stream->Size();
    auto writeback = std::make_unique<FileWriteback>(*stream, end, WritebackBytes);
    const DataTurn turn(*this);
    writeback_.reset();
    dataStream_ = std::move(stream);
    writeback_ = std::move(writeback);
    dataEnd_ = end;
}

// The window may be reading a thumbnail: the stream goes only with the data turn.
void DReadThread::CloseDataStream() {
    const DataTurn turn(*this);
    writeback_.reset();
    dataStream_.reset();
}

void DReadThread::CreateStoreCache() {
    int64_t m = 0;
    const auto taken = [this](const QString& dir) {
        return QFileInfo(dir).isDir() && !IsLeftoverStoreFolder(dir, settings_.ExeBaseName);
    };
    while (m <= INT32_MAX && taken(settings_.DataDir + Hex(uint32_t(m), 8))) ++m;
    if (m > INT32_MAX) RaisePlainException(QStringLiteral("full directory"));
    centralCacheDir_ = settings_.DataDir + Hex(uint32_t(m), 8);
    QDir().mkpath(centralCacheDir_);
    SetIndexFile(centralCacheDir_ + '/' + settings_.ExeBaseName + ".000");
    openDataFile_ = dataFile_;
    OpenDataStream(true);
    createdCache_ = true;
    InCentralStore = 1;
}

bool DReadThread::FindCache() {
    strictCheck_ = settings_.flag_imgstc;
    const bool inFolder = FindCacheInFolder(localCacheDir_);
    strictCheck_ = 1;
    openDataFile_ = dataFile_;
    if (inFolder) return true;
    const QString match = FindCacheInStore(settings_.DataDir);
    if (match.isEmpty()) return false;
    SetIndexFile(match);
    openDataFile_ = dataFile_;
    return true;
}

void DReadThread::MakeCache() {
    header_ = CacheHeader();
    header_.ThumbWidth = settings_.ThumbWidth;
    header_.ThumbHeight = settings_.ThumbHeight;
    header_.SetFolder(folderPath_);
    header_.VolumeSerial = serial_;
    bool inFolder = false;
    if (settings_.flag_usfir != 1 && !openDataFile_.isEmpty()) {
        try {
            if (QDir().mkpath(localCacheDir_)) {
                OpenDataStream(true);
                createdCache_ = inFolder = true;
            }
        } catch (const Exception&) {
        }
        if (!inFolder) RemoveFolderIfEmpty(localCacheDir_);
    }
    if (!inFolder) CreateStoreCache();
    header_.Magic = CacheHeader::MagicText;
}

void DReadThread::CreateCache() {
    MakeCache();
    if (settings_.flag_aclsz == 1) PostStatus(TThreadStatus::tsCellSize);
    SetPriority(settings_.flag_wread == 1 ? TThreadPriority::tpHighest : TThreadPriority::tpNormal);
    ScanFolder();
    SetPriority(TThreadPriority::tpNormal);
    header_.EntryCount = EntryCount();
}

void DReadThread::AdoptCache() {
    LoadCacheIndex();
    TakeOtherSizesComments();
    settings_.ThumbWidth = header_.ThumbWidth;
    settings_.ThumbHeight = header_.ThumbHeight;
    ThumbWidth = header_.ThumbWidth;
    ThumbHeight = header_.ThumbHeight;
    PostStatus(TThreadStatus::tsCellSize);
    OpenDataStream(false);
    // Pictures moved in from another folder are built now (the folder's other pictures too, when the
    // move made the cache); the run counts as a refresh, so that a stop keeps the cache.
    if (HasMovedInEntries()) Refresh = 1;
    MarkUnreadableThumbnails();
    if (Refresh == 1) {
        RescanFolder();
        header_.EntryCount = EntryCount();
        header_.Magic = CacheHeader::MagicText;
    } else {
        FillDisplayList();
    }
}

// Entries whose thumbnail does not start as one in the data file (garbage in its place) lose it and
// are built again by the next refresh.
void DReadThread::MarkUnreadableThumbnails() {
    std::vector<FileInfoRecord> records;
    {
        std::lock_guard lock(listLock_);
        for (int e = 0; e < entryList_.Count(); ++e) records.push_back(static_cast<const CFinfo*>(entryList_.Objects(e))->Info);
    }
    std::vector<int32_t> unreadable;
    {
        const DataTurn turn(*this);
        const int64_t size = dataStream_->Size();
        for (const FileInfoRecord& r : records)
            if (!ThumbnailHeadReads(*dataStream_, r, size)) unreadable.push_back(r.ThumbOffset);
    }
    for (const int32_t offset : unreadable) MarkForRebuildAt(offset);
}

bool DReadThread::HasMovedInEntries() {
    std::lock_guard lock(listLock_);
    for (int e = 0; e < entryList_.Count(); ++e)
        if (static_cast<const CFinfo*>(entryList_.Objects(e))->Info.MovedIn()) return true;
    return false;
}

void DReadThread::MarkForRebuildAt(int32_t offset) {
    if (offset < 0) return;
    std::lock_guard lock(listLock_);
    for (int e = 0; e < entryList_.Count(); ++e) {
        auto* info = static_cast<CFinfo*>(entryList_.Objects(e));
        if (info && info->Info.ThumbOffset == offset) info->Info.MarkForRebuild();
    }
}

void DReadThread::LoadCacheIndex() {
    if (!matchedIndex_) {
        FileStream index(indexFile_, FileMode::OpenRead);
        matchedIndex_ = DecodeCacheIndex(index, QFileInfo(dataFile_).size());
    }
    CacheIndexData data = std::move(*matchedIndex_);
    matchedIndex_.reset();
    header_ = data.Header;
    if (serialKnown_ && header_.VolumeSerial == deviceSerial_) header_.VolumeSerial = serial_;
    std::lock_guard lock(listLock_);
    entryList_.Clear();
    for (size_t i = 0; i < data.Names.size(); ++i) {
        auto* info = new CFinfo;
        info->SetInfo(data.Records[i]);
        entryList_.Add(data.Names[i], info);
    }
}

void DReadThread::SaveCacheIndex() {
    CacheIndexData data;
    data.Header = header_;
    {
        std::lock_guard lock(listLock_);
        for (int i = 0; i < entryList_.Count(); ++i) {
            data.Names.push_back(entryList_.Strings(i));
            const auto* info = static_cast<const CFinfo*>(entryList_.Objects(i));
            data.Records.push_back(info ? info->Info : FileInfoRecord{});
        }
    }
    // The thumbnails the new index refers to reach the disk before it does; a failure at any step
    // keeps the old index.
    FileStream thumbs(dataFile_, FileMode::OpenRead, FileKind::RegularNoLink);
    if (!thumbs.Sync()) throw EWriteError(QStringLiteral("ファイル %1 に書き込めません").arg(dataFile_));
    RemoveStaleSaves(indexFile_);
    ReplaceFile(indexFile_, EncodeCacheIndex(data));
}

void DReadThread::DeleteCache() {
    // Deleting needs no change of attributes here; a link is removed, never what it points at.
    for (const QString& f : {indexFile_, dataFile_})
        if (!f.isEmpty()) QFile::remove(f);
    if (InCentralStore == 1 && !indexFile_.isEmpty()) RemoveFolderIfEmpty(QFileInfo(indexFile_).absolutePath());
}

void DReadThread::SaveOrDeleteCache() {
    if (Interrupted == 1 && Refresh == 0)
        DeleteCache();
    else if (EntryCount() > 0)
        SaveCacheIndex();
    EndCleanup();
}

void DReadThread::RemoveWorkFiles() {
    for (const QString& f : {tempHeaderFile_, tempNamesFile_, tempRecordsFile_})
        if (!f.isEmpty()) QFile::remove(f);
}

void DReadThread::EndCleanup() {
    RemoveWorkFiles();
    if (EntryCount() == 0) {
        QFile::remove(dataFile_);
        QFile::remove(indexFile_);
        if (InCentralStore == 1) RemoveFolderIfEmpty(QFileInfo(indexFile_).absolutePath());
    }
}
