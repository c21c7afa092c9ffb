#pragma once
// Byte streams over memory and files. Short reads and writes raise EReadError / EWriteError.
#include <QString>
#include <cstdint>
#include <vector>

enum class SeekOrigin { Begin, Current, End };

class Stream {
public:
    virtual ~Stream() = default;
    // Reads up to count bytes; returns how many were read.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes up to count bytes; returns how many were written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual void SetSize(int64_t size) = 0;

    int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, SeekOrigin::Begin); }
    int64_t Size();

    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies exactly count bytes from source's position to this stream's position, in bounded chunks.
    void CopyFrom(Stream& source, int64_t count);

    int32_t ReadInt32();
    void WriteInt32(int32_t value);
};

class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void SetSize(int64_t size) override;

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }
    void Clear();

private:
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
};

enum class FileMode {
    Create,     // create or truncate, read and write
    OpenRead,
    OpenWrite,
    OpenReadWrite,
};

// How a path is opened: any file it leads to, only a regular file (links followed), or only a
// regular file that is not a link. The last two never wait on what they open (a FIFO, a device).
enum class FileKind { Any, Regular, RegularNoLink };

// A file opened by path. Opening failures raise EFOpenError (or EFCreateError for Create). The
// stream keeps its own position: reads and writes go to it without moving the system's offset, and
// only a seek from the end asks the system (for the size).
class FileStream : public Stream {
public:
    FileStream(const QString& path, FileMode mode, FileKind kind = FileKind::Any);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void SetSize(int64_t size) override;

    const QString& FileName() const { return path_; }
    // Flushes the file to the disk; false when the system reports a failure.
    bool Sync();
    // Starts writing count bytes from offset to the disk and returns without waiting, so that a
    // later Sync finds less to do. Errors are left to that Sync.
    void StartWriteback(int64_t offset, int64_t count) const;
    // Takes the file's exclusive advisory lock without waiting, held until the stream is closed;
    // false when another open of the file holds it.
    bool TryLock();

private:
    QString path_;
    int fd_ = -1;
    int64_t position_ = 0;
};

// Replaces the file at path (never followed as a link) by bytes: they are written to a new file
// beside it, flushed to the disk and renamed over it, so a failure at any step (a full disk) raises
// EWriteError and leaves the old file as it was.
void ReplaceFile(const QString& path, const std::vector<uint8_t>& bytes);
