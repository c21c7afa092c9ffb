#pragma once
// The binding of the companion library QUIMBO1D.DLL, which makes unique work-file names.
#include "baselib/LibCommand.h"
#include "platform/files/DynLib.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

// Loads the library once, finds its entry `lib` and makes it prove that it is the file it was loaded
// from. A library that fails any of this stays unready: every request then raises "DLL not found".
class cdll1 {
public:
    explicit cdll1(const QString& path, const DynamicLibraryLoader& loader = SystemLibraryLoader());
    ~cdll1();
    cdll1(const cdll1&) = delete;
    cdll1& operator=(const cdll1&) = delete;

    bool CompanionLibReady() const;
    // Request 4/127: name := the path of a new file in folder (empty when the library wrote none);
    // returns the library's result unchanged.
    int32_t MakeUniqueFileInDir(const QString& folder, QString& name, uint8_t flag);
    // Request 4/128: 0 and name set, or -1 and name unchanged.
    int32_t MakeUniqueFileName(QString& name, uint8_t flag);

private:
    void CompanionLibLoad(const DynamicLibraryLoader& loader);
    void CompanionLibUnload();
    int8_t CompanionLibVerify();
    void CompanionLibRequire() const;
    int32_t Call(LibGroup group, LibRequest request, void* args);

    QString LibPath;
    std::unique_ptr<DynamicLibrary> Handle;
    uint8_t Loaded = 0;
    uint8_t EntryFound = 0;
    uint8_t Verified = 0;
    LibEntry Entry = nullptr;
    std::mutex callMutex_;  // the library is not known to be safe for concurrent calls
};

// The program's one binding, from start-up to the end.
void CompanionLibOpen(const QString& path);
void CompanionLibClose();
int32_t MakeUniqueFileInDir(const QString& folder, QString& name, uint8_t flag);
int32_t MakeUniqueFileName(QString& name, uint8_t flag);

inline const QString MsgCompanionNotReady = QStringLiteral("DLL not found");
