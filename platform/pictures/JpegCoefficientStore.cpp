#include "platform/pictures/JpegCoefficientStore.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <jerror.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int64_t FlagBytes = sizeof(uint64_t);  // one bit a coefficient of a block not kept whole
constexpr JDIMENSION SmoothingRows = 5;          // libjpeg's window, in iMCU rows, when it may smooth
constexpr int FewCoefficients = 8;               // a band this narrow is looked at coefficient by coefficient

// The coefficients in the order of a scan's spectral band (the zigzag order), as block positions.
constexpr int ZigzagPosition[DCTSIZE2] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                          12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                          35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                          58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Which of a block's coefficients are not zero, bit k for position k.
uint64_t NonZero(const JBLOCK& block) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i + 8));
        // Packing saturates, so that a coefficient that is not zero stays so.
        const auto zeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_packs_epi16(lo, hi), zero)));
        bits |= uint64_t(~zeros & 0xFFFFu) << (16 * i);
    }
    return bits;
#else
    uint64_t bits = 0;
    for (int k = 0; k < DCTSIZE2; ++k) bits |= uint64_t(block[k] != 0) << k;
    return bits;
#endif
}

// Memory cleared by writing to it: a page of calloc's that is read before it is written is first the
// shared zero page, and replacing that stops every core the decodes run on to flush its mapping.
void* ZeroedBlock(size_t bytes) {
    void* block = std::malloc(std::max<size_t>(1, bytes));
    if (block != nullptr) std::memset(block, 0, bytes);
    return block;
}

// Eight coefficients, one for each bit of a byte: 1 where the bit is set.
struct EightCoefficients {
    JCOEF c[8];
};
constexpr std::array<EightCoefficients, 256> MakeSpread() {
    std::array<EightCoefficients, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        for (int k = 0; k < 8; ++k) table[size_t(byte)].c[k] = JCOEF((byte >> k) & 1);
    return table;
}
constexpr std::array<EightCoefficients, 256> Spread = MakeSpread();

JDIMENSION RoundUp(JDIMENSION n, int multiple) { return (n + JDIMENSION(multiple) - 1) / multiple * multiple; }

// The spectral band of the scan being read.
struct Band {
    int first = 0, last = DCTSIZE2 - 1;  // in zigzag order
    uint64_t mask = ~uint64_t(0);
    bool refinedLater = true;  // a later scan may refine these coefficients and look at them

    static Band Of(const jpeg_decompress_struct& d) {
        Band band;
        band.first = std::clamp(d.Ss, 0, DCTSIZE2 - 1);
        band.last = std::clamp(d.Se, band.first, DCTSIZE2 - 1);
        band.mask = 0;
        for (int k = band.first; k <= band.last; ++k) band.mask |= uint64_t(1) << ZigzagPosition[k];
        // Only AC coefficients short of full precision are refined by looking at them.
        band.refinedLater = d.Ss > 0 && d.Al > 0;
        return band;
    }
    bool Narrow() const { return last - first < FewCoefficients; }
};

}  // namespace

// One component's coefficients. A block row not kept whole lives in flags; while libjpeg reads a scan
// into it, it gets a scratch row (zero but for ones where coefficients are known not to be zero).
struct JpegCoefficientStore::Array {
    JDIMENSION blocksPerRow = 0, rows = 0, maxAccess = 0;
    int rowsPerImcu = 0;           // 0: every row kept whole
    std::vector<JBLOCKROW> whole;  // each row's blocks; null where the row is kept as flags
    std::vector<uint64_t*> flags;  // each row's flags; null where the row is kept whole
    JBLOCK* wholeBlocks = nullptr;
    uint64_t* flagWords = nullptr;
    JBLOCK* scratch = nullptr;  // maxAccess rows
    std::vector<JBLOCKROW> served;
    JDIMENSION windowStart = 0, windowRows = 0;  // the rows last served writable, to be folded back
    Band windowBand;                             // and the band of the scan that wrote them

    ~Array() {
        std::free(wholeBlocks);
        std::free(flagWords);
        std::free(scratch);
    }
    JBLOCKROW ScratchRow(JDIMENSION i) const { return scratch + size_t(i) * blocksPerRow; }

