#pragma once
// A JPEG picture decoded by libjpeg at full size with the accurate inverse transform into 24-bit RGB
// (grayscale and CMYK pictures too), row by row from the stream. Nothing is encoded.
//
// A load can keep fewer pixels than the picture has: exactly those that a nearest-neighbour stretch
// to a smaller size takes (the pixel at the centre of each target pixel), so that a thumbnail needs
// neither the whole picture in memory nor the colour work of the rows it skips. A picture in several
// scans then keeps whole only the coefficients of the rows it draws (see JpegCoefficientStore).
#include "platform/pictures/Bitmap.h"

#include <QSize>
#include <functional>

class JPEGImage : public Graphic {
public:
    // Called once the header is read, with the picture's size; returns the size to sample to (the
    // picture's own size keeps every pixel).
    using SampleSizeFor = std::function<QSize(int32_t width, int32_t height)>;
    // Called before the decode starts with all the memory it takes, the kept pixels included, and
    // again with more should the decode have to be done again in full. It may block, or raise to
    // refuse the picture.
    using TakeMemory = std::function<void(int64_t bytes)>;

    static const GraphicClass& StaticClass();
    const GraphicClass& ClassType() const override { return StaticClass(); }

    // Decodes the rest of the stream. Damaged data raises EInvalidGraphic; a cut-off file keeps
    // what was decoded (the missing rows grey) and sets Warning. The load passes the thread's
    // LoadScope gate between rows and takes at most its memory; a stop raises EAbort.
    void LoadFromStream(Stream& stream) override;
    // The next loads keep the pixels of the size that sampleSize returns (empty: every pixel) and
    // tell takeMemory what they need.
    void SetSampling(SampleSizeFor sampleSize, TakeMemory takeMemory) {
        sampleSize_ = std::move(sampleSize);
        takeMemory_ = std::move(takeMemory);
    }

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    // Stretches the kept pixels into rect without smoothing: the picture itself when every pixel
    // was kept, or drawn into a rectangle of the sampled size.
    void Draw(Canvas& canvas, const Rect& rect) const override { bitmap_.Draw(canvas, rect); }
    // The kept pixels, shared, as a 24-bit bitmap.
    Bitmap ToBitmap() const override { return bitmap_; }
    // libjpeg's first warning about the last picture loaded; empty when there was none.
    const QString& Warning() const { return warning_; }

private:
    SampleSizeFor sampleSize_;
    TakeMemory takeMemory_;
    Bitmap bitmap_;
    int32_t width_ = 0, height_ = 0;
    QString warning_;
};

// The source pixel that the nearest-neighbour stretch of count pixels onto kept pixels takes for
// kept pixel d (the one under its centre).
inline int64_t SampledIndex(int64_t d, int64_t kept, int64_t count) { return (2 * d + 1) * count / (2 * kept); }
