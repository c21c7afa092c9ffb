/*
 * Resamples a rectangle of one image into another by treating the two axes separately. TapFor maps
 * a destination coordinate to a run of source pixels and their weights; StretchImage works out the
 * column taps once, then one row tap per line, and Combine merges the pixels where the two runs
 * cross. Only destination pixels that out holds are computed. Taps may point outside the source,
 * so each fetch clamps its coordinates first.
 */
#include "platform/pictures/ImageStretch.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t FullWeight = 256;  // fixed-point unit of the interpolation weights

// The source pixels that make one destination pixel along one axis.
struct AxisTap {
    int64_t first = 0;
    int32_t count = 1;
    int32_t secondWeight = -1;  // interpolation weight of the second of two pixels; -1: all pixels weigh 1
};

AxisTap TapFor(int64_t d, int64_t dn, int64_t s0, int64_t sn, StretchMode mode) {
    AxisTap t;
    const bool enlarging = sn < dn;
    if (mode == StretchMode::COLORONCOLOR) {
        // Samples under the centre of the destination pixel: 4 pixels onto 2 take source pixels 1
        // and 3.
        t.first = s0 + (2 * d + 1) * sn / (2 * dn);
    } else if (mode == StretchMode::HALFTONE && enlarging) {
        // Pixel centres lie half a pixel in, hence the half unit taken off. For 2 pixels onto 4, d
        // = 1 gives 192 - 128 = 64, a blend of 192 parts of pixel 0 and 64 of pixel 1; d = 0 gives
        // -64, which is clamped to pixel 0 alone.
        const int64_t centre = (2 * d + 1) * sn * FullWeight / (2 * dn) - FullWeight / 2;  // in 1/256 pixels
        const int64_t whole = std::max<int64_t>(0, centre) / FullWeight;
        t.first = s0 + whole;
        t.secondWeight = int32_t(std::max<int64_t>(0, centre) - whole * FullWeight);
        // The last source pixel has no right-hand neighbour to blend with, so it stands alone.
        t.count = whole + 1 < sn ? 2 : 1;
    } else {
        // Start rounds down and end rounds up, so a partly covered pixel counts in full and
        // neighbours may share it: 5 pixels onto 2 give pixels 0 to 2 and 2 to 4.
        const int64_t a = d * sn / dn;
        const int64_t b = ((d + 1) * sn + dn - 1) / dn;
        t.first = s0 + a;
        t.count = int32_t(std::max<int64_t>(1, b - a));
    }
    return t;
}

// Interpolated taps add up to FullWeight whether they have one pixel or two; other taps add up to
// their pixel count. Combine divides by the total, so the two kinds can meet on different axes.
int32_t TapWeight(const AxisTap& t, int32_t k) {
    if (t.secondWeight < 0) return 1;
    if (t.count == 1) return FullWeight;
    return k == 0 ? FullWeight - t.secondWeight : t.secondWeight;
}

// Holds the image by reference, so the image must outlive it; the colour table is fetched once for
// all pixels.
struct SourcePixels {
    const QImage& image;
    QList<QRgb> colors;
    bool indexed;

    explicit SourcePixels(const QImage& i)
        : image(i), colors(i.colorTable()), indexed(i.format() == QImage::Format_Indexed8) {}

    void Fetch(const uchar* row, int64_t x, int32_t rgb[3]) const {
        if (!indexed) {
            const uchar* p = row + 3 * x;
            rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
            return;
        }
        const uchar index = row[x];
        // An index beyond the colour table reads as black.
        const QRgb c = index < colors.size() ? colors[index] : 0;
        rgb[0] = qRed(c), rgb[1] = qGreen(c), rgb[2] = qBlue(c);
    }
};

