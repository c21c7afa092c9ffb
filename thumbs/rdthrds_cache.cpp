// The builder's cache files and places.
#include "baselib/Utils1.h"
#include "baselib/ccdll1.h"
#include "platform/files/FolderWalk.h"
#include "platform/text/Text.h"
#include "settings/ProgramGlobals.h"
#include "thumbs/rdthrds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxIndexNumber = 0xFFF;  // the index extension has three hexadecimal digits
constexpr int64_t MaxIndexFileBytes = 512LL << 20;  // bounds what a candidate may make us read
// Appended thumbnails start on their way to the disk in steps of this size, so that the save's
// flush has little left to write.
constexpr int64_t WritebackBytes = 8 << 20;

bool VolumeSerialOf(const QString& path, uint32_t& serial) {
    struct stat st {};
    serial = 0;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    const uint64_t dev = st.st_dev;
    serial = uint32_t(dev ^ (dev >> 32));
    return true;
}

bool ReadsAsHex(const QString& text, int maxDigits, uint32_t& value) {
    if (text.isEmpty() || text.size() > maxDigits) return false;
    bool ok = false;
    value = text.toUInt(&ok, 16);
    return ok && !text.startsWith('+') && !text.startsWith('-');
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

void DReadThread::ReadVolumeSerial() { serialKnown_ = VolumeSerialOf(folderPath_, serial_); }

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
        return h.FolderPath == Utf8Prefix(folderPath_, CacheHeader::FolderCapacity) && h.VolumeSerial == serial_;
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

void DReadThread::CreateCache() {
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
    if (settings_.flag_aclsz == 1) PostStatus(TThreadStatus::tsCellSize);
    SetPriority(settings_.flag_wread == 1 ? TThreadPriority::tpHighest : TThreadPriority::tpNormal);
    ScanFolder();
    SetPriority(TThreadPriority::tpNormal);
    header_.EntryCount = EntryCount();
    header_.Magic = CacheHeader::MagicText;
}

void DReadThread::AdoptCache() {
    LoadCacheIndex();
    settings_.ThumbWidth = header_.ThumbWidth;
    settings_.ThumbHeight = header_.ThumbHeight;
    ThumbWidth = header_.ThumbWidth;
    ThumbHeight = header_.ThumbHeight;
    PostStatus(TThreadStatus::tsCellSize);
    OpenDataStream(false);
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
