/*
 * Moves bytes between callers and either a growing vector or a file descriptor. Read and Write may
 * fall short and report it in their result; the exact-length helpers of the base class are built
 * on them and turn a shortfall into an exception. Both streams advance a position of their own by
 * what was really transferred, and the file stream hands it to pread and pwrite. ReplaceFile works
 * on bare descriptors and shares only the write loop.
 */
#include "platform/files/Streams.h"

#include "platform/text/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int64_t CopyChunk = 64 * 1024;  // bounds what one copy step allocates

// Writes at offset until count bytes are written or the system refuses; returns how many were
// written. A file without positions (a pipe) is written where it stands.
int64_t WriteFully(int fd, const void* buffer, int64_t count, int64_t offset) {
    int64_t done = 0;
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        const auto left = static_cast<size_t>(count - done);
        ssize_t n = ::pwrite(fd, p + done, left, static_cast<off_t>(offset + done));
        // A pipe refuses pwrite with ESPIPE. The plain write sets errno anew, so the EINTR test
        // below serves both calls.
        if (n < 0 && errno == ESPIPE) n = ::write(fd, p + done, left);
        if (n < 0 && errno == EINTR) continue;
        // Zero ends the loop too, since repeating a call that makes no progress could spin
        // forever.
        if (n <= 0) break;
        done += n;
    }
    return done;
}

}  // namespace

// Seeks to the end and back, so the position is unchanged afterwards. A file whose size cannot be
// read gives -1.
int64_t Stream::Size() {
    const int64_t here = Position();
    const int64_t end = Seek(0, SeekOrigin::End);
    Seek(here, SeekOrigin::Begin);
    return end;
}

// A zero count never reaches Read, so buffer may then be null; a negative one raises.
void Stream::ReadBuffer(void* buffer, int64_t count) {
    if (count < 0 || (count > 0 && Read(buffer, count) != count)) throw EReadError();
}

void Stream::WriteBuffer(const void* buffer, int64_t count) {
    if (count < 0 || (count > 0 && Write(buffer, count) != count)) throw EWriteError();
}

void Stream::CopyFrom(Stream& source, int64_t count) {
    if (count < 0) throw EReadError();
    // One buffer serves every round: 150000 bytes go as 65536, 65536 and 18928.
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min(count, CopyChunk)));
    while (count > 0) {
        const int64_t n = std::min(count, CopyChunk);
        const int64_t got = source.Read(chunk.data(), n);
        // What arrived before a shortfall is still written, so the destination keeps the partial
        // data when EReadError leaves.
        if (got > 0) WriteBuffer(chunk.data(), got);
        if (got != n) throw EReadError();
        count -= n;
    }
}