    // Folds what the last scan put into the scratch rows back into the flags and clears them.
    void FoldBack() {
        for (JDIMENSION i = 0; i < windowRows; ++i) {
            uint64_t* rowFlags = flags[windowStart + i];
            if (rowFlags == nullptr) continue;
            JBLOCKROW row = ScratchRow(i);
            if (!windowBand.refinedLater) {
                std::memset(row, 0, size_t(blocksPerRow) * sizeof(JBLOCK));
                continue;
            }
            for (JDIMENSION b = 0; b < blocksPerRow; ++b) {
                if (windowBand.Narrow()) {
                    for (int k = windowBand.first; k <= windowBand.last; ++k) {
                        JCOEF& c = row[b][ZigzagPosition[k]];
                        rowFlags[b] |= uint64_t(c != 0) << ZigzagPosition[k];
                        c = 0;
                    }
                } else {
                    rowFlags[b] |= NonZero(row[b]);
                    std::memset(row[b], 0, sizeof(JBLOCK));
                }
            }
        }
        windowRows = 0;
    }

    // A refinement of the band tells a coefficient that is not zero from one that is.
    void Unfold(JDIMENSION i, const uint64_t* rowFlags, uint64_t band) {
        JBLOCKROW row = ScratchRow(i);
        for (JDIMENSION b = 0; b < blocksPerRow; ++b) {
            const uint64_t bits = rowFlags[b] & band;
            if (bits == 0) continue;
            for (int byte = 0; byte < 8; ++byte)  // the scratch is zero where no bit is set
                if (const auto eight = uint8_t(bits >> (8 * byte)))
                    std::memcpy(&row[b][8 * byte], Spread[eight].c, sizeof(EightCoefficients));
        }
    }
};

JpegCoefficientStore::JpegCoefficientStore(std::vector<bool> wholeRows) : wholeRows_(std::move(wholeRows)) {}

JpegCoefficientStore::~JpegCoefficientStore() {
    for (Array* a : arrays_) delete a;
}

std::vector<bool> JpegCoefficientStore::RowsOf(const jpeg_decompress_struct& cinfo,
                                               const std::vector<uint32_t>& outputRows) {
    std::vector<bool> rows(cinfo.total_iMCU_rows);
    const uint32_t perImcu = uint32_t(cinfo.max_v_samp_factor) * uint32_t(cinfo.min_DCT_scaled_size);
    const int64_t reach = cinfo.max_v_samp_factor > 1 ? 1 : 0;  // upsampling looks at the rows above and below
    for (const uint32_t y : outputRows) {
        const int64_t r = perImcu > 0 ? y / perImcu : 0;
        for (int64_t n = std::max<int64_t>(0, r - reach); n <= r + reach && n < int64_t(rows.size()); ++n)
            rows[size_t(n)] = true;
    }
    return rows;
}

int64_t JpegCoefficientStore::Bytes(const jpeg_decompress_struct& cinfo, const std::vector<bool>& wholeRows) {
    int64_t bytes = 0;
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
        const jpeg_component_info& comp = cinfo.comp_info[ci];
        const int64_t across = RoundUp(comp.width_in_blocks, comp.h_samp_factor);
        const JDIMENSION down = RoundUp(comp.height_in_blocks, comp.v_samp_factor);
        int64_t kept = 0;
        for (JDIMENSION r = 0; r < down; ++r) {
            const size_t imcu = r / JDIMENSION(comp.v_samp_factor);
            kept += imcu >= wholeRows.size() || wholeRows[imcu] ? 1 : 0;
        }
        const int64_t scratchRows = int64_t(comp.v_samp_factor) * SmoothingRows;
        bytes += (kept + scratchRows) * across * int64_t(sizeof(JBLOCK)) + (down - kept) * across * FlagBytes +
                 int64_t(down + scratchRows) * 2 * int64_t(sizeof(void*));
    }
    return bytes;
}

void JpegCoefficientStore::Install(jpeg_decompress_struct& cinfo) {
    cinfo.client_data = this;
    realizeOthers_ = cinfo.mem->realize_virt_arrays;
    cinfo.mem->request_virt_barray = Request;
    cinfo.mem->realize_virt_arrays = Realize;
    cinfo.mem->access_virt_barray = Access;
    arrays_.reserve(MAX_COMPONENTS);
}

JpegCoefficientStore& JpegCoefficientStore::Of(j_common_ptr cinfo) {
    return *static_cast<JpegCoefficientStore*>(cinfo->client_data);
}

