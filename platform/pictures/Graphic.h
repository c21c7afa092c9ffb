#pragma once
// The base of every picture class: loading, size, drawing onto a canvas, and the class tags by
// which the picture-format table creates and withdraws picture classes.
#include "platform/ui/Rect.h"

#include <QString>
#include <cstdint>
#include <memory>

class Bitmap;
class Canvas;
class Graphic;
class Stream;

// Pictures come from outside files: their sizes are bounded before any allocation.
constexpr int32_t MaxPictureSide = 30000;         // wider or taller pictures are refused
constexpr int64_t MaxPictureBytes = 1LL << 30;    // pixel memory of one picture
constexpr int64_t MaxPictureFileBytes = 1LL << 30;  // encoded data read into memory at once

inline const QString MsgUnsupportedPicture = QStringLiteral("この形式の画像には対応していません");

// Raises EInvalidGraphic unless a width x height picture of bytesPerPixel bytes a pixel is allowed.
void CheckPictureSize(int64_t width, int64_t height, int bytesPerPixel);

// A picture class: its name, how to make an empty instance, and the class it derives from.
struct GraphicClass {
    const char* Name;
    std::unique_ptr<Graphic> (*Create)();
    const GraphicClass* Parent;  // nullptr for a class derived from Graphic directly

    // True for this class and every class derived from other.
    bool InheritsFrom(const GraphicClass& other) const;
};

class Graphic {
public:
    virtual ~Graphic() = default;
    virtual const GraphicClass& ClassType() const = 0;

    // Opens the file for reading (EFOpenError when it cannot, or when it is no regular file) and
    // loads it with LoadFromStream.
    virtual void LoadFromFile(const QString& fileName);
    // Reads the picture from the stream's position; a picture that does not read raises EInvalidGraphic.
    virtual void LoadFromStream(Stream& stream) = 0;

    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }

    // Draws the picture into rect of the canvas (stretched, unless the class draws at its own size).
    virtual void Draw(Canvas& canvas, const Rect& rect) const = 0;
    // The picture as a bitmap: by default a new 24-bit bitmap of the picture's size, white, with the
    // picture drawn at (0, 0).
    virtual Bitmap ToBitmap() const;
};
