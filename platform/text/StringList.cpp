/*
 * Keeps strings with attached objects in one vector and deletes those objects when the list owns
 * them. The indexed methods pass their index through Check before touching an item, so a bad index
 * throws and leaves the list as it was. Edits finish by calling Changed, so OnChange sees the list
 * in its new state.
 */
#include "platform/text/StringList.h"

#include <utility>

StringList::~StringList() {
    for (const Item& item : items_) Release(item.object);
}

int StringList::Add(const QString& text, Object* object) {
    items_.push_back({text, object});
    Changed();
    return Count() - 1;
}

void StringList::Insert(int index, const QString& text, Object* object) {
    // The limit is one higher than elsewhere because index == Count() is valid here and appends.
    Check(index, Count() + 1);
    items_.insert(items_.begin() + index, {text, object});
    Changed();
}

void StringList::Delete(int index) {
    Check(index, Count());
    Object* object = items_[static_cast<size_t>(index)].object;
    items_.erase(items_.begin() + index);
    // Released after the erase, so an object's destructor no longer finds itself in the list.
    Release(object);
    Changed();
}

void StringList::Clear() {
    // Clearing an empty list reports no change.
    if (items_.empty()) return;
    std::vector<Item> old;
    old.swap(items_);
    for (const Item& item : old) Release(item.object);
    Changed();
}

void StringList::Exchange(int index1, int index2) {
    Check(index1, Count());
    Check(index2, Count());
    std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
    Changed();
}

const QString& StringList::Strings(int index) const {
    Check(index, Count());
    return items_[static_cast<size_t>(index)].text;
}

void StringList::SetString(int index, const QString& text) {
    Check(index, Count());
    items_[static_cast<size_t>(index)].text = text;
    Changed();
}

Object* StringList::Objects(int index) const {
    Check(index, Count());
    return items_[static_cast<size_t>(index)].object;
}

void StringList::SetObject(int index, Object* object) {
    Check(index, Count());
    Object*& slot = items_[static_cast<size_t>(index)].object;
    // Setting the same object again must not delete it, yet it still reports a change.
    if (slot != object) Release(std::exchange(slot, object));
    Changed();
}

int StringList::IndexOf(const QString& text) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].text == text) return static_cast<int>(i);
    return -1;
}

void StringList::Check(int index, int limit) const {
    if (index < 0 || index >= limit)
        throw EStringListError(QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index));
}

void StringList::Changed() {
    if (OnChange) OnChange();
}

void StringList::Release(Object* object) {
    if (ownsObjects_) delete object;
}
