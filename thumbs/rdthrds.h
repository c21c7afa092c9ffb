#pragma once
// The background builder of one catalogued folder: finds or makes its cache, walks the folder,
// builds the missing thumbnails, keeps the display list and serves rebuild commands.
#include "platform/pictures/Bitmap.h"
#include "platform/text/StringList.h"
#include "platform/files/FileWriteback.h"
#include "platform/files/Streams.h"
#include "platform/ui/Thread.h"
#include "platform/ui/WindowMessages.h"
#include "thumbs/BuilderSettings.h"
#include "thumbs/CFinfo.h"
#include "thumbs/CacheHeader.h"
#include "thumbs/CacheIndex.h"
#include "thumbs/ThreadCodes.h"
#include "thumbs/ThumbBuilder.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DReadThread : public TThread {
public:
    // A builder of folder, not yet running, that reports to window; settings are taken now.
    DReadThread(const QString& folder, WindowHandle window, BuilderSettings settings = BuilderSettings::FromProgram());
    ~DReadThread() override;

    // --- Accessors for the window (any thread; each holds ListLock for its own duration) ---
    int32_t ShownCount();
    QString NameAt(int32_t d);
    CFinfo* InfoAt(int32_t d);  // hold ListLock while using the record
    int32_t ThumbOffsetAt(int32_t d);
    int32_t IndexOfName(const QString& name);
    int32_t EntryIndexOf(int32_t d);
    int32_t DisplayIndexOf(int32_t e);
    void RenameAt(int32_t d, const QString& newName);
    void DeleteAt(int32_t d);
    QString GetCacheDir();
    void FillDisplayList();
    // On the user-interface thread the filter and order are taken from the settings anew.
    void RebuildDisplayList();
    std::recursive_mutex& ListLock() { return listLock_; }
    int32_t EntryCount();
    QString EntryNameAt(int32_t e);
    CFinfo* EntryInfoAt(int32_t e);  // also entries the display list leaves out; hold ListLock
    // Files of the folder that the last walk could not list: their names are not text (not UTF-8)
    // or hold control characters, which the cache cannot keep. 0 when no walk ran (a cache shown
    // as stored); final once ScanComplete is 1.
    int32_t SkippedNameCount() const { return skippedNames_; }
    // Pictures of the last walk left without a thumbnail because the data file had reached its
    // limit; 0 when no walk ran.
    int32_t DataFileFullCount() const { return dataFileFull_; }

    // --- Shared fields ---
    std::atomic<uint8_t> ScanComplete{0};
    std::atomic<uint8_t> WritingData{0};
    std::atomic<uint8_t> Ready{0};
    std::atomic<uint8_t> Interrupted{0};
    std::atomic<uint8_t> DeleteAtEnd{0};
    std::atomic<uint8_t> InCentralStore{0};
    std::atomic<uint8_t> ShowProgress{0};
    std::atomic<uint8_t> Refresh{0};
    std::atomic<TThreadStatus> StatusCode{TThreadStatus::tsNone};
    std::atomic<TThreadCommand> Command{TThreadCommand::tcNone};
    QString CommandPath;      // written by the window before Command
    StringList CommandFiles;  // likewise
    QString CurrentFile();
    // A copy of the last thumbnail built and its file, read together: the builder may go on to the
    // next file between two calls.
    void LastBuilt(Bitmap& thumbnail, QString& file);

    // --- Reports (the window's side of the status slot) ---
    // The report a WM_THREADSTATUS message (wParam as it came) or a poll (wParam 0) asks to handle;
    // tsNone when there is none. The code travels with the message where the builder does not wait.
    TThreadStatus TakeReport(intptr_t wParam);
    // The report code was handled: releases a builder waiting for it.
    void ReportHandled(TThreadStatus code);
    // Writes tsStop after Terminate, releasing a waiting report; later reports are dropped.
    void ReleaseReports();
    // Requests the stop, releases a waiting report and waits until the run has ended (cache written
    // or deleted), serving sent messages meanwhile on the user-interface thread.
    void Stop();

    // --- The data stream (turn-taking with the builder's appends) ---
    // The stored thumbnail at offset as a BMP file image, when the turn could be had now; false when
    // the builder holds it or waits for it. Bytes that do not make a thumbnail of the size in use
    // raise EReadError and mark the entries at that offset for rebuilding by the next refresh.
    bool TryReadThumbnail(int32_t offset, int32_t compression, std::vector<uint8_t>& bmpImage);

    // Mode 5 of val_wproc2 calls these on the user-interface thread.
    std::function<void()> OnDrawProgress;
    std::function<void()> OnUpdateShownCount;
    std::function<void()> OnRepaintGrid;  // may run on the builder thread

    const QString& FolderPath() const { return folderPath_; }
    QString IndexFile();
    QString DataFile();
    std::exception_ptr RunError() const;

protected:
    void Execute() override;

