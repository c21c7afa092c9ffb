/*
 * Opens plug-in libraries, looks up their exported functions and wraps each call in a check for
 * the entry and a lock for the module. CreateSPIForFile opens a file as a plain TSPI to learn its
 * API version, then opens it again as the matching class, whose CheckEntryPoints asks for more
 * entries. Open has to succeed before any call wrapper is used, because it fills the entry table
 * and the lock.
 */
#include "plugins/SPIs.h"

#include <cstring>
#include <map>

namespace {

// GetPluginInfo writes into a buffer of this size, told one byte less so a NUL always fits.
constexpr int32_t InfoBufferSize = 256;

// The lock of the module whose GetPluginInfo lies at entry. A link or a second hard link to a
// loaded library gives the same module, whose calls must stay serialised.
std::shared_ptr<std::recursive_mutex> ModuleLock(void* entry) {
    static std::mutex guard;
    // Weak pointers let a lock go with the last TSPI that shares it; expired entries are swept out
    // on each call.
    static std::map<void*, std::weak_ptr<std::recursive_mutex>> locks;
    const std::lock_guard lock(guard);
    std::erase_if(locks, [](const auto& item) { return item.second.expired(); });
    std::weak_ptr<std::recursive_mutex>& slot = locks[entry];
    std::shared_ptr<std::recursive_mutex> shared = slot.lock();
    // Recursive, so that a thread already inside the plug-in, such as in a progress callback, can
    // call the same module again without blocking itself.
    if (!shared) slot = shared = std::make_shared<std::recursive_mutex>();
    return shared;
}

}  // namespace

TSPI::~TSPI() = default;

// The order matters: the error text of CheckEntryPoints needs fileName_, ModuleLock needs an entry
// known to be present, and ReadInfoTexts calls the plug-in, which takes calls_.
void TSPI::Open(const QString& fileName) {
    handle_ = SystemLibraryLoader().Load(fileName);
    if (!handle_) throw ESPIFOpenErrorSPI(MsgSPIFOpenError.arg(fileName));
    fileName_ = handle_->Path().isEmpty() ? fileName : handle_->Path();
    LookupEntries();
    CheckEntryPoints();
    calls_ = ModuleLock(entries_.getPluginInfo);
    ReadInfoTexts();
    loadsFiles_ = CanLoadFiles();
}

void* TSPI::GetEntry(const char* name) const { return handle_ ? handle_->Symbol(name) : nullptr; }

// A missing export is just stored as nullptr; CheckEntryPoints decides which ones the class cannot
// do without.
void TSPI::LookupEntries() {
    entries_.getPluginInfo = GetEntry("GetPluginInfo");
    entries_.isSupported = GetEntry("IsSupported");
    entries_.getPictureInfo = GetEntry("GetPictureInfo");
    entries_.getPicture = GetEntry("GetPicture");
    entries_.getPreview = GetEntry("GetPreview");
    entries_.getArchiveInfo = GetEntry("GetArchiveInfo");
    entries_.getFileInfo = GetEntry("GetFileInfo");
    entries_.getFile = GetEntry("GetFile");
    entries_.configurationDlg = GetEntry("ConfigurationDlg");
}

void TSPI::RequireEntry(void* entry, const char* name) const {
    if (!entry) throw ESPIInvalidAPI(MsgSPIInvalidAPI.arg(QString::fromLatin1(name), fileName_));
}

void TSPI::CheckEntryPoints() const { RequireEntry(entries_.getPluginInfo, "GetPluginInfo"); }

// The base check runs first, so GetPluginInfo is the entry named in the error when several are
// missing.
void TLoaderSPI::CheckEntryPoints() const {
    TSPI::CheckEntryPoints();
    RequireEntry(Entry().isSupported, "IsSupported");
}

void TInSPI::CheckEntryPoints() const {
    TLoaderSPI::CheckEntryPoints();
    RequireEntry(Entry().getPictureInfo, "GetPictureInfo");
    RequireEntry(Entry().getPicture, "GetPicture");
}

void TAmSPI::CheckEntryPoints() const {
    TLoaderSPI::CheckEntryPoints();
    RequireEntry(Entry().getArchiveInfo, "GetArchiveInfo");
    RequireEntry(Entry().getFileInfo, "GetFileInfo");
    RequireEntry(Entry().getFile, "GetFile");
}

