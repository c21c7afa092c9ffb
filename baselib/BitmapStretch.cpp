/*
 * Stretches a rectangle of a bitmap onto a canvas and prints a whole bitmap scaled to the
 * printer's printable area. The four stretch functions meet in one helper that changes the
 * canvas's stretch mode for a single draw and then puts the old one back. A fitted print first
 * reads the printer's measurements, turns them into a destination rectangle and then draws through
 * one of those same stretch functions. No measurements are kept between calls, so a change of
 * printer takes effect with the next print.
 */
#include "baselib/BitmapStretch.h"

#include "platform/pictures/Bitmap.h"
#include "platform/pictures/Canvas.h"
#include "platform/text/Errors.h"
#include "platform/printing/Printer.h"

#include <algorithm>

namespace {

constexpr long double MmPerInch = 25.4L;

// Both routes give the same pixels here: the stretch reads palette bitmaps through their colour
// table, which is what the 24-bit copy would hold.
void StretchWithMode(Canvas& canvas, const Rect& destRect, const Bitmap& bitmap, const Rect& srcRect,
                     StretchMode mode) {
    // The call hands back the mode it replaces, which is the value the last line needs to leave
    // the canvas as the caller had it.
    const StretchMode previous = canvas.SetStretchMode(mode);
    canvas.StretchBlt(destRect, bitmap, srcRect);
    canvas.SetStretchMode(previous);
}

void StretchWithValue(Canvas& canvas, const Rect& destRect, const Bitmap& bitmap, const Rect& srcRect,
                      int32_t mode) {
    // A number that maps to no mode falls back to the canvas's current one, so the switch and the
    // restore then change nothing.
    StretchWithMode(canvas, destRect, bitmap, srcRect, StretchModeFromValue(mode).value_or(canvas.StretchMode()));
}

// The destination of a fitted print; the bitmap must have pixels.
Rect FittedRect(const Bitmap& bitmap, long double leftMm, long double topMm) {
    PrinterMetrics m;
    GetPrinterMetrics(m);
    // This must stand before the divisions: a long double division by zero gives infinity instead
    // of raising, and converting that to int32_t is undefined.
    if (bitmap.Width() == 0 || bitmap.Height() == 0) throw EZeroDivide(MsgZeroDivide);
    const long double w = bitmap.Width(), h = bitmap.Height();
    const long double sx = m.PrintWidthDots / w, sy = m.PrintHeightDots / h;
    // The smaller ratio keeps both sides inside the printable area. With 4800 x 6600 dots and a
    // 1600 x 1100 bitmap, sx is 3 and sy is 6, so the scale is 3 and the picture becomes 4800 x
    // 3300.
    const long double scale = sx < sy ? sx : sy;
    const long double offX = MmToPrinterX(m, leftMm), offY = MmToPrinterY(m, topMm);
    // The offsets move the rectangle without shrinking it, so a positive one can push the picture
    // past the printable edge. Fractions are dropped only after the sum: at 600 dpi, 10 mm is
    // 236.22 dots, so a width of 4800 runs from 236 to 5036.
    return {int32_t(offX), int32_t(offY), int32_t(w * scale + offX), int32_t(h * scale + offY)};
}

}  // namespace

void StretchBitmapDIB(Canvas& canvas, const Rect& destRect, const Bitmap& bitmap, const Rect& srcRect) {
    StretchWithMode(canvas, destRect, bitmap, srcRect, StretchMode::COLORONCOLOR);
}

void StretchBitmapBlt(Canvas& canvas, const Rect& destRect, const Bitmap& bitmap, const Rect& srcRect) {
    StretchWithMode(canvas, destRect, bitmap, srcRect, StretchMode::COLORONCOLOR);
}

void StretchBitmapDIBMode(Canvas& canvas, const Rect& destRect, const Bitmap& bitmap, const Rect& srcRect,
                          int32_t mode) {
    StretchWithValue(canvas, destRect, bitmap, srcRect, mode);
}

void StretchBitmapBltMode(Canvas& canvas, const Rect& destRect, const Bitmap& bitmap, const Rect& srcRect,
                          int32_t mode) {
    StretchWithValue(canvas, destRect, bitmap, srcRect, mode);
}

