#pragma once
// A list of strings, each with an attached object, that reports every change through OnChange.
#include "platform/text/Errors.h"
#include "platform/text/Object.h"

#include <QString>
#include <functional>
#include <vector>

QUIMBO_EXCEPTION(EStringListError, Exception);

class StringList {
public:
    // An owning list deletes the object of every item it removes, and all of them when destroyed.
    explicit StringList(bool ownsObjects = false) : ownsObjects_(ownsObjects) {}
    ~StringList();
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    // Appends an item and returns its index.
    int Add(const QString& text, Object* object = nullptr);
    // Inserts before index (0..Count).
    void Insert(int index, const QString& text, Object* object = nullptr);
    void Delete(int index);
    void Clear();
    // Swaps two items, string and object together; an item swapped with itself still reports a change.
    void Exchange(int index1, int index2);

    const QString& Strings(int index) const;
    void SetString(int index, const QString& text);
    Object* Objects(int index) const;
    // An owning list releases the object that was attached before.
    void SetObject(int index, Object* object);
    // Position of the first item whose string equals text byte for byte; -1 when there is none.
    int IndexOf(const QString& text) const;

    std::function<void()> OnChange;

private:
    struct Item {
        QString text;
        Object* object;
    };
    void Check(int index, int limit) const;
    void Changed();
    void Release(Object* object);

    std::vector<Item> items_;
    bool ownsObjects_;
};
