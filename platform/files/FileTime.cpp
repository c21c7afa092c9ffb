/*
 * Turns what stat reports into a local date-time, a 32-bit size and attribute bits. ReadFileFacts
 * joins the parts, and the date goes through whole-day integer arithmetic before the time of day
 * is added as a fraction.
 */
#include "platform/files/FileTime.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>

namespace {

constexpr int DosFirstYear = 1980;
constexpr int DosLastYear = 2107;
constexpr int64_t DaysFrom1899To1970 = 25569;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day last. For 1970-01-01, y is 1969, era
    // 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

QString NamePart(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

}  // namespace

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
    const int64_t days = DaysFromCivil(year, month, day) + DaysFrom1899To1970;
    return static_cast<double>(days) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

double FileDateTime(int64_t unixSeconds) {
    const auto t = static_cast<time_t>(unixSeconds);
    struct tm local = {};
    if (localtime_r(&t, &local) == nullptr || local.tm_year + 1900 < DosFirstYear)
        return EncodeDateTime(DosFirstYear, 1, 1, 0, 0, 0);
    if (local.tm_year + 1900 > DosLastYear) return EncodeDateTime(DosLastYear, 12, 31, 23, 59, 58);
    // A leap second of 60 is first held to 59; clearing the lowest bit then makes it 58, as 37
    // becomes 36.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          std::min(local.tm_sec, 59) & ~1);
}

int32_t FileAttributesFromMode(uint32_t mode, const QString& fileName) {
    int32_t attr = 0;
    if ((mode & S_IWUSR) == 0) attr |= AttrReadOnly;
    if (fileName.startsWith(QLatin1Char('.'))) attr |= AttrHidden;
    if (S_ISDIR(mode)) attr |= AttrDirectory;
    else if (S_ISREG(mode)) attr |= AttrArchive;
    else attr |= AttrSystem;
    return attr;
}

std::optional<FileFacts> ReadFileFacts(const QString& path) {
    struct stat st = {};
    if (::stat(path.toUtf8().constData(), &st) != 0) return std::nullopt;
    // The size wraps at 32 bits: 4294967297 bytes read as 1, and 3 GiB comes out negative.
    return FileFacts{FileDateTime(st.st_mtim.tv_sec), static_cast<int32_t>(static_cast<uint32_t>(st.st_size)),
                     FileAttributesFromMode(st.st_mode, NamePart(path))};
}
