/*
 * Makes picture files in memory for tests to write out. EncodeJpeg() drives libjpeg directly,
 * because the kinds differ in colour space, sampling, scan order and markers; EncodeWithQt()
 * leaves other formats to Qt. RampImage() supplies source pictures that depend only on size and
 * seed.
 */
#include "support/PictureFixtures.h"

#include <QBuffer>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

QByteArray EncodeJpeg(const QImage& source, JpegKind kind, int quality) {
    // Fixes the layout at three bytes per pixel in the order red, green, blue, which the row loop
    // relies on.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Starting from a null pointer, libjpeg allocates the buffer itself with malloc, hence the
    // free() at the end.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(image.width());
    c.image_height = JDIMENSION(image.height());
    const bool gray = kind == JpegKind::Grayscale || kind == JpegKind::ProgressiveGrayscale, cmyk = kind == JpegKind::Cmyk || kind == JpegKind::Ycck;
    c.input_components = gray ? 1 : cmyk ? 4 : 3;
    c.in_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // The defaults depend on in_color_space and overwrite the other parameters, so every
    // adjustment follows this call. The progressive scan script in turn depends on the final
    // colour space.
    jpeg_set_defaults(&c);
    if (kind == JpegKind::Ycck) jpeg_set_colorspace(&c, JCS_YCCK);
    jpeg_set_quality(&c, quality, TRUE);
    if (kind == JpegKind::Progressive || kind == JpegKind::ProgressiveYuv444 || kind == JpegKind::ProgressiveYuv422 ||
        kind == JpegKind::ProgressiveGrayscale)
        jpeg_simple_progression(&c);
    if (kind == JpegKind::Yuv444 || kind == JpegKind::Yuv422 || kind == JpegKind::ProgressiveYuv444 ||
        kind == JpegKind::ProgressiveYuv422) {
        // Chroma stays at 1 x 1, so the first component's factors decide the sampling: 2 x 1 gives
        // 4:2:2 and 1 x 1 gives 4:4:4.
        c.comp_info[0].h_samp_factor = kind == JpegKind::Yuv422 || kind == JpegKind::ProgressiveYuv422 ? 2 : 1;
        c.comp_info[0].v_samp_factor = 1;
    }
    if (kind == JpegKind::Restart) c.restart_in_rows = 1;
    jpeg_start_compress(&c, TRUE);
    if (kind == JpegKind::Exif) {
        static const char exif[] = "Exif\0\0MM\0*\0\0\0\x08\0\0";
        // Extra markers must be written after the start and before the first scanline. The size
        // comes from sizeof because the data contains zero bytes; the 1 taken off is the literal's
        // terminator.
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif), sizeof exif - 1);
    }
    std::vector<uint8_t> row(size_t(image.width()) * size_t(c.input_components));
    while (c.next_scanline < c.image_height) {
        const uchar* src = image.constScanLine(int(c.next_scanline));
        for (int x = 0; x < image.width(); ++x) {
            const uchar* p = src + 3 * x;
            uint8_t* px = &row[size_t(x) * size_t(c.input_components)];
            if (gray) {
                px[0] = uint8_t(qGray(p[0], p[1], p[2]));
            } else {
                // For CMYK these serve as inverted cyan, magenta and yellow: white, 255 in each,
                // means no ink.
                px[0] = p[0], px[1] = p[1], px[2] = p[2];
                if (cmyk) px[3] = 255;  // inverted: no black ink
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

QImage RampImage(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB888);
    // Red runs across and green down. At width 120 the last column has red 255 for seed 0, and
    // (255 + 40) % 256 = 39 for seed 1. The max() avoids dividing by zero when a side is one
    // pixel.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255 / std::max(1, width - 1) + seed * 40) % 256,
                                      (y * 255 / std::max(1, height - 1)) % 256, (seed * 77) % 256));
    return image;
}

QByteArray EncodeWithQt(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
