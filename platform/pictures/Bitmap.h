#pragma once
// A bitmap picture over a QImage: 24-bit RGB, or 8-bit indexed when the picture is palette-based.
// QImage makes it safe to use on any thread; copies share the pixels until one of them is changed.
#include "platform/pictures/Graphic.h"

#include <QImage>
#include <memory>

// The depth classes of a bitmap, with their stored values.
enum class PixelFormat {
    pfDevice = 0,
    pf1bit = 1,
    pf4bit = 2,
    pf8bit = 3,
    pf15bit = 4,
    pf16bit = 5,
    pf24bit = 6,
    pf32bit = 7,
    pfCustom = 8,
};

// The colour depth that a device-compatible bitmap reports.
constexpr int32_t DisplayBitsPerPixel = 24;

class Bitmap : public Graphic {
public:
    Bitmap();
    // A device-compatible bitmap of the given size, white.
    Bitmap(int32_t width, int32_t height);
    // Adopts image as a bitmap of the given depth; palette images are kept 8-bit indexed, any
    // other image becomes 24-bit RGB.
    Bitmap(QImage image, int32_t bitsPerPixel, ::PixelFormat format);
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    ~Bitmap() override;

    static const GraphicClass& StaticClass();
    const GraphicClass& ClassType() const override { return StaticClass(); }

    // Reads a BMP file image from the stream's position and leaves the stream after it.
    void LoadFromStream(Stream& stream) override;
    // Writes a BMP file image: 24 bits a pixel, or 8 bits with the colour table for a palette bitmap.
    void SaveToStream(Stream& stream) const;

    int32_t Width() const override { return image_.width(); }
    int32_t Height() const override { return image_.height(); }
    // Keeps the pixels that still fit; new pixels are white.
    void SetSize(int32_t width, int32_t height);
    void SetWidth(int32_t width) { SetSize(width, Height()); }
    void SetHeight(int32_t height) { SetSize(Width(), height); }

    ::PixelFormat PixelFormat() const { return format_; }
    // Converts the pixels to the depth class: 1, 4 and 8 bits give a palette bitmap, the others 24-bit RGB.
    void SetPixelFormat(::PixelFormat format);
    int32_t Planes() const { return 1; }
    int32_t BitsPerPixel() const { return bitsPerPixel_; }
    bool IsPaletteBased() const { return image_.format() == QImage::Format_Indexed8; }
    const QImage& Image() const { return image_; }

    // The bitmap's own canvas. Drawing on a palette bitmap first makes it 24-bit.
    ::Canvas& Canvas();

    // Stretches the whole bitmap into rect without smoothing.
    void Draw(::Canvas& canvas, const Rect& rect) const override;
    Bitmap ToBitmap() const override { return *this; }
    // Takes over source as a bitmap.
    void Assign(const Graphic& source) { *this = source.ToBitmap(); }

private:
    friend class Canvas;
    // The pixels for painting: detached and 24-bit.
    QImage& PaintImage();
    void Adopt(QImage image, int32_t bitsPerPixel, ::PixelFormat format);

    QImage image_;
    ::PixelFormat format_ = ::PixelFormat::pfDevice;
    int32_t bitsPerPixel_ = DisplayBitsPerPixel;
    std::unique_ptr<::Canvas> canvas_;  // made on first use; never copied, it points at its bitmap
};
