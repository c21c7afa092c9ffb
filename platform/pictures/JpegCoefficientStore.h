#pragma once
// The coefficients of a JPEG in several scans (progressive, or one scan a component), which libjpeg
// keeps for the whole picture until its last scan, held in less memory when only some rows of the
// picture are drawn: the rows of blocks those pixels come from are kept whole, and of every other
// block only which coefficients are not zero, all that reading the later scans needs of it.
//
// The store stands in for libjpeg's coefficient arrays through the decompressor's memory manager.
// Should the drawing read a block that was not kept whole (libjpeg smooths the blocks of a cut-off
// picture with their neighbours), Missed() says so: that decode must be done again without it.
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

class JpegCoefficientStore {
public:
    // wholeRows[r]: the blocks of the picture's row of MCUs r (its iMCU row) are kept whole.
    explicit JpegCoefficientStore(std::vector<bool> wholeRows);
    ~JpegCoefficientStore();
    JpegCoefficientStore(const JpegCoefficientStore&) = delete;
    JpegCoefficientStore& operator=(const JpegCoefficientStore&) = delete;

    // The iMCU rows that hold the given output rows of the picture whose header cinfo has read, with
    // the rows beside them where libjpeg's upsampling looks at those too.
    static std::vector<bool> RowsOf(const jpeg_decompress_struct& cinfo, const std::vector<uint32_t>& outputRows);
    // The memory the store takes for that picture.
    static int64_t Bytes(const jpeg_decompress_struct& cinfo, const std::vector<bool>& wholeRows);

    // Takes the place of cinfo's coefficient arrays; called once the header is read, before
    // jpeg_start_decompress. The store must outlive the decompressor, or its picture: a decompressor
    // used again after jpeg_abort_decompress gets its own memory functions back first.
    void Install(jpeg_decompress_struct& cinfo);
    bool Missed() const { return missed_; }
    const std::vector<bool>& WholeRows() const { return wholeRows_; }

private:
    struct Array;

    static jvirt_barray_ptr Request(j_common_ptr cinfo, int pool, boolean preZero, JDIMENSION blocksPerRow,
                                    JDIMENSION rows, JDIMENSION maxAccess);
    static void Realize(j_common_ptr cinfo);
    static JBLOCKARRAY Access(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION start, JDIMENSION count,
                              boolean writable);
    static JpegCoefficientStore& Of(j_common_ptr cinfo);

    std::vector<bool> wholeRows_;
    std::vector<Array*> arrays_;
    void (*realizeOthers_)(j_common_ptr) = nullptr;
    bool missed_ = false;
};
