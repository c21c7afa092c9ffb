#include "platform/pictures/JPEGImage.h"

#include "platform/files/Streams.h"
#include "platform/pictures/JpegCoefficientStore.h"
#include "platform/pictures/LoadScope.h"
#include "platform/text/Errors.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString MsgInvalidJpeg = QStringLiteral("JPEG 画像を読み込めません: %1");
constexpr int CmykComponents = 4;
constexpr size_t InputChunk = 64 * 1024;
constexpr JDIMENSION SkipBatch = 64;          // rows skipped in one call
constexpr unsigned GateEvery = 16;             // of this many looks at the load gate, one passes it
constexpr int64_t FixedWorkBytes = 512 * 1024;  // tables, the input chunk and the like

// libjpeg reports a fatal error by calling error_exit, which must not return. It jumps back into
// the one function that called libjpeg; those functions hold no object with a destructor, so the
// jump skips no clean-up, and the error becomes an exception only after they returned.
// A stop seen while libjpeg reads the scans of a picture that has several takes the same way out.
struct JpegErrors {
    jpeg_error_mgr base;  // first, so that libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char warning[JMSG_LENGTH_MAX];
    bool stopped;
};

void JpegErrorExit(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    errors->base.format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// The load gate is passed at the first look and then once in GateEvery: libjpeg looks after each
// row it reads or transforms, the decode before each batch of rows it skips.
struct GatedProgress {
    jpeg_progress_mgr base;  // first, for the same reason as above
    unsigned looks;

    bool Pass() { return looks++ % GateEvery != 0 || LoadScope::Pass(); }
};

void JpegProgress(j_common_ptr cinfo) {
    if (reinterpret_cast<GatedProgress*>(cinfo->progress)->Pass()) return;
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    errors->stopped = true;
    std::longjmp(errors->jump, 1);
}

void JpegEmitMessage(j_common_ptr cinfo, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (level >= 0) return;  // trace messages
    if (errors->base.num_warnings++ == 0) errors->base.format_message(cinfo, errors->warning);
}

// Feeds libjpeg from a stream in chunks, up to a byte count; the end of the data reads as an end
// marker with a warning, as a source in memory does.
struct StreamSource {
    jpeg_source_mgr base;  // first, for the same reason as above
    Stream* stream;
    int64_t left;
    std::vector<JOCTET> buffer;
    JOCTET endMarker[2];

    // false when the stream failed (not merely ended).
    bool Refill(size_t& got) {
        got = 0;
        try {
            const int64_t want = std::min<int64_t>(left, int64_t(buffer.size()));
            if (want > 0) got = size_t(std::max<int64_t>(0, stream->Read(buffer.data(), want)));
            left -= int64_t(got);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
};

void SourceInit(j_decompress_ptr) {}

boolean SourceFill(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
    size_t got = 0;
    if (!src->Refill(got)) ERREXIT(cinfo, JERR_FILE_READ);
    if (got == 0) {
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->endMarker[0] = 0xFF;
        src->endMarker[1] = JPEG_EOI;
        src->base.next_input_byte = src->endMarker;
        src->base.bytes_in_buffer = 2;
        return TRUE;
    }
    src->base.next_input_byte = src->buffer.data();
    src->base.bytes_in_buffer = got;
    return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
    while (count > 0) {
        if (src->base.bytes_in_buffer == 0) SourceFill(cinfo);
        const size_t step = std::min(size_t(count), src->base.bytes_in_buffer);
        src->base.next_input_byte += step;
        src->base.bytes_in_buffer -= step;
        count -= long(step);
    }
}

void SourceTerm(j_decompress_ptr) {}

bool Create(jpeg_decompress_struct* cinfo, JpegErrors* errors) {
    if (setjmp(errors->jump)) return false;
    jpeg_create_decompress(cinfo);
    return true;
}

// Reads the header and fixes a full-size output of 24-bit RGB, or CMYK to be converted.
bool ReadHeader(jpeg_decompress_struct* cinfo, JpegErrors* errors, long memoryLimit) {
    if (setjmp(errors->jump)) return false;
    cinfo->mem->max_memory_to_use = memoryLimit;
    jpeg_read_header(cinfo, TRUE);
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo->dct_method = JDCT_ISLOW;
    cinfo->scale_num = 1;
    cinfo->scale_denom = 1;
    jpeg_calc_output_dimensions(cinfo);
    return true;
}

// A picture in several scans: libjpeg keeps its coefficients until the last one.
bool SeveralScans(const jpeg_decompress_struct& c) { return c.progressive_mode || c.comps_in_scan < c.num_components; }

// The whole picture's coefficients, as libjpeg keeps them itself.
int64_t CoefficientBytes(const jpeg_decompress_struct& c) {
    int64_t bytes = 0;
    for (int i = 0; i < c.num_components; ++i) {
        const jpeg_component_info& comp = c.comp_info[i];
        const int64_t across = (int64_t(comp.width_in_blocks) + comp.h_samp_factor - 1) / comp.h_samp_factor *
                               comp.h_samp_factor;
        const int64_t down = (int64_t(comp.height_in_blocks) + comp.v_samp_factor - 1) / comp.v_samp_factor *
                             comp.v_samp_factor;
        bytes += across * down * DCTSIZE2 * int64_t(sizeof(JCOEF));
    }
    return bytes;
}

// What libjpeg allocates besides the coefficients: the row buffers of one row of blocks and the
// tables, counted generously.
int64_t OtherWorkBytes(const jpeg_decompress_struct& c) {
    return FixedWorkBytes + int64_t(c.output_width) * c.num_components * c.max_v_samp_factor * DCTSIZE * 4;
}

// The output rows that a decode into keptHeight rows reads: the sampled ones, and the last.
std::vector<uint32_t> ReadRows(int keptHeight, JDIMENSION height) {
    std::vector<uint32_t> rows;
    for (int y = 0; y < keptHeight; ++y) rows.push_back(uint32_t(SampledIndex(y, keptHeight, height)));
    if (height > 0) rows.push_back(height - 1);
    return rows;
}

// Pictures with an Adobe marker store CMYK inverted (0 is full ink).
void CmykToRgb(const uint8_t* cmyk, uint8_t* rgb, bool inverted) {
    const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
    for (int c = 0; c < 3; ++c) {
        const unsigned v = inverted ? cmyk[c] : 255u - cmyk[c];
        rgb[c] = uint8_t((v * k + 127) / 255);
    }
}

enum class Step { Done, Failed };

Step Start(jpeg_decompress_struct* cinfo, JpegErrors* errors) {
    if (setjmp(errors->jump)) return Step::Failed;
    jpeg_start_decompress(cinfo);
    return Step::Done;
}

Step ReadRow(jpeg_decompress_struct* cinfo, JpegErrors* errors, JSAMPROW row) {
    if (setjmp(errors->jump)) return Step::Failed;
    jpeg_read_scanlines(cinfo, &row, 1);
    return Step::Done;
}

// Passes count rows, which are decoded from the data but not transformed into pixels.
Step SkipRows(jpeg_decompress_struct* cinfo, JpegErrors* errors, JDIMENSION count) {
    if (setjmp(errors->jump)) return Step::Failed;
    jpeg_skip_scanlines(cinfo, count);
    return Step::Done;
}

Step Finish(jpeg_decompress_struct* cinfo, JpegErrors* errors) {
    if (setjmp(errors->jump)) return Step::Failed;
    jpeg_finish_decompress(cinfo);
    return Step::Done;
}

// A decompressor and its buffers, made once and used for one picture after another.
struct Decompressor {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    StreamSource source{};
    GatedProgress progress{};
    jpeg_memory_mgr memory{};  // libjpeg's own memory functions, which a store replaces
    std::unique_ptr<JpegCoefficientStore> store;  // none: libjpeg keeps the coefficients itself
    std::vector<uint8_t> line;
    std::vector<size_t> columns;
    bool created = false;

    Decompressor() {
        cinfo.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = JpegErrorExit;
        errors.base.emit_message = JpegEmitMessage;
        progress.base.progress_monitor = JpegProgress;
        source.buffer.resize(InputChunk);
        source.base.init_source = SourceInit;
        source.base.fill_input_buffer = SourceFill;
        source.base.skip_input_data = SourceSkip;
        source.base.resync_to_restart = jpeg_resync_to_restart;
        source.base.term_source = SourceTerm;
        created = Create(&cinfo, &errors);
        if (!created) return;
        cinfo.src = &source.base;
        cinfo.progress = &progress.base;
        memory = *cinfo.mem;
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // Starts on size bytes of stream.
    void Begin(Stream& stream, int64_t size) {
        source.stream = &stream;
        source.left = size;
        source.base.next_input_byte = nullptr;
        source.base.bytes_in_buffer = 0;
        errors.base.num_warnings = 0;
        errors.stopped = false;
        progress.looks = 0;
    }

    // Leaves the picture, however its decode ended, ready for the next.
    void End() {
        if (!created) return;
        jpeg_abort_decompress(&cinfo);
        if (!store) return;
        cinfo.mem->request_virt_barray = memory.request_virt_barray;
        cinfo.mem->realize_virt_arrays = memory.realize_virt_arrays;
        cinfo.mem->access_virt_barray = memory.access_virt_barray;
        cinfo.client_data = nullptr;
        store.reset();
    }

    void Check(Step step) const {
        if (step == Step::Done) return;
        if (errors.stopped) throw EAbort(QStringLiteral("stopped"));
        throw EInvalidGraphic(MsgInvalidJpeg.arg(QString::fromLocal8Bit(errors.message)));
    }

    // Keeps whole only the coefficients of the rows that a decode into keptHeight rows reads, when
    // the picture comes in several scans and that takes less memory.
    void KeepRowsFor(int keptHeight) {
        if (!SeveralScans(cinfo) || keptHeight >= int(cinfo.output_height)) return;
        std::vector<bool> rows = JpegCoefficientStore::RowsOf(cinfo, ReadRows(keptHeight, cinfo.output_height));
        if (JpegCoefficientStore::Bytes(cinfo, rows) >= CoefficientBytes(cinfo)) return;
        store = std::make_unique<JpegCoefficientStore>(std::move(rows));
        store->Install(cinfo);
    }

    // The memory the decode takes besides the kept pixels.
    int64_t WorkBytes() const {
        const int64_t coefficients = !SeveralScans(cinfo) ? 0
                                     : store ? JpegCoefficientStore::Bytes(cinfo, store->WholeRows())
                                             : CoefficientBytes(cinfo);
        return coefficients + OtherWorkBytes(cinfo);
    }

    // Moves the output to row y (at most the last row), passing the gate between batches. A batch
    // that is not the last ends where a row of MCUs does: libjpeg's skip of a picture in several
    // scans loses its place in the coefficients when it starts again in a row it skipped into.
    void SkipTo(JDIMENSION y) {
        const JDIMENSION perImcu = JDIMENSION(cinfo.max_v_samp_factor * cinfo.min_DCT_scaled_size);
        while (cinfo.output_scanline < y) {
            if (!progress.Pass()) throw EAbort(QStringLiteral("stopped"));
            JDIMENSION end = y;
            if (y - cinfo.output_scanline > SkipBatch) {
                end = (cinfo.output_scanline + SkipBatch) / perImcu * perImcu;
                if (end <= cinfo.output_scanline) end = std::min(y, (cinfo.output_scanline / perImcu + 1) * perImcu);
            }
            Check(SkipRows(&cinfo, &errors, end - cinfo.output_scanline));
        }
    }

    // The kept columns of the row in line, into target. Each pixel is moved as four bytes, the fourth
    // overwritten by the next pixel (the line has a byte to spare), which is much faster than three.
    void KeepColumns(uchar* target, bool cmyk, bool inverted) const {
        const uint8_t* from = line.data();
        if (cmyk) {
            for (size_t x = 0; x < columns.size(); ++x) CmykToRgb(from + columns[x], target + 3 * x, inverted);
            return;
        }
        const size_t last = columns.size() - 1;
        for (size_t x = 0; x < last; ++x) std::memcpy(target + 3 * x, from + columns[x], 4);
        std::memcpy(target + 3 * last, from + columns[last], 3);
    }

    // Decodes the kept rows and columns into image; every row of the data is passed, so that
    // damage anywhere in it is noticed as a full decode would.
    void Decode(QImage& image) {
        Check(Start(&cinfo, &errors));
        const JDIMENSION width = cinfo.output_width, height = cinfo.output_height;
        const int components = cinfo.output_components;
        const bool cmyk = cinfo.out_color_space == JCS_CMYK, inverted = cinfo.saw_Adobe_marker;
        const int keptWidth = image.width(), keptHeight = image.height();
        const bool direct = !cmyk && keptWidth == int(width);
        line.resize(direct ? 0 : size_t(width) * size_t(components) + 1);
        columns.resize(static_cast<size_t>(keptWidth));
        for (int x = 0; x < keptWidth; ++x) columns[size_t(x)] = size_t(SampledIndex(x, keptWidth, width)) * components;
        for (int y = 0; y < keptHeight;) {
            const auto source = JDIMENSION(SampledIndex(y, keptHeight, height));
            SkipTo(source);
            uchar* target = image.scanLine(y);
            Check(ReadRow(&cinfo, &errors, direct ? target : line.data()));
            if (!direct) KeepColumns(target, cmyk, inverted);
            // Rows that take the same source row (a picture enlarged) are copies.
            for (++y; y < keptHeight && JDIMENSION(SampledIndex(y, keptHeight, height)) == source; ++y)
                std::copy(target, target + 3 * keptWidth, image.scanLine(y));
        }
        if (cinfo.output_scanline < height) {
            SkipTo(height - 1);
            if (line.empty()) line.resize(size_t(width) * size_t(components));
            Check(ReadRow(&cinfo, &errors, line.data()));
        }
        Check(Finish(&cinfo, &errors));
    }
};

}  // namespace

const GraphicClass& JPEGImage::StaticClass() {
    static const GraphicClass cls{"JPEGImage",
                                  []() -> std::unique_ptr<Graphic> { return std::make_unique<JPEGImage>(); }, nullptr};
    return cls;
}

namespace {

struct Decoded {
    QImage image;
    int32_t width = 0, height = 0;
    QString warning;
};

thread_local std::unique_ptr<Decompressor> spareDecompressor;

// This thread's decompressor for one picture, begun on size bytes of stream; a load within a load
// gets one of its own.
class DecompressorTurn {
public:
    DecompressorTurn(Stream& stream, int64_t size)
        : d_(spareDecompressor ? std::move(spareDecompressor) : std::make_unique<Decompressor>()) {
        d_->Begin(stream, size);
    }
    ~DecompressorTurn() {
        d_->End();
        if (d_->created && !spareDecompressor) spareDecompressor = std::move(d_);
    }
    DecompressorTurn(const DecompressorTurn&) = delete;
    DecompressorTurn& operator=(const DecompressorTurn&) = delete;
    Decompressor& operator*() const { return *d_; }

private:
    std::unique_ptr<Decompressor> d_;
};

// One decode of size bytes of the stream; none when it drew from coefficients not kept whole and has
// to be done again keeping them all.
std::optional<Decoded> DecodeOnce(Stream& stream, int64_t size, const JPEGImage::SampleSizeFor& sampleSize,
                                  const JPEGImage::TakeMemory& takeMemory, bool keepAll) {
    const DecompressorTurn turn(stream, size);
    Decompressor& d = *turn;
    d.Check(d.created && ReadHeader(&d.cinfo, &d.errors, long(LoadScope::MemoryBytes())) ? Step::Done : Step::Failed);
    Decoded out;
    out.width = int32_t(d.cinfo.output_width);
    out.height = int32_t(d.cinfo.output_height);
    CheckPictureSize(out.width, out.height, 3);
    const QSize kept = sampleSize ? sampleSize(out.width, out.height) : QSize(out.width, out.height);
    if (!kept.isEmpty()) CheckPictureSize(kept.width(), kept.height(), 3);
    if (!keepAll && !kept.isEmpty()) d.KeepRowsFor(kept.height());
    if (takeMemory) takeMemory(d.WorkBytes() + (kept.isEmpty() ? 0 : int64_t(kept.width()) * kept.height() * 3));
    if (!kept.isEmpty()) {
        out.image = QImage(kept, QImage::Format_RGB888);
        if (out.image.isNull()) throw EInvalidGraphic(MsgInvalidJpeg.arg(QStringLiteral("out of memory")));
    }
    d.Decode(out.image);
    // A warning may come from scans in an order the store does not follow: the whole decode tells.
    if (d.store && (d.store->Missed() || d.errors.base.num_warnings > 0)) return std::nullopt;
    if (d.errors.base.num_warnings > 0) out.warning = QString::fromLocal8Bit(d.errors.warning);
    return out;
}

}  // namespace

void JPEGImage::LoadFromStream(Stream& stream) {
    const int64_t start = stream.Position();
    const int64_t size = std::max<int64_t>(0, stream.Size() - start);
    if (size > MaxPictureFileBytes) throw EInvalidGraphic(MsgInvalidJpeg.arg(QStringLiteral("too large")));

    std::optional<Decoded> decoded = DecodeOnce(stream, size, sampleSize_, takeMemory_, false);
    if (!decoded) {
        stream.SetPosition(start);
        decoded = DecodeOnce(stream, size, sampleSize_, takeMemory_, true);
    }
    stream.SetPosition(start + size);
    bitmap_ = Bitmap(std::move(decoded->image), 24, PixelFormat::pf24bit);
    width_ = decoded->width;
    height_ = decoded->height;
    warning_ = decoded->warning;
}