void Combine(const SourcePixels& src, const AxisTap& ty, const AxisTap& tx, StretchMode mode, uchar* dst) {
    const int64_t maxX = src.image.width() - 1, maxY = src.image.height() - 1;
    int64_t acc[3] = {0, 0, 0};
    int64_t total = 0;
    const bool least = mode == StretchMode::BLACKONWHITE, most = mode == StretchMode::WHITEONBLACK;
    // The minimum has to start at the top of the range; from 0 it could never rise to a real
    // value.
    if (least) acc[0] = acc[1] = acc[2] = 255;
    for (int32_t ky = 0; ky < ty.count; ++ky) {
        const uchar* row = src.image.constScanLine(int(std::clamp<int64_t>(ty.first + ky, 0, maxY)));
        const int32_t wy = TapWeight(ty, ky);
        for (int32_t kx = 0; kx < tx.count; ++kx) {
            int32_t rgb[3];
            src.Fetch(row, std::clamp<int64_t>(tx.first + kx, 0, maxX), rgb);
            const int64_t w = int64_t(wy) * TapWeight(tx, kx);
            for (int c = 0; c < 3; ++c) {
                if (least) acc[c] = std::min<int64_t>(acc[c], rgb[c]);
                else if (most) acc[c] = std::max<int64_t>(acc[c], rgb[c]);
                else acc[c] += rgb[c] * w;
            }
            total += w;
        }
    }
    // Adding half the total rounds the average to nearest: 10 and 13 with weight 1 each give (23 +
    // 1) / 2 = 12.
    for (int c = 0; c < 3; ++c) dst[c] = uchar(least || most ? acc[c] : (acc[c] + total / 2) / total);
}

}  // namespace

std::optional<StretchMode> StretchModeFromValue(int32_t value) {
    // The range test is enough before the cast because the modes' values run from 1 to 4 without a
    // gap.
    if (value < int32_t(StretchMode::BLACKONWHITE) || value > int32_t(StretchMode::HALFTONE)) return std::nullopt;
    return static_cast<StretchMode>(value);
}

void StretchImage(QImage& out, QPoint origin, const Rect& destRect, const QImage& source, const Rect& srcRect,
                  StretchMode mode) {
    if (destRect.IsEmpty() || srcRect.IsEmpty() || source.isNull() || out.format() != QImage::Format_RGB888) return;
    const QImage converted = source.format() == QImage::Format_RGB888 || source.format() == QImage::Format_Indexed8
                                 ? source
                                 : source.convertToFormat(QImage::Format_RGB888);
    const SourcePixels src(converted);
    // The destination pixels that out holds, in destination coordinates.
    const int64_t x0 = std::max<int64_t>(destRect.Left, origin.x());
    const int64_t x1 = std::min<int64_t>(destRect.Right, int64_t(origin.x()) + out.width());
    const int64_t y0 = std::max<int64_t>(destRect.Top, origin.y());
    const int64_t y1 = std::min<int64_t>(destRect.Bottom, int64_t(origin.y()) + out.height());
    if (x0 >= x1 || y0 >= y1) return;
    // Column taps are the same for every row. They are measured from destRect rather than from the
    // clipped edge, so an image drawn in separate pieces samples the same pixels as one drawn
    // whole.
    std::vector<AxisTap> columns(size_t(x1 - x0));
    for (int64_t x = x0; x < x1; ++x)
        columns[size_t(x - x0)] = TapFor(x - destRect.Left, destRect.Width(), srcRect.Left, srcRect.Width(), mode);
    const int64_t maxX = converted.width() - 1, maxY = converted.height() - 1;
    for (int64_t y = y0; y < y1; ++y) {
        const AxisTap ty = TapFor(y - destRect.Top, destRect.Height(), srcRect.Top, srcRect.Height(), mode);
        const uchar* row = converted.constScanLine(int(std::clamp<int64_t>(ty.first, 0, maxY)));
        uchar* dst = out.scanLine(int(y - origin.y())) + 3 * (x0 - origin.x());
        for (const AxisTap& tx : columns) {
            // One source pixel makes the destination pixel as it is, in every mode.
            if (ty.count == 1 && tx.count == 1) {
                int32_t rgb[3];
                src.Fetch(row, std::clamp<int64_t>(tx.first, 0, maxX), rgb);
                dst[0] = uchar(rgb[0]), dst[1] = uchar(rgb[1]), dst[2] = uchar(rgb[2]);
            } else {
                Combine(src, ty, tx, mode, dst);
            }
            dst += 3;
        }
    }
}
