/*
 * Compares and sorts file names by keys built from the part after the last slash. Each comparison
 * makes its keys afresh, compares them with CompareSortKeys and turns the sign for descending
 * order; the sort functions hand these comparisons to SortStringList, and SortBySetting picks
 * among them from two stored bytes.
 */
#include "settings/FileSort.h"

#include "baselib/Utils1.h"
#include "platform/text/Text.h"

namespace {

QString FileNamePart(const QString& item) { return item.mid(item.lastIndexOf('/') + 1); }

// Cuts at the last dot, so "dir/a.tar.gz" gives the key of "a.tar", and a name whose one dot comes
// first gives that of an empty text.
QByteArray BaseNameKey(const QString& item) {
    const QString name = FileNamePart(item);
    const qsizetype dot = name.lastIndexOf('.');
    return Cp932SortKey(dot < 0 ? name : name.left(dot));
}

QByteArray ExtensionKey(const QString& item) {
    const QString name = FileNamePart(item);
    const qsizetype dot = name.lastIndexOf('.');
    // The dot stays in the key, so a name ending in a dot differs from one without any.
    return dot < 0 ? QByteArray() : Cp932SortKey(name.mid(dot));
}

int32_t Directed(int32_t result, bool descending) { return descending ? -result : result; }

}  // namespace

int32_t CompareBaseName(const QString& a, const QString& b, bool descending) {
    return Directed(CompareSortKeys(BaseNameKey(a), BaseNameKey(b)), descending);
}

int32_t CompareBaseNameLength(const QString& a, const QString& b, bool descending) {
    const QByteArray ka = BaseNameKey(a), kb = BaseNameKey(b);
    // Lengths are those of the keys in bytes, not of the names in characters.
    const int32_t byLength = ka.size() == kb.size() ? 0 : ka.size() > kb.size() ? 1 : -1;
    return Directed(byLength != 0 ? byLength : CompareSortKeys(ka, kb), descending);
}

int32_t CompareExtension(const QString& a, const QString& b, bool descending) {
    return Directed(CompareSortKeys(ExtensionKey(a), ExtensionKey(b)), descending);
}

void SortFileList(StringList& list, uint8_t descending, int32_t kind) {
    // Just the value 1 means descending; 2 or 255 sorts ascending.
    const bool down = descending == 1;
    if (kind == int32_t(FileSortKind::NameLength))
        SortStringList(list, [down](const QString& a, const QString& b) { return CompareBaseNameLength(a, b, down); });
    else
        SortStringList(list, [down](const QString& a, const QString& b) { return CompareBaseName(a, b, down); });
}

void SortFileListByExt(StringList& list, uint8_t descending) {
    const bool down = descending == 1;
    SortStringList(list, [down](const QString& a, const QString& b) { return CompareExtension(a, b, down); });
}

void SortBySetting(StringList& list, uint8_t stype, uint8_t shl) {
    const uint8_t descending = shl == 1 ? 1 : 0;
    switch (stype) {
    case 1: SortFileList(list, descending, int32_t(FileSortKind::Name)); break;
    case 2: SortFileList(list, descending, int32_t(FileSortKind::NameLength)); break;
    case 3: SortFileListByExt(list, descending); break;
    default: break;
    }
}
