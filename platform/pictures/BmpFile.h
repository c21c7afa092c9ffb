#pragma once
// Reading and writing BMP file images (file header, information header, colour table, rows).
#include "platform/pictures/Bitmap.h"

class Stream;

// Reads the BMP file image at the stream's position: 1, 4 and 8 bits (also RLE8 and RLE4) as a
// palette bitmap; 16, 24 and 32 bits (also with bit fields) as 24-bit RGB. Leaves the stream after
// the image. Anything else, and images that are larger than the bytes present, raise EInvalidGraphic.
Bitmap ReadBmpFile(Stream& stream);

// Writes image (24-bit RGB or 8-bit indexed) as a BMP file image, rows bottom-up, padded to 4 bytes.
void WriteBmpFile(Stream& stream, const QImage& image);

inline const QString MsgInvalidBitmap = QStringLiteral("ビットマップ画像が正しくありません");
