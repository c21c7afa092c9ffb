#pragma once
// Copying one regular file so that its target appears whole or not at all: the bytes go into an
// unnamed file in the target's folder (a short hidden name where the file system has no unnamed
// files) that takes the target's name only once it is complete.
#include <QString>
#include <cstdint>
#include <functional>

// Told the bytes copied so far after each chunk; returning false stops the copy.
using CopyTicker = std::function<bool(int64_t copied, int64_t total)>;

// Copies the regular file src to dst, keeping its mode and times; dst is replaced only when replace
// is set. 0 or the error number (ECANCELED when the ticker stopped it).
int CopyRegularFile(const QString& src, const QString& dst, bool replace, const CopyTicker& ticker = {});

// Moves the regular file src onto dst, replacing it, by a copy: the complete copy waits under a
// hidden name in dst's folder while src is removed, and takes dst's name only then, so that a src
// that is only another view of dst is never removed after the copy. When src cannot be removed
// nothing changed; when the copy cannot take dst's name it keeps a visible one. 0 or the error number.
int MoveByCopy(const QString& src, const QString& dst, const CopyTicker& ticker = {});

// Renames without ever replacing dst; where the file system cannot promise that, through a hard
// link. 0 or the error number (EXDEV when src and dst lie on different file systems).
int RenameNoReplace(const QString& src, const QString& dst);

// Renames src to dst, replacing dst only when replace is set. 0 or the error number.
int RenameTo(const QString& src, const QString& dst, bool replace);

// Removes the hidden files that copies into folder left behind when their process died.
void RemoveCopyLeftovers(const QString& folder);
