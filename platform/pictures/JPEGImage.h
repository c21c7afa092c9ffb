#pragma once
// A JPEG picture decoded by libjpeg at full size with the accurate inverse transform into 24-bit RGB
// (grayscale and CMYK pictures too). Nothing is encoded.
#include "platform/pictures/Bitmap.h"

class JPEGImage : public Graphic {
public:
    static const GraphicClass& StaticClass();
    const GraphicClass& ClassType() const override { return StaticClass(); }

    // Decodes the rest of the stream. Damaged data raises EInvalidGraphic; a cut-off file keeps
    // what was decoded (the missing rows grey) and sets Warning.
    void LoadFromStream(Stream& stream) override;

    int32_t Width() const override { return bitmap_.Width(); }
    int32_t Height() const override { return bitmap_.Height(); }
    // Stretches the picture into rect without smoothing.
    void Draw(Canvas& canvas, const Rect& rect) const override { bitmap_.Draw(canvas, rect); }
    // The decoded pixels, shared, as a 24-bit bitmap.
    Bitmap ToBitmap() const override { return bitmap_; }
    // libjpeg's first warning about the last picture loaded; empty when there was none.
    const QString& Warning() const { return warning_; }

private:
    Bitmap bitmap_;
    QString warning_;
};
