#pragma once
// File facts as a folder search reports them: the last-write time as a date-time and the attribute bits.
#include <QString>
#include <cstdint>
#include <optional>

// The date-time of the class library: days since 1899-12-30 00:00, the fraction being the time of
// day (2000-01-01 00:00:00 is 36526.0).
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second);

// A file time (seconds since the Unix epoch) as the search reports it: in local time, at the 2-second
// resolution of the DOS date-time (odd seconds and fractions dropped), held inside the range the DOS
// date-time can express (1980-01-01 00:00:00 to 2107-12-31 23:59:58).
double FileDateTime(int64_t unixSeconds);

// Attribute bits with their stored values.
constexpr int32_t AttrReadOnly = 0x01;
constexpr int32_t AttrHidden = 0x02;
constexpr int32_t AttrSystem = 0x04;
constexpr int32_t AttrDirectory = 0x10;
constexpr int32_t AttrArchive = 0x20;

// Attributes made up from a file's mode and name:
//   AttrReadOnly   the owner has no write permission
//   AttrHidden     the name begins with "."
//   AttrDirectory  a directory
//   AttrArchive    a regular file
//   AttrSystem     anything else (device, FIFO, socket)
// A symbolic link is described by what it points at.
int32_t FileAttributesFromMode(uint32_t mode, const QString& fileName);

struct FileFacts {
    double Time;   // FileDateTime of the last write
    int32_t Size;  // the low 32 bits of the size
    int32_t Attr;  // FileAttributesFromMode
};

// The facts of the file at path; none when it cannot be examined.
std::optional<FileFacts> ReadFileFacts(const QString& path);
