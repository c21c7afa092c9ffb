/*
 * Loads a picture by trying the native BMP reader and the import plug-ins in turn, in an order set
 * by the file extension. TSPIBitmap copies its settings into its TInSPIAble, which gathers the
 * stream in memory and, for each plug-in, asks IsSupported, GetPictureInfo and GetPicture. The DIB
 * blocks come back through OnDIB, are wrapped as a BMP file image and go to the native reader.
 * Progress takes the opposite way: the plug-in calls SusieProgress with a cookie, which
 * CookieTable maps back to the loader.
 */
#include "plugins/SPIBmp.h"

#include "platform/pictures/BmpFile.h"
#include "platform/pictures/LoadScope.h"
#include "platform/pictures/PictureFormats.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace {

constexpr int64_t FileHeaderSize = 14;
constexpr int64_t InfoHeaderSize = 40;
constexpr uint32_t PluginDataInMemory = 1;


// Win32 MulDiv: a * b / c with a 64-bit intermediate, rounded to the nearest, -1 when c is 0 or the
// result does not fit.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    const int64_t product = int64_t(a) * b;
    int64_t quotient = product / c;
    const int64_t remainder = product % c;
    // A half rounds away from zero: 1 * 98 / 4 gives 24 with remainder 2, and 2 * 2 >= 4 makes it
    // 25; with -1 the result is -25.
    if (2 * (remainder < 0 ? -remainder : remainder) >= (c < 0 ? -int64_t(c) : c))
        quotient += ((product < 0) != (c < 0)) ? -1 : 1;
    if (quotient < std::numeric_limits<int32_t>::min() || quotient > std::numeric_limits<int32_t>::max()) return -1;
    return int32_t(quotient);
}

