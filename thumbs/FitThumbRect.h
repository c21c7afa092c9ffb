#pragma once
// The aspect-keeping fit of a picture into a thumbnail box: truncated, centred across, top-aligned.
#include "platform/ui/Rect.h"

// Raises EInvalidGraphic when a side of the box or the picture's size is 0.
Rect FitThumbRect(int32_t srcWidth, int32_t srcHeight, int32_t boxWidth, int32_t boxHeight);