// Works in dots first and derives inches and millimetres from them, so the resolution and the dots
// per millimetre have to be set before the rest.
void GetPrinterMetrics(PrinterMetrics& m) {
    const Printer& printer = CurrentPrinter();
    m.DpiX = printer.DpiX();
    m.DpiY = printer.DpiY();
    m.DotsPerMmX = m.DpiX / MmPerInch;
    m.DotsPerMmY = m.DpiY / MmPerInch;
    m.PageWidthDots = printer.PhysicalPageSize().width();
    m.PageHeightDots = printer.PhysicalPageSize().height();
    m.PageWidthInch = m.PageWidthDots / m.DpiX;
    m.PageHeightInch = m.PageHeightDots / m.DpiY;
    m.PageWidthMm = m.PageWidthDots / m.DotsPerMmX;
    m.PageHeightMm = m.PageHeightDots / m.DotsPerMmY;
    m.PrintWidthDots = printer.PageWidth();
    m.PrintHeightDots = printer.PageHeight();
    m.PrintWidthInch = m.PrintWidthDots / m.DpiX;
    m.PrintHeightInch = m.PrintHeightDots / m.DpiY;
    m.PrintWidthMm = m.PrintWidthDots / m.DotsPerMmX;
    m.PrintHeightMm = m.PrintHeightDots / m.DotsPerMmY;
    m.OffsetXDots = printer.PrintingOffset().x();
    m.OffsetXInch = m.OffsetXDots / m.DpiX;
    m.OffsetXMm = m.OffsetXDots / m.DotsPerMmX;
    m.OffsetYDots = printer.PrintingOffset().y();
    m.OffsetYInch = m.OffsetYDots / m.DpiY;
    m.OffsetYMm = m.OffsetYDots / m.DotsPerMmY;
    // What remains of the sheet after the unprintable strip on the left and the printable width:
    // 4960 - (4800 + 80) leaves 80 dots. The inch and millimetre margins repeat this in their own
    // units.
    m.MarginRightDots = m.PageWidthDots - (m.PrintWidthDots + m.OffsetXDots);
    m.MarginRightInch = m.PageWidthInch - (m.PrintWidthInch + m.OffsetXInch);
    m.MarginRightMm = m.PageWidthMm - (m.PrintWidthMm + m.OffsetXMm);
    m.MarginBottomDots = m.PageHeightDots - (m.PrintHeightDots + m.OffsetYDots);
    m.MarginBottomInch = m.PageHeightInch - (m.PrintHeightInch + m.OffsetYInch);
    m.MarginBottomMm = m.PageHeightMm - (m.PrintHeightMm + m.OffsetYMm);
}

long double MmToPrinterX(const PrinterMetrics& metrics, long double mm) { return mm * metrics.DotsPerMmX; }

long double MmToPrinterY(const PrinterMetrics& metrics, long double mm) { return mm * metrics.DotsPerMmY; }

void PrintBitmapFitted(const Bitmap& bitmap, int32_t useStretchBlt, long double leftMm, long double topMm) {
    // Computed before the printer's canvas is touched, so a bitmap without pixels raises with
    // nothing drawn.
    const Rect dest = FittedRect(bitmap, leftMm, topMm);
    Canvas printerCanvas(CurrentPrinter().Canvas());
    const Rect src{0, 0, bitmap.Width(), bitmap.Height()};
    if (useStretchBlt != 0) StretchBitmapBlt(printerCanvas, dest, bitmap, src);
    else StretchBitmapDIB(printerCanvas, dest, bitmap, src);
}

void PrintBitmapFittedMode(const Bitmap& bitmap, int32_t mode, int32_t useStretchBlt, long double leftMm,
                           long double topMm) {
    const Rect dest = FittedRect(bitmap, leftMm, topMm);
    Canvas printerCanvas(CurrentPrinter().Canvas());
    // The source is the whole bitmap; fitting is done by the destination alone.
    const Rect src{0, 0, bitmap.Width(), bitmap.Height()};
    if (useStretchBlt != 0) StretchBitmapBltMode(printerCanvas, dest, bitmap, src, mode);
    else StretchBitmapDIBMode(printerCanvas, dest, bitmap, src, mode);
}

int32_t GetBitmapColorDepth(const Bitmap& bitmap, int32_t& planes, int32_t& bitsPerPixel) {
    planes = bitmap.Planes();
    bitsPerPixel = bitmap.BitsPerPixel();
    return planes * bitsPerPixel;
}

Rect NormalizedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Sorts each axis on its own, so any two opposite corners will do: (50, 10, 20, 40) becomes
    // (20, 10, 50, 40).
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

void CentreOffsets(int32_t areaWidth, int32_t areaHeight, int32_t boxWidth, int32_t boxHeight, int32_t& x, int32_t& y) {
    // An odd remainder is rounded down, leaving the extra unit on the far side: area 100 and box
    // 41 give 29 before and 30 after.
    x = areaWidth > boxWidth ? (areaWidth - boxWidth) / 2 : 0;
    y = areaHeight > boxHeight ? (areaHeight - boxHeight) / 2 : 0;
}
