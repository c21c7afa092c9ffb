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

// A new white 24-bit bitmap of the thumbnail size.
Bitmap BlankThumb(const ThumbJob& job);
// Loads path through the picture-format table and draws it fitted; failures leave Built false.
BuiltThumb BuildThumbnail(const QString& path, const ThumbJob& job);
// The bytes a thumbnail takes in the data file for the compression setting.
std::vector<uint8_t> StoredThumb(const Bitmap& thumb, int32_t val_cgrp);
