/*
 * Loads the companion library, checks its identity and sends it requests for new work files
 * through its single entry. Construction loads and verifies without throwing on a failed check;
 * the state flags record how far it got, and each file request tests them before calling. The free
 * functions reach one shared binding under a global mutex, so a request made before opening or
 * after closing raises an exception.
 */
#include "baselib/Utils1.h"
#include "baselib/ccdll1.h"

#include "platform/text/Errors.h"

#include <QFileInfo>
#include <cstring>
#include <vector>

namespace {

std::mutex companionMutex;  // guards CompanionLib against a request racing the close
std::unique_ptr<cdll1> CompanionLib;

// The text up to the first zero byte, never past the buffer.
QString TextOf(const std::vector<char>& buffer) {
    return QString::fromUtf8(buffer.data(), qsizetype(strnlen(buffer.data(), buffer.size())));
}

}  // namespace

cdll1::cdll1(const QString& path, const DynamicLibraryLoader& loader) : LibPath(path) {
    CompanionLibLoad(loader);
    CompanionLibVerify();
}

cdll1::~cdll1() { CompanionLibUnload(); }

void cdll1::CompanionLibLoad(const DynamicLibraryLoader& loader) {
    Loaded = 0;
    EntryFound = 0;
    Handle = loader.Load(LibPath);
    if (!Handle) return;
    Loaded = 1;
    Entry = reinterpret_cast<LibEntry>(Handle->Symbol("lib"));
    // A library without the entry stays loaded but never becomes ready, so Call is not reached
    // with a null pointer.
    EntryFound = Entry ? 1 : 0;
}

void cdll1::CompanionLibUnload() {
    if (Loaded != 1) return;
    Handle.reset();
    Loaded = 0;
    EntryFound = 0;
}

int32_t cdll1::Call(LibGroup group, LibRequest request, void* args) {
    LibCommand command{int32_t(group), int32_t(request), args};
    // The lock covers one call into the library, not a sequence of them.
    std::lock_guard lock(callMutex_);
    return Entry(&command);
}

int8_t cdll1::CompanionLibVerify() {
    Verified = 0;
    if (Loaded == 0 || EntryFound == 0) return -1;
    void* module = Handle.get();
    // Only a negative result counts as failure here, whereas MakeUniqueFileName takes any result
    // but 0 as one.
    if (Call(LibGroup::Module, LibRequest::TakeModuleHandle, &module) < 0) return -1;
    std::vector<char> buffer(LibPathCapacity, '\0');
    LibTextBuffer out{buffer.data(), LibPathCapacity};
    if (Call(LibGroup::Module, LibRequest::ReportOwnPath, &out) < 0) return -1;
    // Both sides canonical, so a relative or linked form of the same file still matches.
    const QString reported = QFileInfo(TextOf(buffer)).canonicalFilePath();
    // The canonical path of a missing file is empty, so without the first test two missing files
    // would compare as equal.
    if (reported.isEmpty() || reported != QFileInfo(LibPath).canonicalFilePath()) return -1;
    Verified = 1;
    return 0;
}

bool cdll1::CompanionLibReady() const { return Loaded == 1 && EntryFound == 1 && Verified == 1; }

void cdll1::CompanionLibRequire() const {
    if (!CompanionLibReady()) RaisePlainException(MsgCompanionNotReady);
}

int32_t cdll1::MakeUniqueFileInDir(const QString& folder, QString& name, uint8_t flag) {
    CompanionLibRequire();
    // Kept in a local because args holds a bare pointer into it, which must stay valid until the
    // call returns.
    const QByteArray folderText = folder.toUtf8();
    std::vector<char> buffer(LibPathCapacity, '\0');
    UniqueInDirArgs args{folderText.constData(), {buffer.data(), LibPathCapacity}, flag};
    const int32_t result = Call(LibGroup::Files, LibRequest::UniqueFileInDir, &args);
    // Set whatever the result is, so a failed request also replaces the caller's name.
    name = TextOf(buffer);
    return result;
}

int32_t cdll1::MakeUniqueFileName(QString& name, uint8_t flag) {
    CompanionLibRequire();
    std::vector<char> buffer(LibPathCapacity, '\0');
    UniqueNameArgs args{{buffer.data(), LibPathCapacity}, flag};
    if (Call(LibGroup::Files, LibRequest::UniqueFileName, &args) != 0) return -1;
    name = TextOf(buffer);
    return 0;
}

void CompanionLibOpen(const QString& path) {
    // Loading and verifying happen before the lock is taken, so requests on an existing binding
    // are not held up meanwhile; the assignment then destroys the old binding under the lock.
    auto lib = std::make_unique<cdll1>(path);
    std::lock_guard lock(companionMutex);
    CompanionLib = std::move(lib);
}

void CompanionLibClose() {
    std::lock_guard lock(companionMutex);
    CompanionLib.reset();
}

int32_t MakeUniqueFileInDir(const QString& folder, QString& name, uint8_t flag) {
    // Held for the whole request, so a close on another thread waits instead of unloading the
    // library during the call.
    std::lock_guard lock(companionMutex);
    if (!CompanionLib) RaisePlainException(MsgCompanionNotReady);
    return CompanionLib->MakeUniqueFileInDir(folder, name, flag);
}

int32_t MakeUniqueFileName(QString& name, uint8_t flag) {
    std::lock_guard lock(companionMutex);
    if (!CompanionLib) RaisePlainException(MsgCompanionNotReady);
    return CompanionLib->MakeUniqueFileName(name, flag);
}
