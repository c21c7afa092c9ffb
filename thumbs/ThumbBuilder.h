#pragma once
// The work for one file: picture -> fitted 24-bit thumbnail on white, and its stored form.
// No shared state, so that several files can be built at once ahead of the walk.
#include "platform/pictures/Bitmap.h"

#include <QString>
#include <vector>

struct ThumbJob {
    int32_t Width = 128;
    int32_t Height = 128;
    int32_t val_nitviw = 1;  // 1: a file that is no picture gets its shell icon
    int32_t val_cgrp = 0;    // 0: plain BMP image; 1..3: compressed at that level
};

struct BuiltThumb {
    bool Loaded = false;  // a picture, or the shell icon standing in for one, was loaded
    bool Built = false;   // Thumb holds the drawn thumbnail and Stored its stored form
    Bitmap Thumb;         // Width x Height, 24 bits, white where the picture does not reach
    int32_t ImageWidth = 0, ImageHeight = 0, Planes = 0, BitsPerPixel = 0;
    std::vector<uint8_t> Stored;
};

// The memory that the decodes of several builds share.
class DecodeBudget {
public:
    virtual ~DecodeBudget() = default;
    // Waits until bytes of decode memory are free and takes them; raises EInvalidGraphic for more
    // than one picture may take, EAbort when the builds are stopped meanwhile.
    virtual void Acquire(int64_t bytes) = 0;
    virtual void Release(int64_t bytes) = 0;
    // The most that one picture may take.
    virtual int64_t Whole() const = 0;
};

// A new white 24-bit bitmap of the thumbnail size.
Bitmap BlankThumb(const ThumbJob& job);
// Loads path through the picture-format table and draws it fitted; failures leave Built false.
// A JPEG is decoded keeping only the pixels the thumbnail takes. With a budget the decode first
// takes its memory from it. A stopped load (see LoadScope) raises EAbort.
BuiltThumb BuildThumbnail(const QString& path, const ThumbJob& job, DecodeBudget* budget = nullptr);
// BuildThumbnail without the stored form: Thumb alone, for a drawing at any size.
BuiltThumb DrawThumbnail(const QString& path, const ThumbJob& job, DecodeBudget* budget = nullptr);
// The bytes a thumbnail takes in the data file for the compression setting.
std::vector<uint8_t> StoredThumb(const Bitmap& thumb, int32_t val_cgrp);