int32_t Stream::ReadInt32() {
    uint8_t b[4];
    ReadBuffer(b, 4);
    // Little-endian whatever the machine: 04 03 02 01 reads as 0x01020304. The shifts are done
    // unsigned so that a high top byte does not overflow a signed int.
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

void Stream::WriteInt32(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    WriteBuffer(b, 4);
}

int64_t MemoryStream::Read(void* buffer, int64_t count) {
    // Seek may leave the position beyond the end; nothing is available there, rather than a
    // negative amount.
    const int64_t available = std::max<int64_t>(0, static_cast<int64_t>(bytes_.size()) - position_);
    const int64_t n = std::clamp<int64_t>(count, 0, available);
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t MemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    const int64_t end = position_ + count;
    // A gap before the position is filled with zeros: with 4 bytes held and position 10, writing 2
    // gives 12 bytes, of which 4 to 9 are zero.
    if (end > static_cast<int64_t>(bytes_.size())) bytes_.resize(static_cast<size_t>(end));
    std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    return count;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? position_
                                                                                          : static_cast<int64_t>(bytes_.size());
    // A target before the start becomes 0, where FileStream refuses the seek and returns -1.
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
}

void MemoryStream::SetSize(int64_t size) {
    bytes_.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
    position_ = std::min(position_, static_cast<int64_t>(bytes_.size()));
}

void MemoryStream::Clear() {
    bytes_.clear();
    position_ = 0;
}

FileStream::FileStream(const QString& path, FileMode mode, FileKind kind) : path_(path) {
    // O_NONBLOCK keeps the open itself from waiting on a FIFO, before the type can be checked;
    // O_NOFOLLOW makes it fail on a link.
    int flags = O_CLOEXEC | (kind == FileKind::Any ? 0 : O_NONBLOCK) | (kind == FileKind::RegularNoLink ? O_NOFOLLOW : 0);
    switch (mode) {
    case FileMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case FileMode::OpenRead: flags |= O_RDONLY; break;
    case FileMode::OpenWrite: flags |= O_WRONLY; break;
    case FileMode::OpenReadWrite: flags |= O_RDWR; break;
    }
    fd_ = ::open(path.toUtf8().constData(), flags, 0666);
    if (fd_ < 0) {
        const QString why = SystemErrorText(errno);
        if (mode == FileMode::Create)
            throw EFCreateError(QStringLiteral("ファイル %1 を作成できません。%2").arg(path, why));
        throw EFOpenError(QStringLiteral("ファイル %1 を開けません。%2").arg(path, why));
    }
    struct stat st {};
    // Asked of the open descriptor, so the answer concerns the very file opened, even if the path
    // changes. The descriptor is closed here because a throwing constructor runs no destructor.
    if (kind != FileKind::Any && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
        throw EFOpenError(QStringLiteral("ファイル %1 は通常のファイルではありません").arg(path));
    }
}

FileStream::~FileStream() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t FileStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const auto left = static_cast<size_t>(count - done);
        ssize_t n = ::pread(fd_, p + done, left, static_cast<off_t>(position_ + done));
        if (n < 0 && errno == ESPIPE) n = ::read(fd_, p + done, left);
        if (n < 0 && errno == EINTR) continue;
        // End of file or an error; bytes read before it still count.
        if (n <= 0) break;
        done += n;
    }
    position_ += done;
    return done;
}

int64_t FileStream::Write(const void* buffer, int64_t count) {
    const int64_t done = WriteFully(fd_, buffer, count, position_);
    position_ += done;
    return done;
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
    int64_t base = position_;
    if (origin == SeekOrigin::Begin) base = 0;
    if (origin == SeekOrigin::End) {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return -1;
        base = static_cast<int64_t>(st.st_size);
    }
    if (base + offset < 0) return -1;  // the position stays, as the system's seek leaves it
    position_ = base + offset;
    return position_;
}

// The position is not pulled back when the file shrinks, unlike in MemoryStream.
void FileStream::SetSize(int64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw EWriteError();
}

bool FileStream::Sync() { return ::fsync(fd_) == 0; }

void FileStream::StartWriteback(int64_t offset, int64_t count) const {
    ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(count), SYNC_FILE_RANGE_WRITE);
}

bool FileStream::TryLock() { return ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

void ReplaceFile(const QString& path, const std::vector<uint8_t>& bytes) {
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    bool ok = fd >= 0;
    if (ok) {
        // mkostemp creates the file with mode 0600, so a replaced regular file's permission bits
        // are carried over, and anything else gets 0644.
        struct stat old {};
        ::fchmod(fd, ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode) ? old.st_mode & 07777 : 0644);
        ok = WriteFully(fd, bytes.data(), int64_t(bytes.size()), 0) == int64_t(bytes.size()) && ::fsync(fd) == 0;
        // close comes first in the condition so that it runs even after a failed write.
        ok = ::close(fd) == 0 && ok;
        // rename replaces a link itself, never the file it leads to
        ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    }
    if (!ok) {
        const QString why = SystemErrorText(errno);
        if (fd >= 0) ::unlink(temp.constData());
        throw EWriteError(QStringLiteral("ファイル %1 に書き込めません。%2").arg(path, why));
    }
    // Flushing the folder makes the rename itself durable. Failure is ignored here, as the new
    // file is already in place.
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