// A result of 0 or less means there is no such text, and text is left unchanged.
bool TSPI::ReadInfo(int32_t infoNo, QString& text) const {
    char buffer[InfoBufferSize] = {};
    if (GetPluginInfo(infoNo, buffer, InfoBufferSize - 1) <= 0) return false;
    // The search stops after 255 bytes, so a text that fills the buffer without a NUL is still
    // read within bounds.
    text = QString::fromUtf8(buffer, static_cast<qsizetype>(strnlen(buffer, InfoBufferSize - 1)));
    return true;
}

void TSPI::ReadInfoTexts() {
    ReadInfo(0, apiVersion_);
    ReadInfo(1, description_);
    // Pattern and name come in pairs: n = 0 reads numbers 2 and 3, n = 1 reads 4 and 5. A missing
    // half ends the loop before either is added, so both lists keep the same length;
    // MaxFormatEntries stops a plug-in that never reports an end.
    for (int n = 0; n < MaxFormatEntries; ++n) {
        QString pattern, name;
        if (!ReadInfo(2 + 2 * n, pattern) || !ReadInfo(3 + 2 * n, name)) break;
        filterPatterns_.append(pattern);
        formatNames_.append(name);
    }
}

int32_t TSPI::GetPluginInfo(int32_t infoNo, char* buffer, int32_t bufferLength) const {
    RequireEntry(entries_.getPluginInfo, "GetPluginInfo");
    std::lock_guard lock(*calls_);
    return reinterpret_cast<SpiGetPluginInfo>(entries_.getPluginInfo)(infoNo, buffer, bufferLength);
}

int32_t TSPI::IsSupported(const QString& fileName, const void* head) const {
    // Checked on each call because a plain TSPI opens with GetPluginInfo alone; a missing entry
    // raises ESPIInvalidAPI instead of calling a null pointer.
    RequireEntry(entries_.isSupported, "IsSupported");
    // Held in a local so the pointer from constData() lasts through the call.
    const QByteArray name = fileName.toUtf8();
    std::lock_guard lock(*calls_);
    return reinterpret_cast<SpiIsSupported>(entries_.isSupported)(name.constData(), head);
}

int32_t TSPI::GetPictureInfo(const void* buffer, int32_t length, uint32_t flag, SusiePictureInfo* info) const {
    RequireEntry(entries_.getPictureInfo, "GetPictureInfo");
    std::lock_guard lock(*calls_);
    return reinterpret_cast<SpiGetPictureInfo>(entries_.getPictureInfo)(buffer, length, flag, info);
}

int32_t TSPI::GetPicture(const void* buffer, int32_t length, uint32_t flag, SpiHandle& bitmapInfo, SpiHandle& bits,
                         SusieProgressCallback callback, int32_t callbackData) const {
    RequireEntry(entries_.getPicture, "GetPicture");
    // Held for the whole decoding, callbacks included, so other threads wait to enter the same
    // module.
    std::lock_guard lock(*calls_);
    return reinterpret_cast<SpiGetPicture>(entries_.getPicture)(buffer, length, flag, &bitmapInfo, &bits, callback,
                                                                callbackData);
}

namespace {

template <class T>
std::unique_ptr<TSPI> CreateAs(const QString& fileName) {
    return TSPI::Create<T>(fileName);
}

}  // namespace

// Returns nullptr for the two kinds of exception caught below; others reach the caller.
std::unique_ptr<TSPI> CreateSPIForFile(const QString& fileName) {
    try {
        // The probe keeps the library loaded while the chosen class loads it again.
        const std::unique_ptr<TSPI> probe = TSPI::Create<TSPI>(fileName);
        const QString& version = probe->APIVersion();
        if (version == QLatin1String("00IN")) return CreateAs<TInSPI>(fileName);
        if (version == QLatin1String("00AM")) return CreateAs<TAmSPI>(fileName);
        if (version == QLatin1String("00XN")) return CreateAs<TXnSPI>(fileName);
        // An unknown version still gives an object, but only GetPluginInfo was required of it.
        return CreateAs<TSPI>(fileName);
    } catch (const ESPIFOpenErrorSPI&) {
        return nullptr;
    } catch (const ESPIInvalidSPI&) {
        return nullptr;
    }
}
