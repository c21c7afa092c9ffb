/*
 * Holds the shared picture code: the size limit, the class-tag test, and default loading and
 * conversion through each class's own LoadFromStream and Draw.
 */
#include "platform/pictures/Graphic.h"

#include "platform/pictures/Bitmap.h"
#include "platform/pictures/Canvas.h"
#include "platform/text/Errors.h"
#include "platform/files/Streams.h"

namespace {
const QString MsgPictureTooLarge = QStringLiteral("画像が大きすぎます (%1 x %2)");
}

void CheckPictureSize(int64_t width, int64_t height, int bytesPerPixel) {
    // Sides are tested first, which keeps the 64-bit product from overflowing. Zero and negative
    // sizes pass, so callers test those themselves.
    if (width > MaxPictureSide || height > MaxPictureSide || width * height * bytesPerPixel > MaxPictureBytes)
        throw EInvalidGraphic(MsgPictureTooLarge.arg(width).arg(height));
}

bool GraphicClass::InheritsFrom(const GraphicClass& other) const {
    // Compares addresses, not names, so each class needs a single tag object.
    for (const GraphicClass* c = this; c != nullptr; c = c->Parent)
        if (c == &other) return true;
    return false;
}

void Graphic::LoadFromFile(const QString& fileName) {
    FileStream stream(fileName, FileMode::OpenRead, FileKind::Regular);
    LoadFromStream(stream);
}

Bitmap Graphic::ToBitmap() const {
    Bitmap bitmap(Width(), Height());
    Draw(bitmap.Canvas(), {0, 0, Width(), Height()});
    return bitmap;
}
