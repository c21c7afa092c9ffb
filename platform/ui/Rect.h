#pragma once
// A rectangle by its edges, right and bottom exclusive, as the drawing routines take it.
#include <QRect>
#include <cstdint>

struct Rect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // Empty and inverted rectangles give an empty QRect at their top-left corner.
    QRect ToQRect() const { return QRect(Left, Top, IsEmpty() ? 0 : Width(), IsEmpty() ? 0 : Height()); }
    static Rect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    bool operator==(const Rect&) const = default;
};
