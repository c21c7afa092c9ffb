#pragma once
// A folder's cache index in memory, and its checked reading from outside bytes.
#include "platform/text/Errors.h"
#include "thumbs/CFinfo.h"
#include "thumbs/CacheHeader.h"

#include <QString>
#include <vector>

QUIMBO_EXCEPTION(ECacheDamaged, Exception);

struct CacheIndexData {
    CacheHeader Header;
    std::vector<QString> Names;
    std::vector<FileInfoRecord> Records;  // one per name
};

// The three length-prefixed blocks: header, names with CR LF, records.
std::vector<uint8_t> EncodeCacheIndex(const CacheIndexData& index);

// Only the first block's header, for the candidate test; raises EReadError when it cannot be read.
CacheHeader ReadCacheHeader(Stream& source);

// The whole index, checked as a cache found on disk must be before it is adopted: the magic, a
// thumbnail size of 1..512, a record for every name, distinct names that stay inside the folder.
// Raises ECacheDamaged. A record whose compression is not 0..3 or whose thumbnail cannot lie inside
// a data file of dataFileSize bytes is marked for rebuilding instead.
CacheIndexData DecodeCacheIndex(Stream& source, int64_t dataFileSize);

// Whether the first bytes of the record's thumbnail in data read as the start of one (a BMP file
// header of a thumbnail's size, or a compressed block's length) that ends inside the data file.
bool ThumbnailHeadReads(Stream& data, const FileInfoRecord& record, int64_t dataFileSize);

// Raises EReadError unless image is the BMP file image of a 24-bit width x height thumbnail.
void CheckThumbImage(const std::vector<uint8_t>& image, int32_t width, int32_t height);

// A name a cache may hold: no "/", not "." or "..", no control characters.
bool IsSafeEntryName(const QString& name);
