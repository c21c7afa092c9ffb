#pragma once
// Item id lists: the byte form in which the folder namespace names a folder.
// A list is a run of items, each a 16-bit little-endian byte count (the count included) followed by
// the item's data, ended by a 16-bit zero. An absolute list starts at the desktop; the desktop's own
// list is the terminator alone. "No list" is a null QByteArray.
#include <QByteArray>
#include <QList>

using ItemIdList = QByteArray;

constexpr int IdTerminatorSize = 2;
constexpr int IdCountSize = 2;
constexpr int MaxIdItemData = 0xFFFF - IdCountSize;  // the largest data a 16-bit count can frame

// A zero-filled block of size bytes.
ItemIdList AllocIdList(int size);
// Sum of the item counts plus the terminator; 0 for no list. An item whose count is impossible
// (1, or running past the end) ends the list there.
int IdListSize(const ItemIdList& list);
// Offset of the item after the one at offset; -1 when offset is at the terminator.
qsizetype NextIdItem(const ItemIdList& list, qsizetype offset);
// The data of the item at offset (without its count).
QByteArray IdItemData(const ItemIdList& list, qsizetype offset);
// A copy of the list's IdListSize bytes; no list for no list.
ItemIdList CopyIdList(const ItemIdList& list);
// first's items, then second with its terminator; first may be no list. No list when second is none.
ItemIdList ConcatIdLists(const ItemIdList& first, const ItemIdList& second);
// One new list per item, in order, each the item and a terminator.
QList<ItemIdList> SplitIdList(const ItemIdList& list);
// A one-item list holding data; no list when data is too long for an item.
ItemIdList MakeIdItem(const QByteArray& data);
// The desktop's own list: the terminator alone.
ItemIdList DesktopIdList();
