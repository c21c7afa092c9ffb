/*
 * Holds the pixels in one of two layouts, 8-bit indexed or RGB888, beside a depth that is only
 * reported. Adopt brings a given image into one of these layouts, and resizing and painting count
 * on it. Loading and saving go through the BMP functions, while drawing goes through a canvas that
 * calls back into PaintImage for writable pixels.
 */
#include "platform/pictures/Bitmap.h"

#include "platform/pictures/BmpFile.h"
#include "platform/pictures/Canvas.h"
#include "platform/text/Errors.h"

#include <algorithm>
#include <cstring>

namespace {
const QString MsgFormatNotConvertible = QStringLiteral("ビットマップをこの形式に変換できません");
}

Bitmap::Bitmap() = default;

Bitmap::Bitmap(int32_t width, int32_t height) { SetSize(width, height); }

Bitmap::Bitmap(QImage image, int32_t bitsPerPixel, ::PixelFormat format) {
    Adopt(std::move(image), bitsPerPixel, format);
}

Bitmap::Bitmap(const Bitmap& other)
    : Graphic(other), image_(other.image_), format_(other.format_), bitsPerPixel_(other.bitsPerPixel_) {}

// The target keeps its own canvas, which points at this object and so goes on to paint the newly
// assigned pixels.
Bitmap& Bitmap::operator=(const Bitmap& other) {
    image_ = other.image_;
    format_ = other.format_;
    bitsPerPixel_ = other.bitsPerPixel_;
    return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : image_(std::move(other.image_)), format_(other.format_), bitsPerPixel_(other.bitsPerPixel_) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    image_ = std::move(other.image_);
    format_ = other.format_;
    bitsPerPixel_ = other.bitsPerPixel_;
    return *this;
}

Bitmap::~Bitmap() = default;

const GraphicClass& Bitmap::StaticClass() {
    static const GraphicClass cls{"Bitmap", []() -> std::unique_ptr<Graphic> { return std::make_unique<Bitmap>(); },
                                  nullptr};
    return cls;
}

void Bitmap::Adopt(QImage image, int32_t bitsPerPixel, ::PixelFormat format) {
    // One-bit images are widened to a byte per pixel, because SetSize copies rows on the basis of
    // one or three bytes per pixel.
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_Indexed8);
    else if (!image.isNull() && image.format() != QImage::Format_Indexed8 && image.format() != QImage::Format_RGB888)
        image = image.convertToFormat(QImage::Format_RGB888);
    image_ = std::move(image);
    bitsPerPixel_ = bitsPerPixel;
    format_ = format;
}

// The new bitmap is complete before it is assigned, so a read that throws leaves the old picture
// unchanged.
void Bitmap::LoadFromStream(Stream& stream) { *this = ReadBmpFile(stream); }

void Bitmap::SaveToStream(Stream& stream) const { WriteBmpFile(stream, image_); }

void Bitmap::SetSize(int32_t width, int32_t height) {
    if (width == Width() && height == Height()) return;
    if (width <= 0 || height <= 0) {
        // The colour table goes with the pixels: a palette bitmap that is emptied and then sized
        // again comes back as RGB888.
        image_ = QImage();
        return;
    }
    const bool indexed = IsPaletteBased();
    CheckPictureSize(width, height, indexed ? 1 : 3);
    QImage sized(width, height, indexed ? QImage::Format_Indexed8 : QImage::Format_RGB888);
    if (sized.isNull()) throw EInvalidGraphic(MsgInvalidBitmap);
    // The table must be set before the fill, which looks white up in it; without a white entry the
    // new pixels get index 0.
    if (indexed) sized.setColorTable(image_.colorTable());
    sized.fill(Qt::white);
    const int rows = std::min(height, Height());
    const size_t bytes = size_t(std::min(width, Width())) * (indexed ? 1 : 3);
    for (int y = 0; y < rows; ++y) std::memcpy(sized.scanLine(y), image_.constScanLine(y), bytes);
    image_ = std::move(sized);
}

// Accepted formats all keep RGB888 pixels and differ in the reported depth: pf16bit reports 16
// bits over 24-bit pixels. An unsupported format throws before anything changes.
void Bitmap::SetPixelFormat(::PixelFormat format) {
    int32_t bits = 0;
    switch (format) {
    case ::PixelFormat::pfDevice: bits = DisplayBitsPerPixel; break;
    case ::PixelFormat::pf15bit:
    case ::PixelFormat::pf16bit: bits = 16; break;
    case ::PixelFormat::pf24bit: bits = 24; break;
    case ::PixelFormat::pf32bit: bits = 32; break;
    default: throw EInvalidGraphic(MsgFormatNotConvertible);
    }
    if (IsPaletteBased()) image_ = image_.convertToFormat(QImage::Format_RGB888);
    format_ = format;
    bitsPerPixel_ = bits;
}

::Canvas& Bitmap::Canvas() {
    if (!canvas_) canvas_ = std::make_unique<::Canvas>(*this);
    return *canvas_;
}

// May return a null image, which Canvas::Paint tests for.
QImage& Bitmap::PaintImage() {
    if (IsPaletteBased()) {
        image_ = image_.convertToFormat(QImage::Format_RGB888);
        format_ = ::PixelFormat::pf24bit;
        bitsPerPixel_ = 24;
    }
    if (!image_.isNull()) image_.bits();  // detaches from every copy before the pixels change
    return image_;
}

void Bitmap::Draw(::Canvas& canvas, const Rect& rect) const {
    canvas.StretchBlt(rect, *this, {0, 0, Width(), Height()}, StretchMode::COLORONCOLOR);
}
