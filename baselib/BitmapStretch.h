#pragma once
// Stretching a rectangle of a bitmap onto a canvas, the printer's measurements, printing a bitmap
// fitted to the printable area, and small rectangle helpers shared by the windows and the builder.
#include "platform/ui/Rect.h"

#include <cstdint>

class Bitmap;
class Canvas;

// Through a 24-bit copy of the bitmap, stretch mode COLORONCOLOR.
void StretchBitmapDIB(Canvas& canvas, const Rect& destRect, const Bitmap& bitmap, const Rect& srcRect);
// From the bitmap's own pixels, stretch mode COLORONCOLOR.
void StretchBitmapBlt(Canvas& canvas, const Rect& destRect, const Bitmap& bitmap, const Rect& srcRect);
// The same two in the stretch mode given (1 to 4); another value leaves the canvas's mode in use.
// The canvas's own mode is restored afterwards.
void StretchBitmapDIBMode(Canvas& canvas, const Rect& destRect, const Bitmap& bitmap, const Rect& srcRect,
                          int32_t mode);
void StretchBitmapBltMode(Canvas& canvas, const Rect& destRect, const Bitmap& bitmap, const Rect& srcRect,
                          int32_t mode);

// The current printer's measurements in dots, inches and millimetres.
struct PrinterMetrics {
    long double DpiX, DpiY, DotsPerMmX, DotsPerMmY;
    long double PageWidthDots, PageHeightDots, PageWidthInch, PageHeightInch, PageWidthMm, PageHeightMm;
    long double PrintWidthDots, PrintHeightDots, PrintWidthInch, PrintHeightInch, PrintWidthMm, PrintHeightMm;
    long double OffsetXDots, OffsetXInch, OffsetXMm, OffsetYDots, OffsetYInch, OffsetYMm;
    long double MarginRightDots, MarginRightInch, MarginRightMm;
    long double MarginBottomDots, MarginBottomInch, MarginBottomMm;
};

// Fills the record from the current printer.
void GetPrinterMetrics(PrinterMetrics& metrics);
long double MmToPrinterX(const PrinterMetrics& metrics, long double mm);
long double MmToPrinterY(const PrinterMetrics& metrics, long double mm);

// Prints bitmap on the current printer's page (whose origin is the printable area's top-left
// corner) as large as the printable area allows, proportions kept, moved by leftMm and topMm;
// useStretchBlt other than 0 stretches from the bitmap's pixels, else through a 24-bit copy. The
// caller begins the document. A bitmap without pixels raises EZeroDivide and prints nothing.
void PrintBitmapFitted(const Bitmap& bitmap, int32_t useStretchBlt, long double leftMm, long double topMm);
void PrintBitmapFittedMode(const Bitmap& bitmap, int32_t mode, int32_t useStretchBlt, long double leftMm,
                           long double topMm);

// planes x bits per pixel, the two also given back.
int32_t GetBitmapColorDepth(const Bitmap& bitmap, int32_t& planes, int32_t& bitsPerPixel);
Rect NormalizedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Offsets that centre a box in an area; 0 along an axis where the box does not fit.
void CentreOffsets(int32_t areaWidth, int32_t areaHeight, int32_t boxWidth, int32_t boxHeight, int32_t& x, int32_t& y);
