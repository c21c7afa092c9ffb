/*
 * Turns an icon file held in a stream into one picture and draws it. LoadFromStream reads the
 * directory itself to choose an entry and find where the data ends, copies those bytes into memory
 * and lets Qt's ico reader decode the chosen entry. SetImage then brings the pixels into one
 * format. A load that fails throws before that step, so the earlier picture stays.
 */
#include "platform/pictures/Icon.h"

#include "platform/pictures/Canvas.h"
#include "platform/text/Errors.h"
#include "platform/files/Streams.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

const QString MsgInvalidIcon = QStringLiteral("アイコン画像が正しくありません");
constexpr int IconHeaderSize = 6;
constexpr int IconEntrySize = 16;
constexpr uint16_t IconType = 1;
constexpr int PreferredSide = 32;  // the size of a large icon

[[noreturn]] void Invalid() { throw EInvalidGraphic(MsgInvalidIcon); }

// Built byte by byte, low byte first, so neither the alignment of p nor the host's byte order
// matters.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(U16(p)) | uint32_t(U16(p + 2)) << 16; }

void ReadExact(Stream& stream, void* buffer, int64_t count) {
    if (count > 0 && stream.Read(buffer, count) != count) Invalid();
}

}  // namespace

const GraphicClass& Icon::StaticClass() {
    static const GraphicClass cls{"Icon", []() -> std::unique_ptr<Graphic> { return std::make_unique<Icon>(); },
                                  nullptr};
    return cls;
}

void Icon::LoadFromStream(Stream& stream) {
    const int64_t available = stream.Size() - stream.Position();
    uint8_t header[IconHeaderSize];
    ReadExact(stream, header, IconHeaderSize);
    const int count = U16(header + 4);
    if (U16(header) != 0 || U16(header + 2) != IconType || count == 0) Invalid();
    std::vector<uint8_t> entries(size_t(count) * IconEntrySize);
    ReadExact(stream, entries.data(), int64_t(entries.size()));

    // The file ends with the last image; the entry nearest to a large icon is shown.
    int64_t extent = IconHeaderSize + int64_t(entries.size());
    int best = 0;
    int bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = &entries[size_t(i) * IconEntrySize];
        // Offsets count from the start of the header; 64-bit sums keep two large 32-bit values
        // from wrapping.
        extent = std::max(extent, int64_t(U32(e + 12)) + U32(e + 8));
        const int w = e[0] == 0 ? 256 : e[0], h = e[1] == 0 ? 256 : e[1];
        const int distance = std::abs(w - PreferredSide) + std::abs(h - PreferredSide);
        // The strict comparison keeps the first of equals: 16 x 16 and 48 x 48 both score 32, so
        // the one listed earlier wins.
        if (i == 0 || distance < bestDistance) best = i, bestDistance = distance;
    }
    extent = std::min(extent, available);
    QByteArray bytes(qsizetype(extent), Qt::Uninitialized);
    // These bytes have already left the stream, but the reader needs them in front for the
    // entries' offsets to hold.
    std::copy(header, header + IconHeaderSize, bytes.data());
    std::copy(entries.begin(), entries.end(), bytes.data() + IconHeaderSize);
    const int64_t rest = extent - IconHeaderSize - int64_t(entries.size());
    ReadExact(stream, bytes.data() + IconHeaderSize + entries.size(), rest);

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    if (!reader.jumpToImage(best)) Invalid();
    const QImage image = reader.read();
    if (image.isNull()) Invalid();
    CheckPictureSize(image.width(), image.height(), 4);
    SetImage(image);
}

void Icon::SetImage(const QImage& image) { image_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied); }

void Icon::Draw(Canvas& canvas, const Rect& rect) const { canvas.DrawImage(rect.Left, rect.Top, image_); }
