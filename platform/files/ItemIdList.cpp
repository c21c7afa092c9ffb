/*
 * Builds, joins and splits lists of variable-length items held in one byte array. Each item begins
 * with a little-endian count that includes the count's own bytes, and zero bytes end the list. The
 * walks all step through NextIdItem, so a damaged list is cut back to its leading whole items. A
 * null list is distinct from one that holds no items.
 */
#include "platform/files/ItemIdList.h"

#include <algorithm>

namespace {

int ItemCount(const ItemIdList& list, qsizetype offset) {
    if (offset + IdCountSize > list.size()) return 0;
    // The casts prevent sign extension of bytes above 0x7F; the bytes 05 01 give 261.
    return static_cast<uint8_t>(list[offset]) | static_cast<uint8_t>(list[offset + 1]) << 8;
}

// Offset of the terminator: the end of the last whole item.
qsizetype ItemsEnd(const ItemIdList& list) {
    qsizetype offset = 0;
    for (qsizetype next = NextIdItem(list, offset); next >= 0; next = NextIdItem(list, offset)) offset = next;
    return offset;
}

}  // namespace

ItemIdList AllocIdList(int size) { return ItemIdList(size, '\0'); }

int IdListSize(const ItemIdList& list) {
    if (list.isNull()) return 0;
    return static_cast<int>(ItemsEnd(list)) + IdTerminatorSize;
}

qsizetype NextIdItem(const ItemIdList& list, qsizetype offset) {
    const int count = ItemCount(list, offset);
    // A count too small to cover its own field ends the walk. This catches the zero terminator and
    // guarantees that each step moves forward.
    if (count < IdCountSize || offset + count > list.size()) return -1;
    return offset + count;
}

QByteArray IdItemData(const ItemIdList& list, qsizetype offset) {
    const qsizetype next = NextIdItem(list, offset);
    if (next < 0) return {};
    return list.mid(offset + IdCountSize, next - offset - IdCountSize);
}

ItemIdList CopyIdList(const ItemIdList& list) {
    if (list.isNull()) return {};
    const qsizetype end = ItemsEnd(list);
    // The new list is filled with zeros, so copying just the items leaves a terminator behind
    // them.
    ItemIdList copy = AllocIdList(static_cast<int>(end) + IdTerminatorSize);
    std::copy_n(list.constData(), end, copy.data());
    return copy;
}

ItemIdList ConcatIdLists(const ItemIdList& first, const ItemIdList& second) {
    // A null second list makes the result null, whereas a null first one merely adds no items.
    if (second.isNull()) return {};
    const qsizetype firstEnd = first.isNull() ? 0 : ItemsEnd(first);
    const qsizetype secondSize = IdListSize(second);
    ItemIdList joined = AllocIdList(static_cast<int>(firstEnd + secondSize));
    std::copy_n(first.constData(), firstEnd, joined.data());
    std::copy_n(second.constData(), secondSize - IdTerminatorSize, joined.data() + firstEnd);
    return joined;
}

QList<ItemIdList> SplitIdList(const ItemIdList& list) {
    QList<ItemIdList> items;
    qsizetype offset = 0;
    for (qsizetype next = NextIdItem(list, offset); next >= 0; next = NextIdItem(list, offset)) {
        // Each item gets its own terminator and so becomes a complete list.
        ItemIdList item = AllocIdList(static_cast<int>(next - offset) + IdTerminatorSize);
        std::copy_n(list.constData() + offset, next - offset, item.data());
        items.append(item);
        offset = next;
    }
    return items;
}

ItemIdList MakeIdItem(const QByteArray& data) {
    // Data over the limit yields a null list, not a shortened item.
    if (data.size() > MaxIdItemData) return {};
    const int count = static_cast<int>(data.size()) + IdCountSize;
    ItemIdList item = AllocIdList(count + IdTerminatorSize);
    item[0] = static_cast<char>(count & 0xFF);
    item[1] = static_cast<char>(count >> 8);
    std::copy_n(data.constData(), data.size(), item.data() + IdCountSize);
    return item;
}

ItemIdList DesktopIdList() { return AllocIdList(IdTerminatorSize); }
