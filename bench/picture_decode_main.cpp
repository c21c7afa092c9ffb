// Times the builder's per-file picture work on a 12-megapixel JPEG: load at full size through the
// picture-format table, then stretch into a 128 x 128 thumbnail.
//   picture_decode --decode FILE...
// only decodes each JPEG with libjpeg into RGB rows, as the bound of what any thumbnailer can do.
#include "platform/pictures/Bitmap.h"
#include "platform/pictures/Canvas.h"
#include "platform/pictures/Picture.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <string_view>
#include <vector>

namespace {

constexpr int PhotoWidth = 4000;
constexpr int PhotoHeight = 3000;
constexpr int Runs = 10;

// Encodes one row at a time, so a single 12,000-byte scanline is all the pixel data held here.
// False means that the file could not be opened or closed; a fatal encoder error ends the process
// inside jpeg_std_error's handler instead of returning.
bool WritePhoto(const QString& path) {
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (f == nullptr) return false;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = PhotoWidth;
    c.image_height = PhotoHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(PhotoWidth * 3);
    // The fixed seed and the unsigned wrap-around give the same noise, and so the same photo, on
    // every run.
    uint32_t noise = 12345;
    while (c.next_scanline < c.image_height) {
        const unsigned y = c.next_scanline;
        for (int x = 0; x < PhotoWidth; ++x) {
            noise = noise * 1103515245u + 12345u;
            // The gradient reaches 254 at x = 3999 and the noise adds 0 to 15, so a sum such as
            // 254 + 15 = 269 wraps to 13 in the byte.
            row[x * 3] = uint8_t(x * 255 / PhotoWidth + (noise >> 28));
            row[x * 3 + 1] = uint8_t(y * 255 / PhotoHeight);
            row[x * 3 + 2] = uint8_t((x ^ y) + (noise >> 29));
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(f) == 0;
}

// A whole decode to RGB with libjpeg's defaults, row by row into one buffer; false when the file
// cannot be opened or libjpeg gives up on it.
bool DecodeOnly(const char* path, std::vector<uint8_t>& row) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    struct Errors {
        jpeg_error_mgr base;
        std::jmp_buf jump;
    } errors{};
    jpeg_decompress_struct d{};
    d.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<Errors*>(c->err)->jump, 1); };
    bool ok = false;
    if (setjmp(errors.jump) == 0) {
        jpeg_create_decompress(&d);
        jpeg_stdio_src(&d, f);
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_RGB;
        jpeg_start_decompress(&d);
        row.resize(size_t(d.output_width) * d.output_components);
        JSAMPROW r = row.data();
        while (d.output_scanline < d.output_height) jpeg_read_scanlines(&d, &r, 1);
        jpeg_finish_decompress(&d);
        ok = true;
    }
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    return ok;
}

int DecodeFiles(int count, char** paths) {
    std::vector<uint8_t> row;
    int failed = 0;
    for (int i = 0; i < count; ++i)
        if (!DecodeOnly(paths[i], row)) ++failed;
    if (failed > 0) std::fprintf(stderr, "picture_decode: %d of %d files not decoded\n", failed, count);
    return failed > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--decode") return DecodeFiles(argc - 2, argv + 2);
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.jpg");
    if (!WritePhoto(path)) return 1;
    double total = 0;
    for (int i = 0; i < Runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Picture picture;
        picture.LoadFromFile(path);
        Bitmap thumb(128, 128);
        thumb.Canvas().StretchDraw({0, 0, 128, 96}, *picture.Graphic());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf("12 MP JPEG to a 128 x 128 thumbnail: %.1f ms a file\n", total / Runs);
    return 0;
}
