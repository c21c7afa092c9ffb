#pragma once
// Text helpers: UTF-8 cuts for fixed record fields and the code page 932 sort keys of file names.
#include <QByteArray>
#include <QString>

// The UTF-8 of text, cut to at most maxBytes bytes without splitting a character.
QByteArray Utf8Prefix(const QString& text, qsizetype maxBytes);

// The key by which file names sort: the text in code page 932 with the single-byte letters a-z
// upper-cased (double-byte characters untouched). Text that code page 932 cannot hold falls back to
// its UTF-8 bytes, a-z upper-cased likewise.
QByteArray Cp932SortKey(const QString& text);

// Orders two sort keys by unsigned bytes; a key that begins the other comes first. Returns -1, 0 or 1.
int CompareSortKeys(const QByteArray& a, const QByteArray& b);
