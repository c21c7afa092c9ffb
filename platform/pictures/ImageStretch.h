#pragma once
// Stretching a rectangle of a picture onto another, in the four stretch modes of the canvases.
#include "platform/ui/Rect.h"

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <optional>

// How pixels are combined when a picture is stretched, with the stored values of the modes.
enum class StretchMode : int32_t {
    BLACKONWHITE = 1,  // the darkest of the covered source pixels (channel by channel)
    WHITEONBLACK = 2,  // the brightest of the covered source pixels
    COLORONCOLOR = 3,  // the nearest source pixel, no smoothing
    HALFTONE = 4,      // smooth: the average of the covered pixels, or interpolated when enlarging
};

// The mode a stored value names; none for a value outside 1..4.
std::optional<StretchMode> StretchModeFromValue(int32_t value);

// Draws the srcRect part of source stretched into destRect. out is a 24-bit RGB image whose pixel
// (0, 0) stands at origin in destination coordinates; only its pixels inside destRect change.
// Source coordinates outside the picture repeat its edge. Empty rectangles draw nothing.
void StretchImage(QImage& out, QPoint origin, const Rect& destRect, const QImage& source, const Rect& srcRect,
                  StretchMode mode);
