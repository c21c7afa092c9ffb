/*
 * Holds the low-level routines for length-prefixed blocks, small files, list sorting, folder paths
 * and grid positions. They share no state, and each can be called alone. The block writer and
 * reader mirror each other: a length, then that many bytes.
 */
#include "baselib/Utils1.h"

#include "platform/text/Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int StripMode = 1;

void SortRange(StringList& list, int l, int r, const StringCompare& compare) {
    int i;
    do {
        i = l;
        int j = r;
        // The pivot is a copy, since the exchanges below can move the item it came from.
        const QString pivot = list.Strings(static_cast<int>(static_cast<uint32_t>(l + r) >> 1));
        do {
            while (compare(list.Strings(i), pivot) < 0) ++i;
            while (compare(list.Strings(j), pivot) > 0) --j;
            // Both scans stop at items equal to the pivot, and those are exchanged too, so equal
            // items can change their order.
            if (i <= j) {
                list.Exchange(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        // Recursion takes the left part, and the outer loop goes on with the right one from i.
        if (l < j) SortRange(list, l, j, compare);
        l = i;
    } while (i < r);
}

[[noreturn]] void RaiseLastOsError() { throw EInOutError(errno); }

}  // namespace

void RaisePlainException(const QString& message) { throw Exception(message); }

int32_t WriteSizedBlock(MemoryStream& block, Stream& target) {
    const int64_t size = block.Size();
    if (size > std::numeric_limits<int32_t>::max()) throw EWriteError();
    const auto length = static_cast<int32_t>(size);
    target.WriteInt32(length);
    if (length != 0) {
        // Copying starts at the stream's current position, so without the rewind only the bytes
        // after it would follow the length.
        block.SetPosition(0);
        target.CopyFrom(block, length);
    }
    return length;
}

int32_t ReadSizedBlock(MemoryStream& target, Stream& source, int32_t maxLength) {
    const int32_t length = source.ReadInt32();
    if (length < 0 || length > maxLength) throw EReadError();
    // A zero length leaves target's content and position as they were.
    if (length != 0) {
        target.CopyFrom(source, length);
        target.SetPosition(0);
    }
    return length;
}

void CreateEmptyFile(const QString& fileName) {
    const int fd = ::open(fileName.toUtf8().constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) ::close(fd);
}

void WriteRecordFile(const QString& fileName, const CallAppRecordBytes& record) {
    const int fd = ::open(fileName.toUtf8().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) RaiseLastOsError();
    size_t done = 0;
    while (done < record.size()) {
        const ssize_t n = ::write(fd, record.data() + done, record.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes sets no errno, so it is reported as EIO rather than retried
        // forever.
        if (n <= 0) {
            // The code is saved first because close can overwrite errno.
            const int code = n < 0 ? errno : EIO;
            ::close(fd);
            throw EInOutError(code);
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only on closing.
    if (::close(fd) != 0) RaiseLastOsError();
}

void SortStringList(StringList& list, const StringCompare& compare) {
    // An empty list would otherwise give the range 0 to -1 and read an item that does not exist.
    if (list.Count() < 2) return;
    SortRange(list, 0, list.Count() - 1, compare);
}

void AddOrStripBackslash(QString& path, uint8_t mode) {
    const bool endsInSlash = path.endsWith(QLatin1Char('/'));
    if (mode == StripMode) {
        if (endsInSlash && path != QLatin1String("/")) path.chop(1);
    } else if (!endsInSlash) {
        path += QLatin1Char('/');
    }
}

bool IsPastLastVisibleCell(const GridViewport& grid, int32_t col, int32_t row) {
    // Widened to 64 bits so the sum cannot overflow. LeftCol 2 with 5 visible columns gives a last
    // column of 6; with none visible it gives 1, and the test against LeftCol decides.
    const int64_t lastCol = int64_t(grid.LeftCol) + grid.VisibleColCount - 1;
    const int64_t lastRow = int64_t(grid.TopRow) + grid.VisibleRowCount - 1;
    return col >= grid.LeftCol && col >= lastCol && row >= grid.TopRow && row >= lastRow;
}

void TracedPCharToString(const char* text, QString& result) {
    result = text ? QString::fromUtf8(text) : QString();
}