private:
    // Run phases (rdthrds.cpp)
    void InitialPhase();
    void EndOfInitialPhase();
    void IdleLoop();
    void EndHandling();
    void ServeCommand();
    void RereadOne(const QString& path);
    void RereadList(const StringList& names);
    void RereadNames(const QStringList& names);
    void ClearLists();

    // Cache files and places (rdthrds_cache.cpp)
    void MakeWorkNames();
    bool FindCacheInFolder(const QString& dir);
    QString FindCacheInStore(const QString& storeDir);
    QString FindIndexInDir(const QString& dir);
    bool IndexMatches(const QString& candidate);
    bool HeaderMatches(const CacheHeader& h) const;
    // The folder's volume serial, 0 when the system does not tell it; read once a run.
    void ReadVolumeSerial();
    void SetIndexFile(const QString& path);
    void CreateStoreCache();
    void CreateCache();
    void AdoptCache();
    void OpenDataStream(bool create);
    void CloseDataStream();
    void LoadCacheIndex();
    void SaveCacheIndex();
    void DeleteCache();
    void SaveOrDeleteCache();
    void EndCleanup();
    void RemoveWorkFiles();
    void RemoveLeftoverWorkFiles();
    void DeleteCacheFiles(const QString& index);
    void MarkUnreadableThumbnails();
    void MarkForRebuildAt(int32_t offset);

    // Walks and building (rdthrds_walk.cpp)
    void ScanFolder();
    void RescanFolder();
    void RereadFile(const QString& path);
    // The offset stored was appended at; NoThumb when it could not be written, DataFileFull when it
    // would take the data file past its limit.
    int32_t AppendThumbnail(const std::vector<uint8_t>& stored);
    void StoreNewInfo(const FileInfoRecord& record);
    void ReplaceInfo(int32_t e, const FileInfoRecord& record);
    // Appends built's stored thumbnail, made for job, and records it.
    void RecordBuilt(FileInfoRecord& record, const BuiltThumb& built, const ThumbJob& job);
    void SetLast(const Bitmap& thumb, const QString& file);
    bool StopRequested();
    // Runs a walk and reports its end, also when it fails.
    void EndWalkAlways(const std::function<void()>& walk);
    // The work of a walk that builds files thumbnails.
    ThumbJob Job(size_t files);
    QString FolderWithSlash() const;

    // Reports (rdthrds_report.cpp)
    void PostStatus(TThreadStatus code);
    void AnnounceBuilt(int32_t displayIndex, bool walk);
    // Waits for the data turn; with untilStop, gives up (false) once the stop is requested.
    bool TakeDataTurn(bool untilStop = false);
    bool TryTakeDataTurn(std::atomic<uint8_t>& flag);
    void GiveDataTurn(std::atomic<uint8_t>& flag);
    bool ReadThumbnailInTurn(int32_t offset, int32_t compression, std::vector<uint8_t>& bmpImage);

    // The builder's hold of the data turn, given back on every path.
    class DataTurn {
    public:
        explicit DataTurn(DReadThread& owner, bool untilStop = false) : owner_(owner), held_(owner.TakeDataTurn(untilStop)) {}
        ~DataTurn() {
            if (held_) owner_.GiveDataTurn(owner_.WritingData);
        }
        DataTurn(const DataTurn&) = delete;
        DataTurn& operator=(const DataTurn&) = delete;
        bool Held() const { return held_; }

    private:
        DReadThread& owner_;
        const bool held_;
    };

    bool ReportsWait() const { return settings_.val_wproc1 <= 3; }

    BuilderSettings settings_;
    const WindowHandle window_;
    QString folderPath_;      // without trailing "/" ("/" stays)
    QString localCacheDir_;   // folder + "/" + ExeBaseName
    QString centralCacheDir_;
    QString cacheDir_;
    QString tempHeaderFile_, tempNamesFile_, tempRecordsFile_;
    QString openDataFile_, indexFile_, dataFile_;
    CacheHeader header_;
    uint8_t strictCheck_ = 0;
    uint32_t serial_ = 0;
    bool serialKnown_ = false;
    bool createdCache_ = false;  // this run made the cache it uses
    std::optional<CacheIndexData> matchedIndex_;  // the checked index of the candidate that matched

    std::recursive_mutex listLock_;
    StringList displayList_;
    StringList entryList_{true};

    std::unique_ptr<FileStream> dataStream_;
    std::unique_ptr<FileWriteback> writeback_;  // of dataStream_, which it must not outlive
    int64_t dataEnd_ = 0;  // where the next thumbnail is appended
    std::atomic<bool> dataTurn_{false};
    std::mutex dataTurnMutex_;
    std::atomic<bool> builderWaiting_{false};
    std::condition_variable dataTurnGiven_;
    std::atomic<uint8_t> windowReading_{0};

    mutable std::mutex lastLock_;
    Bitmap lastThumbnail_;
    QString currentFile_;
    std::exception_ptr runError_;
    std::atomic<int32_t> skippedNames_{0};
    std::atomic<int32_t> dataFileFull_{0};
};
