/*
 * Checks that a StringList keeps each string and its object together, reports changes through
 * OnChange, and frees objects only when it was constructed as their owner. Objects that count
 * their own destruction make ownership visible from outside.
 */
#include "platform/text/StringList.h"

#include <gtest/gtest.h>

namespace {

// The counter is borrowed through a pointer and must outlive the object.
struct Tracked : Object {
    explicit Tracked(int* deaths) : deaths_(deaths) {}
    ~Tracked() override { ++*deaths_; }
    int* deaths_;
};

}  // namespace

TEST(StringList, ItemsCarryTheirObjectsAndReportEveryChange) {
    int changes = 0;
    int deaths = 0;
    {
        StringList list(true);
        list.OnChange = [&] { ++changes; };
        auto* a = new Tracked(&deaths);
        auto* b = new Tracked(&deaths);
        EXPECT_EQ(list.Add(QStringLiteral("A.jpg"), a), 0);
        EXPECT_EQ(list.Add(QStringLiteral("b.jpg"), b), 1);
        list.Insert(0, QStringLiteral("a.jpg"));
        EXPECT_EQ(list.IndexOf(QStringLiteral("A.jpg")), 1);  // byte-exact, "a.jpg" is another name
        EXPECT_EQ(list.IndexOf(QStringLiteral("c.jpg")), -1);
        // The order was a.jpg, A.jpg, b.jpg; strings and objects must swap together.
        list.Exchange(1, 2);
        EXPECT_EQ(list.Strings(1), QStringLiteral("b.jpg"));
        EXPECT_EQ(list.Objects(1), b);
        EXPECT_EQ(list.Objects(2), a);
        list.Exchange(0, 0);
        // Two Add(), one Insert() and two Exchange() calls make five, so swapping an item with
        // itself reports too.
        EXPECT_EQ(changes, 5);
        list.Delete(1);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(list.Count(), 2);
        EXPECT_THROW(list.Strings(2), EStringListError);
        EXPECT_THROW(list.Exchange(-1, 0), EStringListError);
        EXPECT_THROW(list.Insert(3, QString()), EStringListError);
    }
    EXPECT_EQ(deaths, 2);  // the owning list released the rest
}

TEST(StringList, AListThatDoesNotOwnLeavesObjectsAlone) {
    int deaths = 0;
    // This object is on the stack, so a list that deleted it would corrupt the test.
    Tracked shared(&deaths);
    {
        StringList list;
        list.Add(QStringLiteral("x"), &shared);
        list.Delete(0);
        list.Add(QStringLiteral("y"), &shared);
    }
    EXPECT_EQ(deaths, 0);
}
