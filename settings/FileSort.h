#pragma once
// The orders of the file list: by name, by name length then name, by extension; either direction.
#include "platform/text/StringList.h"

#include <QString>
#include <cstdint>

enum class FileSortKind : int32_t { Name = 0, NameLength = 1 };

// -1, 0 or 1 in the key order of the names' base names (extension removed, letters upper-cased).
int32_t CompareBaseName(const QString& a, const QString& b, bool descending);
// Longer base names after shorter ones; equal lengths by CompareBaseName.
int32_t CompareBaseNameLength(const QString& a, const QString& b, bool descending);
// The key order of the extensions ("" when a name has no ".").
int32_t CompareExtension(const QString& a, const QString& b, bool descending);

// kind 1 sorts by name length, every other kind by name.
void SortFileList(StringList& list, uint8_t descending, int32_t kind);
void SortFileListByExt(StringList& list, uint8_t descending);
// The display order the settings val_stype and val_shl choose; other val_stype values leave the list.
void SortBySetting(StringList& list, uint8_t stype, uint8_t shl);