// Copies with memcpy because the offset may be unaligned for T. There is no bounds check: the
// caller must know that the whole value lies inside bytes.
template <class T>
T ReadLE(std::span<const uint8_t> bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

template <class T>
void WriteLE(std::vector<uint8_t>& bytes, size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// The progress callback's data: a cookie for each running GetPicture, mapped back to its loader.
class CookieTable {
public:
    int32_t Add(TInSPIAble* loader) {
        std::lock_guard lock(mutex_);
        do {
            // Cookies stay positive and wrap from the largest int32_t to 1, since SusieProgress
            // takes 0 to mean that there is no loader.
            last_ = last_ == std::numeric_limits<int32_t>::max() ? 1 : last_ + 1;
        } while (loaders_.contains(last_));
        loaders_.emplace(last_, loader);
        return last_;
    }
    void Remove(int32_t cookie) {
        std::lock_guard lock(mutex_);
        loaders_.erase(cookie);
    }
    // A cookie already removed gives nullptr, so a late callback does not reach a loader that is
    // gone.
    TInSPIAble* Find(int32_t cookie) {
        std::lock_guard lock(mutex_);
        const auto it = loaders_.find(cookie);
        return it == loaders_.end() ? nullptr : it->second;
    }

private:
    std::mutex mutex_;
    std::unordered_map<int32_t, TInSPIAble*> loaders_;
    int32_t last_ = 0;
};

CookieTable& cookies() {
    static CookieTable table;
    return table;
}

// Keeps a loader findable for the life of the scope, also when it is left by an exception. A copy
// would remove the same cookie twice, so copying is off.
class CookieScope {
public:
    explicit CookieScope(TInSPIAble* loader) : cookie_(cookies().Add(loader)) {}
    ~CookieScope() { cookies().Remove(cookie_); }
    CookieScope(const CookieScope&) = delete;
    CookieScope& operator=(const CookieScope&) = delete;
    int32_t Cookie() const { return cookie_; }

private:
    int32_t cookie_;
};

// The two blocks GetPicture hands back: the host's to unlock and free in every case.
class PictureBlocks {
public:
    // Unlocks before freeing, and touches only what was really locked or handed over; a handle the
    // plug-in never set is still 0.
    ~PictureBlocks() {
        if (infoLocked) LocalUnlock(info);
        if (bitsLocked) LocalUnlock(bits);
        if (info) LocalFree(info);
        if (bits) LocalFree(bits);
    }
    SpiHandle info = 0;
    SpiHandle bits = 0;
    const uint8_t* infoLocked = nullptr;
    const uint8_t* bitsLocked = nullptr;
};

}  // namespace

// Gives the loader the name and extension for one load and clears both at the end, also on an
// exception, so that a later load without a name does not see them.
class TInSPIAble::NameScope {
public:
    NameScope(TInSPIAble& loader, const QString& fileName) : loader_(loader) {
        loader_.Ext = ExtensionWithDot(fileName);
        loader_.FileName = fileName;
    }
    ~NameScope() {
        loader_.Ext.clear();
        loader_.FileName.clear();
    }
    NameScope(const NameScope&) = delete;
    NameScope& operator=(const NameScope&) = delete;

private:
    TInSPIAble& loader_;
};

void TInSPIAble::LoadFromFile(const QString& fileName) {
    NameScope scope(*this, fileName);
    // Comes back through TSPIBitmap::LoadFromStream to LoadPicture, which uses Ext and FileName,
    // so the scope above has to span this call.
    NativeLoadFromFile(fileName);
}

void TInSPIAble::LoadFromStreamWithName(Stream& stream, const QString& fileName) {
    NameScope scope(*this, fileName);
    LoadPicture(stream);
}

void TInSPIAble::LoadPicture(Stream& stream) {
    if (stream.Size() > MaxPictureFileBytes) throw EInvalidGraphic(MsgUnsupportedPicture);
    MemoryStream copy;
    // Plug-ins need the data in one contiguous buffer, and each loader must be able to start again
    // from the beginning. A MemoryStream is used as it is; any other stream is copied whole.
    auto* memory = dynamic_cast<MemoryStream*>(&stream);
    if (!memory) {
        stream.SetPosition(0);
        copy.CopyFrom(stream, stream.Size());
        memory = &copy;
    }
    // With ".bmp" the part after the dot matches NativeExt and the native reader goes first, as it
    // does without a name; with ".jpg" the plug-ins go first.
    const bool nativeFirst = Ext.isEmpty() || Ext.mid(1).compare(NativeExt, Qt::CaseInsensitive) == 0;
    const bool loaded = nativeFirst ? TryNative(*memory) || TryPlugins(*memory)
                                    : TryPlugins(*memory) || TryNative(*memory);
    if (!loaded) throw EInvalidGraphic(MsgUnsupportedPicture);
}

// An exception from the reader is not passed on but counts as "not read", so LoadPicture can go on
// to the plug-ins or raise its own error.
bool TInSPIAble::TryNative(MemoryStream& data) {
    data.SetPosition(0);
    try {
        NativeLoadFromStream(data);
        return true;
    } catch (...) {
        return false;
    }
}

bool TInSPIAble::TryPlugins(const MemoryStream& data) {
    // A chosen plug-in shuts out the others: when it fails, the host's list is not consulted.
    if (InSPI) return TryPlugin(*InSPI, data);
    const TSPIs* host = TSPIs::GlobalSPIs();
    if (!host) return false;
    std::vector<TSPI*> plugins;
    // The class filter is what the static_cast in the loop below relies on.
    host->CollectPlugins({&SPIClassOf<TInSPI>}, Ext, plugins);
    for (TSPI* spi : plugins)
        if (TryPlugin(static_cast<const TInSPI&>(*spi), data)) return true;
    return false;
}

// Each plug-in tried gets its own pair of psStarting and psEnding reports, also when it fails or
// throws.
bool TInSPIAble::TryPlugin(const TInSPI& spi, const MemoryStream& data) {
    Report(TProgressStage::psStarting, 0, false);
    const uint8_t* bytes = data.Bytes().data();
    const auto size = int64_t(data.Bytes().size());
    bool loaded = false;
    try {
        // The second try runs only when the first returned false, not when it threw. For 1000
        // bytes it gets the 872 bytes from offset 128; data of 128 bytes or fewer gets no second
        // try.
        loaded = Attempt(spi, bytes, size) ||
                 (RetryAt128 && size > SPIRetryOffset && Attempt(spi, bytes + SPIRetryOffset, size - SPIRetryOffset));
    } catch (...) {
        Report(TProgressStage::psEnding, 100, true);
        throw;
    }
    Report(TProgressStage::psEnding, 100, true);
    return loaded;
}

bool TInSPIAble::Attempt(const TInSPI& spi, const uint8_t* data, int64_t length) {
    LoadScope::Checkpoint();  // a stopped load tries no further plug-in
    std::vector<uint8_t> head;
    // IsSupported is given no length, so short data is padded: 300 bytes become 300 plus 1748
    // zeros. The later calls read the same padded copy but are told the true length, so head has
    // to live until the end of this method.
    if (length < SPIHeadSize) {
        head.assign(SPIHeadSize, 0);
        if (length > 0) std::memcpy(head.data(), data, size_t(length));
        data = head.data();
    }
    if (spi.IsSupported(FileName, data) == 0) return false;
    // A failed GetPictureInfo does not stop the decoding; the record just goes on with Valid
    // false.
    const TPictureInfoRec info = ReadPictureInfo(spi, data, int32_t(length));
    return DecodePicture(spi, data, int32_t(length), info);
}

TPictureInfoRec TInSPIAble::ReadPictureInfo(const TInSPI& spi, const uint8_t* data, int32_t length) {
    TPictureInfoRec info;
    // Zeroed first, so that hInfo reads as "no text" when the plug-in leaves the structure alone.
    SusiePictureInfo raw{};
    const bool valid = spi.GetPictureInfo(data, length, PluginDataInMemory, &raw) == 0;
    if (valid) {
        info.Left = raw.left;
        info.Top = raw.top;
        info.Width = raw.width;
        info.Height = raw.height;
        info.XDensity = raw.x_density;
        info.YDensity = raw.y_density;
        info.ColorDepth = raw.colorDepth;
    }
    // The text block is the host's to free, also when the plug-in reported a failure.
    if (raw.hInfo != 0) {
        if (valid) {
            if (const void* text = LocalLock(raw.hInfo)) {
                // The block's size bounds the text, so one without a NUL ends with the block.
                info.Info = StringFromBuffer(text, LocalSize(raw.hInfo));
                LocalUnlock(raw.hInfo);
            }
        }
        LocalFree(raw.hInfo);
    }
    info.Valid = valid;
    return info;
}

// Returns false when the plug-in reports an error, which lets the next try go ahead. The blocks
// are released on every way out, including exceptions.
bool TInSPIAble::DecodePicture(const TInSPI& spi, const uint8_t* data, int32_t length, const TPictureInfoRec& info) {
    PictureBlocks blocks;
    int32_t result;
    {
        // The cookie is valid only while GetPicture runs. The failure field is cleared here so
        // that nothing kept from an earlier run is raised for this one.
        const CookieScope cookie(this);
        progressFailure_ = nullptr;
        result = spi.GetPicture(data, length, PluginDataInMemory, blocks.info, blocks.bits, &SusieProgress,
                                cookie.Cookie());
    }
    // Raised before result is looked at, so the listener's own exception reaches the caller
    // whatever the plug-in returned. The exchange empties the field first.
    if (progressFailure_) std::rethrow_exception(std::exchange(progressFailure_, nullptr));
    if (result != 0) return false;
    blocks.bitsLocked = static_cast<const uint8_t*>(LocalLock(blocks.bits));
    blocks.infoLocked = static_cast<const uint8_t*>(LocalLock(blocks.info));
    // Reported success without usable blocks ends the whole load: the exception leaves
    // LoadPicture, so neither the retry nor another plug-in is tried.
    if (!blocks.bitsLocked || !blocks.infoLocked) throw EInvalidGraphic(MsgInvalidBitmap);
    bool success = false;
    // The spans point into the locked blocks and are valid only during this call.
    OnDIB({blocks.infoLocked, LocalSize(blocks.info)}, {blocks.bitsLocked, LocalSize(blocks.bits)}, info, success);
    return success;
}

void TInSPIAble::Report(TProgressStage stage, uint8_t percentDone, bool redrawNow) {
    if (OnProgress) OnProgress(stage, percentDone, redrawNow, QString());
}

// Returns 0 to let the plug-in go on and 1 to ask it to stop. An unknown or zero cookie lets it go
// on without a report.
int32_t SusieProgress(int32_t num, int32_t denom, int32_t data) {
    if (data == 0) return 0;
    TInSPIAble* loader = cookies().Find(data);
    if (!loader) return 0;
    // Once a failure is kept, later callbacks stop here, so the first exception is not
    // overwritten.
    if (loader->progressFailure_ || !LoadScope::Pass()) return 1;
    // Nothing may unwind through the plug-in's frames: a failure is kept and raised once it returned.
    try {
        // Running reports go from 1 to 99, leaving 0 and 100 to the start and end reports: num 0
        // gives 1, 50 of 100 gives 49 + 1 = 50, and num equal to denom gives 99. A denom of 0
        // makes MulDiv return -1, which comes out as 0.
        loader->Report(TProgressStage::psRunning, uint8_t(uint32_t(MulDiv(num, 98, denom)) + 1u), false);
        return 0;
    } catch (const EAbort&) {
        // An abort is not kept, so DecodePicture raises nothing for it and goes by the plug-in's
        // return value.
        return 1;
    } catch (...) {
        loader->progressFailure_ = std::current_exception();
        return 1;
    }
}

QString StringFromBuffer(const void* memory, size_t size) {
    const auto* text = static_cast<const char*>(memory);
    const void* nul = std::memchr(text, 0, size);
    const size_t length = nul ? size_t(static_cast<const char*>(nul) - text) : size;
    return QString::fromUtf8(text, qsizetype(length));
}

// Reads as far as byte 36 without a check, so the caller must test the header's size first, as
// DIBToBMPImage does.
uint32_t DIBColorCount(std::span<const uint8_t> bitmapInfo) {
    const uint32_t used = ReadLE<uint32_t>(bitmapInfo, 32);
    if (used != 0) return used;
    switch (ReadLE<uint16_t>(bitmapInfo, 14)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

std::vector<uint8_t> DIBToBMPImage(std::span<const uint8_t> bitmapInfo, std::span<const uint8_t> bits) {
    if (bitmapInfo.size() < size_t(InfoHeaderSize)) throw EInvalidGraphic(MsgInvalidBitmap);
    // The fields are widened to 64 bits so that negating the lowest int32_t height and multiplying
    // the sizes below cannot overflow.
    const int64_t width = ReadLE<int32_t>(bitmapInfo, 4);
    const int64_t height = ReadLE<int32_t>(bitmapInfo, 8);
    const int64_t bitCount = ReadLE<uint16_t>(bitmapInfo, 14);
    // A negative height marks rows stored from the top down. Only the count matters here; the sign
    // stays in the copied header.
    const int64_t rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0 || width > MaxPictureSide || rows > MaxPictureSide)
        throw EInvalidGraphic(MsgInvalidBitmap);
    // Rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 units, so 32 bytes.
    const int64_t rowSize = (width * bitCount + 31) / 32 * 4;
    const int64_t imageSize = rowSize * rows;
    const int64_t headerSize = InfoHeaderSize + 4 * int64_t(DIBColorCount(bitmapInfo));
    // These tests come before the allocation and the copies, which rely on them: colour table and
    // rows must lie inside the blocks. A bit count of 0 shows up as an imageSize of 0.
    if (imageSize == 0 || imageSize > MaxPictureBytes || headerSize > int64_t(bitmapInfo.size()) ||
        imageSize > int64_t(bits.size()))
        throw EInvalidGraphic(MsgInvalidBitmap);

    std::vector<uint8_t> image(size_t(FileHeaderSize + headerSize + imageSize));
    // The file signature, stored as the bytes "B" and "M". The reserved fields at offset 6 keep
    // the zeros the vector starts with.
    WriteLE<uint16_t>(image, 0, 0x4D42);
    WriteLE<uint32_t>(image, 2, uint32_t(image.size()));
    // Where the rows begin: for an 8-bit picture with a full table, 14 + 40 + 4 * 256 = 1078.
    WriteLE<uint32_t>(image, 10, uint32_t(FileHeaderSize + headerSize));
    std::memcpy(image.data() + FileHeaderSize, bitmapInfo.data(), size_t(headerSize));
    std::memcpy(image.data() + FileHeaderSize + headerSize, bits.data(), size_t(imageSize));
    return image;
}

// The handlers capture this, so they are tied to this one object; the class cannot be copied.
TSPIBitmap::TSPIBitmap() {
    inSPIAble_.NativeLoadFromFile = [this](const QString& fileName) { Graphic::LoadFromFile(fileName); };
    // The qualified call picks the BMP reader itself; TSPIBitmap's override would enter the loader
    // again.
    inSPIAble_.NativeLoadFromStream = [this](Stream& stream) { Bitmap::LoadFromStream(stream); };
    inSPIAble_.OnDIB = [this](std::span<const uint8_t> bitmapInfo, std::span<const uint8_t> bits,
                              const TPictureInfoRec& info, bool& success) {
        DIBToBitmap(bitmapInfo, bits, info, success);
    };
    inSPIAble_.OnProgress = [this](TProgressStage stage, uint8_t percentDone, bool redrawNow, const QString& message) {
        Progress(stage, percentDone, redrawNow, message);
    };
}

const GraphicClass& TSPIBitmap::StaticClass() {
    static const GraphicClass cls{"TSPIBitmap", [] { return std::unique_ptr<Graphic>(new TSPIBitmap); },
                                  &Bitmap::StaticClass()};
    return cls;
}

void TSPIBitmap::Assign(const Graphic& source) {
    if (const auto* other = dynamic_cast<const TSPIBitmap*>(&source)) {
        RetryAt128 = other->RetryAt128;
        InSPI = other->InSPI;
    }
    Bitmap::Assign(source);
}

// Runs at the start of each load, so a change to the public settings takes effect with the next
// one.
void TSPIBitmap::CopySettings() {
    inSPIAble_.RetryAt128 = RetryAt128;
    inSPIAble_.InSPI = InSPI;
}

void TSPIBitmap::LoadFromFile(const QString& fileName) {
    CopySettings();
    inSPIAble_.LoadFromFile(fileName);
}

void TSPIBitmap::LoadFromStream(Stream& stream) {
    CopySettings();
    inSPIAble_.LoadPicture(stream);
}

void TSPIBitmap::LoadFromStreamWithName(Stream& stream, const QString& fileName) {
    CopySettings();
    inSPIAble_.LoadFromStreamWithName(stream, fileName);
}

// The returned function holds a bare pointer to this bitmap and must not be called after the
// bitmap is destroyed.
TSPIBitmap::TSPILoadFromStreamWithNameEvent TSPIBitmap::OnLoadFromStreamWithName() const {
    auto* self = const_cast<TSPIBitmap*>(this);
    return [self](Stream& stream, const QString& fileName) { self->LoadFromStreamWithName(stream, fileName); };
}

void TSPIBitmap::DIBToBitmap(std::span<const uint8_t> bitmapInfo, std::span<const uint8_t> bits,
                             const TPictureInfoRec&, bool& success) {
    // The BMP reader keeps the colour table of a 1-, 4- or 8-bit picture as the bitmap's palette.
    MemoryStream image(DIBToBMPImage(bitmapInfo, bits));
    // If the reader throws, success stays false and the exception travels up through
    // DecodePicture, ending the load.
    Bitmap::LoadFromStream(image);
    success = true;
}

void TSPIBitmap::Progress(TProgressStage stage, uint8_t percentDone, bool redrawNow, const QString& message) {
    if (OnProgress) OnProgress(this, stage, percentDone, redrawNow, Rect{0, 0, Width(), Height()}, message);
}

void InitializeSPIBitmaps() { TSPIs::SetDefaultGraphicClass(&TSPIBitmap::StaticClass()); }

void FinalizeSPIBitmaps() { PictureFormats::Instance().UnregisterClass(TSPIBitmap::StaticClass()); }
