#pragma once
// Picture loading through the import plug-ins: TSPIBitmap, the bitmap class the plug-in host
// registers for their extensions, and its loader object TInSPIAble, which tries the native BMP
// reader and the plug-ins in a fixed order and turns a plug-in's DIB into a bitmap.
#include "platform/pictures/Bitmap.h"
#include "platform/text/Errors.h"
#include "platform/files/Streams.h"
#include "plugins/SPIs.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <vector>

// A head shorter than this is copied into a zero-filled buffer of this size for IsSupported.
constexpr int64_t SPIHeadSize = 2048;
// A failed attempt is repeated on the data from this offset.
constexpr int64_t SPIRetryOffset = 128;

// The graphic progress stages.
enum class TProgressStage : uint8_t { psStarting = 0, psRunning = 1, psEnding = 2 };

// What GetPictureInfo told about a picture.
struct TPictureInfoRec {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t XDensity = 0;
    uint16_t YDensity = 0;
    int16_t ColorDepth = 0;
    QString Info;
    bool Valid = false;
};

class TInSPIAble {
public:
    // The bitmap's progress notification; the bitmap adds itself as sender and its bounds.
    using ProgressEvent = std::function<void(TProgressStage stage, uint8_t percentDone, bool redrawNow,
                                             const QString& message)>;
    // The bitmap's DIBToBitmap: the BITMAPINFO and the pixel rows as the plug-in's blocks hold them.
    using DIBEvent = std::function<void(std::span<const uint8_t> bitmapInfo, std::span<const uint8_t> bits,
                                        const TPictureInfoRec& info, bool& success)>;

    TInSPIAble() = default;
    TInSPIAble(const TInSPIAble&) = delete;
    TInSPIAble& operator=(const TInSPIAble&) = delete;

    // Each raises EInvalidGraphic when no loader reads the picture.
    void LoadFromFile(const QString& fileName);
    void LoadFromStreamWithName(Stream& stream, const QString& fileName);
    void LoadPicture(Stream& stream);

    QString Ext;       // with its dot, only while a load with a name runs
    QString FileName;  // only while a load with a name runs
    QString NativeExt = QStringLiteral("BMP");
    // Opens the file and hands it to the bitmap's LoadFromStream.
    std::function<void(const QString& fileName)> NativeLoadFromFile;
    // The BMP reader, from the stream's position.
    std::function<void(Stream& stream)> NativeLoadFromStream;
    DIBEvent OnDIB;
    TInSPI* InSPI = nullptr;  // the only plug-in to try; nullptr for every loaded import plug-in
    ProgressEvent OnProgress;
    bool RetryAt128 = true;

private:
    friend int32_t SusieProgress(int32_t num, int32_t denom, int32_t data);
    class NameScope;

    bool TryNative(MemoryStream& data);
    bool TryPlugins(const MemoryStream& data);
    bool TryPlugin(const TInSPI& spi, const MemoryStream& data);
    bool Attempt(const TInSPI& spi, const uint8_t* data, int64_t length);
    TPictureInfoRec ReadPictureInfo(const TInSPI& spi, const uint8_t* data, int32_t length);
    bool DecodePicture(const TInSPI& spi, const uint8_t* data, int32_t length, const TPictureInfoRec& info);
    void Report(TProgressStage stage, uint8_t percentDone, bool redrawNow);

    // A failure inside the progress listener, kept until the plug-in has returned.
    std::exception_ptr progressFailure_;
};

// The progress callback handed to every GetPicture; data is the cookie of the loading TInSPIAble.
int32_t SusieProgress(int32_t num, int32_t denom, int32_t data);

// The text before the first NUL of the first size bytes, else exactly size bytes.
QString StringFromBuffer(const void* memory, size_t size);

// The BMP file image of a plug-in's DIB: file header, BITMAPINFO and rows copied as they are.
// Raises EInvalidGraphic when the header's sizes do not fit the blocks or the limits.
std::vector<uint8_t> DIBToBMPImage(std::span<const uint8_t> bitmapInfo, std::span<const uint8_t> bits);

// The colour count of a DIB: biClrUsed, or the full table of a 1-, 4- or 8-bit picture when 0.
uint32_t DIBColorCount(std::span<const uint8_t> bitmapInfo);

class TSPIBitmap : public Bitmap {
public:
    using TProgressEvent = std::function<void(TSPIBitmap* sender, TProgressStage stage, uint8_t percentDone,
                                              bool redrawNow, const Rect& rect, const QString& message)>;
    using TSPILoadFromStreamWithNameEvent = std::function<void(Stream& stream, const QString& fileName)>;

    TSPIBitmap();
    TSPIBitmap(const TSPIBitmap&) = delete;
    TSPIBitmap& operator=(const TSPIBitmap&) = delete;

    static const GraphicClass& StaticClass();
    const GraphicClass& ClassType() const override { return StaticClass(); }

    // Takes over the picture, and from another TSPIBitmap also its plug-in choice and retry.
    void Assign(const Graphic& source);
    void LoadFromFile(const QString& fileName) override;
    void LoadFromStream(Stream& stream) override;
    virtual void LoadFromStreamWithName(Stream& stream, const QString& fileName);
    // This bitmap's LoadFromStreamWithName, for any holder of a graphic.
    TSPILoadFromStreamWithNameEvent OnLoadFromStreamWithName() const;

    // The loader's OnDIB: loads the plug-in's DIB as a BMP file image.
    void DIBToBitmap(std::span<const uint8_t> bitmapInfo, std::span<const uint8_t> bits, const TPictureInfoRec& info,
                     bool& success);

    TInSPI* InSPI = nullptr;  // the only plug-in to try; nullptr for every loaded import plug-in
    bool RetryAt128 = true;
    TProgressEvent OnProgress;

private:
    void CopySettings();
    void Progress(TProgressStage stage, uint8_t percentDone, bool redrawNow, const QString& message);

    TInSPIAble inSPIAble_;
};

// At start: makes TSPIBitmap the class the plug-in host registers. At the end: withdraws it, with
// every format entered under it, from the picture-format table.
void InitializeSPIBitmaps();
void FinalizeSPIBitmaps();
