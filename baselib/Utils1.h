#pragma once
// Small shared routines: length-prefixed stream blocks, empty and one-record files, the list sort
// behind every file-list order, the plain exception, the folder-path helper and a grid test.
#include "platform/text/StringList.h"
#include "platform/files/Streams.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>

// Raises the base exception with message.
[[noreturn]] void RaisePlainException(const QString& message);

// Appends block's whole content to target as a 32-bit little-endian length and the bytes; returns
// the length. A block too large for the length field raises EWriteError before anything is written.
int32_t WriteSizedBlock(MemoryStream& block, Stream& target);

// Reads one length-prefixed block from source into target and rewinds target; returns the length.
// A source that ends inside the length or the payload, a negative length or one above maxLength
// raises EReadError (payload bytes copied before a short end stay in target).
int32_t ReadSizedBlock(MemoryStream& target, Stream& source,
                       int32_t maxLength = std::numeric_limits<int32_t>::max());

// Makes fileName an existing empty file; a file that cannot be created is passed over in silence.
void CreateEmptyFile(const QString& fileName);

constexpr int CallAppRecordSize = 1353;  // the sibling application's parameter record
using CallAppRecordBytes = std::array<uint8_t, CallAppRecordSize>;

// Writes record as the whole content of fileName; failures raise EInOutError with the system's code.
void WriteRecordFile(const QString& fileName, const CallAppRecordBytes& record);

// compare(item, pivot): negative when item stands before pivot, 0 when equal, positive after.
using StringCompare = std::function<int32_t(const QString& item, const QString& pivot)>;

// Sorts list in place by a quicksort whose steps, and so the order of equal items, are fixed.
void SortStringList(StringList& list, const StringCompare& compare);

// Mode 1 strips one trailing "/" unless path is "/"; any other mode appends "/" unless path ends in one.
void AddOrStripBackslash(QString& path, uint8_t mode);

// The scroll state of a grid: its first shown scrollable column and row, and how many are fully visible.
struct GridViewport {
    int32_t LeftCol;
    int32_t TopRow;
    int32_t VisibleColCount;
    int32_t VisibleRowCount;
};

// True for a cell at or beyond the last fully visible column and row (and not before the first shown).
bool IsPastLastVisibleCell(const GridViewport& grid, int32_t col, int32_t row);

// result := the UTF-8 text up to its terminating zero (empty for a null pointer).
void TracedPCharToString(const char* text, QString& result);
