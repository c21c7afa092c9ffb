#pragma once
// Thumbnails stored as a length-prefixed zlib stream of a delta-filtered BMP file image.
#include "platform/files/Streams.h"

#include <cstdint>
#include <vector>

constexpr int MaxThumbSide = 512;  // the options dialog's range for the thumbnail size
// A stored thumbnail's BMP file image: the file header, then at least the information header.
constexpr int32_t BmpFileHeaderBytes = 14;
constexpr int32_t MinBmpImageBytes = BmpFileHeaderBytes + 40;
// The largest BMP file image a thumbnail can have: file header, the largest information header,
// a full colour table and 32-bit rows of the largest side.
constexpr int64_t MaxThumbImageBytes = BmpFileHeaderBytes + 124 + 256 * 4 + int64_t(MaxThumbSide) * MaxThumbSide * 4;

// The stored compression value for a val_cgrp setting: 0 = plain image, 1..3 = compressed at that
// level; values beyond the range are brought into it so the record always tells how it was written.
int32_t ThumbCompressionFor(int32_t setting);

// Writes one compressed thumbnail of bmpImage (a BMP file image) at target's position. level 1, 2
// and 3 select zlib levels 1, the default and 9 (its low byte is the index; above 3 counts as 3).
// An image shorter than its two headers raises EReadError.
void CompressBitmap(std::vector<uint8_t> bmpImage, Stream& target, int32_t level);

// Reads one compressed thumbnail at source's position and returns the restored BMP file image;
// source ends after it. A cut, empty or damaged block, or one that inflates to more than
// MaxThumbImageBytes, raises EReadError.
std::vector<uint8_t> DecompressBitmap(Stream& source);
