/*
 * Scales a picture's size to a box by the larger of its two side ratios, so small pictures are
 * enlarged as well.
 */
#include "thumbs/FitThumbRect.h"

#include "platform/text/Errors.h"

Rect FitThumbRect(int32_t srcWidth, int32_t srcHeight, int32_t boxWidth, int32_t boxHeight) {
    if (boxWidth <= 0 || boxHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
        throw EInvalidGraphic(QStringLiteral("画像の大きさが不正です"));
    const long double sx = static_cast<long double>(srcWidth) / boxWidth;
    const long double sy = static_cast<long double>(srcHeight) / boxHeight;
    const long double scale = sy >= sx ? sy : sx;
    Rect r;
    r.Right = static_cast<int32_t>(srcWidth / scale);
    r.Bottom = static_cast<int32_t>(srcHeight / scale);
    // A 200 x 400 picture in a 128 x 128 box has scale 3.125 and Right 64; o is (127 - 64) / 2 =
    // 31, so it spans 31 to 95.
    if (boxWidth - 1 > r.Right) {
        const int32_t o = (boxWidth - 1 - r.Right) / 2;
        r.Left = o;
        r.Right += o;
    }
    return r;
}
