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
// thumbnail size of 1..512, a record for every name, distinct names that stay inside the folder, compression
// 0..3 and thumbnails that lie inside a data file of dataFileSize bytes. Raises ECacheDamaged.
CacheIndexData DecodeCacheIndex(Stream& source, int64_t dataFileSize);

// A name a cache may hold: no "/", not "." or "..", no control characters.
bool IsSafeEntryName(const QString& name);