// libjpeg asks for one array a component, in component order; an array that is not the one expected
// is kept whole.
jvirt_barray_ptr JpegCoefficientStore::Request(j_common_ptr cinfo, int, boolean, JDIMENSION blocksPerRow,
                                               JDIMENSION rows, JDIMENSION maxAccess) {
    JpegCoefficientStore& store = Of(cinfo);
    if (store.arrays_.size() >= MAX_COMPONENTS) ERREXIT(cinfo, JERR_NOTIMPL);
    auto* array = new (std::nothrow) Array;
    if (array == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    array->blocksPerRow = blocksPerRow;
    array->rows = rows;
    array->maxAccess = maxAccess;
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    const size_t ci = store.arrays_.size();
    if (cinfo->is_decompressor && int(ci) < d->num_components) {
        const jpeg_component_info& comp = d->comp_info[ci];
        if (RoundUp(comp.width_in_blocks, comp.h_samp_factor) == blocksPerRow &&
            RoundUp(comp.height_in_blocks, comp.v_samp_factor) == rows)
            array->rowsPerImcu = comp.v_samp_factor;
    }
    store.arrays_.push_back(array);
    return reinterpret_cast<jvirt_barray_ptr>(array);
}

void JpegCoefficientStore::Realize(j_common_ptr cinfo) {
    JpegCoefficientStore& store = Of(cinfo);
    bool failed = false;
    for (Array* a : store.arrays_) {
        size_t kept = 0;
        std::vector<bool> keptRow(a->rows, true);
        for (JDIMENSION r = 0; r < a->rows; ++r) {
            const size_t imcu = a->rowsPerImcu > 0 ? r / JDIMENSION(a->rowsPerImcu) : 0;
            keptRow[r] = a->rowsPerImcu == 0 || imcu >= store.wholeRows_.size() || store.wholeRows_[imcu];
            kept += keptRow[r] ? 1 : 0;
        }
        const size_t across = a->blocksPerRow;
        a->wholeBlocks = static_cast<JBLOCK*>(ZeroedBlock(kept * across * sizeof(JBLOCK)));
        a->flagWords = static_cast<uint64_t*>(ZeroedBlock((a->rows - kept) * across * FlagBytes));
        a->scratch = static_cast<JBLOCK*>(ZeroedBlock(size_t(a->maxAccess) * across * sizeof(JBLOCK)));
        if (a->wholeBlocks == nullptr || a->flagWords == nullptr || a->scratch == nullptr) {
            failed = true;
            break;
        }
        try {
            a->whole.assign(a->rows, nullptr);
            a->flags.assign(a->rows, nullptr);
            a->served.assign(a->maxAccess, nullptr);
        } catch (const std::bad_alloc&) {
            failed = true;
            break;
        }
        size_t w = 0, f = 0;
        for (JDIMENSION r = 0; r < a->rows; ++r) {
            if (keptRow[r]) a->whole[r] = a->wholeBlocks + across * w++;
            else a->flags[r] = a->flagWords + across * f++;
        }
    }
    if (failed) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 2);
    store.realizeOthers_(cinfo);
}

JBLOCKARRAY JpegCoefficientStore::Access(j_common_ptr cinfo, jvirt_barray_ptr ptr, JDIMENSION start,
                                         JDIMENSION count, boolean writable) {
    JpegCoefficientStore& store = Of(cinfo);
    auto* a = reinterpret_cast<Array*>(ptr);
    if (a->scratch == nullptr || start + count > a->rows || count > a->maxAccess || start + count < start)
        ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    a->FoldBack();
    if (!cinfo->is_decompressor) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    const auto& d = *reinterpret_cast<j_decompress_ptr>(cinfo);
    const Band band = Band::Of(d);
    // Only a refinement of coefficients after the first looks at what the earlier scans found.
    const bool refining = d.Ah != 0 && d.Ss > 0;
    // Drawing reads one row of MCUs at a time; smoothing the blocks reads their neighbours too, and
    // may look past the rows it asked for, as libjpeg's own arrays let it.
    const bool smoothing = !writable && a->rowsPerImcu > 0 && count > JDIMENSION(a->rowsPerImcu);
    if (smoothing) store.missed_ = true;
    const JDIMENSION reach = writable ? count : std::min(a->maxAccess, a->rows - start);
    for (JDIMENSION i = 0; i < reach; ++i) {
        const JDIMENSION r = start + i;
        if (a->whole[r] != nullptr) {
            a->served[i] = a->whole[r];
            continue;
        }
        a->served[i] = a->ScratchRow(i);
        if (!writable && i < count) store.missed_ = true;  // drawn from a row that only has its flags
        else if (writable && refining) a->Unfold(i, a->flags[r], band.mask);
    }
    if (writable) {
        a->windowStart = start;
        a->windowRows = count;
        a->windowBand = band;
    }
    return a->served.data();
}
