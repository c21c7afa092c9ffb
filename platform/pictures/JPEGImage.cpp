#include "platform/pictures/JPEGImage.h"

#include "platform/text/Errors.h"
#include "platform/files/Streams.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace {

const QString MsgInvalidJpeg = QStringLiteral("JPEG 画像を読み込めません: %1");
constexpr long MaxJpegWorkBytes = 2L << 30;  // libjpeg's own buffers (progressive coefficients)
constexpr int CmykComponents = 4;

// libjpeg reports a fatal error by calling error_exit, which must not return. It jumps back into
// the one function that called libjpeg; those functions hold no object with a destructor, so the
// jump skips no clean-up, and the error becomes an exception only after they returned.
struct JpegErrors {
    jpeg_error_mgr base;  // first, so that libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char warning[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    errors->base.format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

void JpegEmitMessage(j_common_ptr cinfo, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (level >= 0) return;  // trace messages
    if (errors->base.num_warnings++ == 0) errors->base.format_message(cinfo, errors->warning);
}

// Reads the header and fixes a full-size output of 24-bit RGB, or CMYK to be converted.
bool ReadHeader(jpeg_decompress_struct* cinfo, JpegErrors* errors, const uint8_t* data, unsigned long size) {
    if (setjmp(errors->jump)) return false;
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = MaxJpegWorkBytes;
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo->dct_method = JDCT_ISLOW;
    cinfo->scale_num = 1;
    cinfo->scale_denom = 1;
    jpeg_calc_output_dimensions(cinfo);
    return true;
}

// Pictures with an Adobe marker store CMYK inverted (0 is full ink).
void CmykToRgb(const uint8_t* cmyk, uint8_t* rgb, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, cmyk += CmykComponents, rgb += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned v = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = uint8_t((v * k + 127) / 255);
        }
    }
}

// Decodes every row straight into the picture's rows (CMYK through one row of its own).
bool DecodeRows(jpeg_decompress_struct* cinfo, JpegErrors* errors, uchar* bits, qsizetype bytesPerLine,
                uint8_t* cmykRow) {
    if (setjmp(errors->jump)) return false;
    jpeg_start_decompress(cinfo);
    while (cinfo->output_scanline < cinfo->output_height) {
        uchar* target = bits + qsizetype(cinfo->output_scanline) * bytesPerLine;
        JSAMPROW row = cmykRow != nullptr ? cmykRow : target;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) break;
        if (cmykRow != nullptr) CmykToRgb(cmykRow, target, cinfo->output_width, cinfo->saw_Adobe_marker);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

struct Decompressor {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};

    Decompressor() {
        cinfo.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = JpegErrorExit;
        errors.base.emit_message = JpegEmitMessage;
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
    [[noreturn]] void Fail() const { throw EInvalidGraphic(MsgInvalidJpeg.arg(QString::fromLocal8Bit(errors.message))); }
};

}  // namespace

const GraphicClass& JPEGImage::StaticClass() {
    static const GraphicClass cls{"JPEGImage",
                                  []() -> std::unique_ptr<Graphic> { return std::make_unique<JPEGImage>(); }, nullptr};
    return cls;
}

void JPEGImage::LoadFromStream(Stream& stream) {
    const int64_t size = stream.Size() - stream.Position();
    if (size > MaxPictureFileBytes) throw EInvalidGraphic(MsgInvalidJpeg.arg(QStringLiteral("too large")));
    std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(size, 0)));
    stream.ReadBuffer(data.data(), int64_t(data.size()));

    Decompressor d;
    if (!ReadHeader(&d.cinfo, &d.errors, data.data(), static_cast<unsigned long>(data.size()))) d.Fail();
    CheckPictureSize(d.cinfo.output_width, d.cinfo.output_height, 3);
    QImage image(int(d.cinfo.output_width), int(d.cinfo.output_height), QImage::Format_RGB888);
    if (image.isNull()) throw EInvalidGraphic(MsgInvalidJpeg.arg(QStringLiteral("out of memory")));
    const bool cmyk = d.cinfo.out_color_space == JCS_CMYK;
    std::vector<uint8_t> cmykRow(cmyk ? size_t(d.cinfo.output_width) * CmykComponents : 0);
    if (!DecodeRows(&d.cinfo, &d.errors, image.bits(), image.bytesPerLine(), cmyk ? cmykRow.data() : nullptr))
        d.Fail();
    bitmap_ = Bitmap(std::move(image), 24, PixelFormat::pf24bit);
    warning_ = d.errors.base.num_warnings > 0 ? QString::fromLocal8Bit(d.errors.warning) : QString();
}
