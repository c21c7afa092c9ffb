/*
 * Checks the byte-level item-id lists and the folder tree widget that addresses folders with them,
 * working on real directories. The list tests spell out expected bytes by hand, so a change in the
 * encoding shows up directly. The tree tests share a fixture: a test makes its folders in a
 * private home, calls Build to create the widget and hook its change report, then expands nodes or
 * sets paths. Results are read back as node texts, the selected path and the number of reports.
 * Some tests change the disk after Build, to settle when a node is read again.
 */
#include "shell/ZVFTRVS1.h"
#include "support/HomeFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Appending one char at a time keeps embedded zeros, which a C string literal would end at.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values) bytes.append(static_cast<char>(v));
    return bytes;
}

QStringList ChildTexts(const QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
    return texts;
}

// The text must match exactly, case included. Callers use the result without a null check, so ask
// only for a child that an earlier expansion has listed.
QTreeWidgetItem* ChildNamed(QTreeWidgetItem* item, const QString& text) {
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == text) return item->child(i);
    return nullptr;
}

// A tree over a private home folder that counts its change reports.
struct TreeFixture : ::testing::Test {
    // Declared before the tree, so it is destroyed after it: the widget never outlives its home
    // folder.
    HomeFolder home;
    std::unique_ptr<ZVFTreeViews1> tree;
    int changes = 0;

    // Call this after the folders a test needs from the start exist. The handler is attached after
    // construction, so the count covers only what the test does later.
    void Build() {
        tree = std::make_unique<ZVFTreeViews1>();
        tree->OnChangeFolder = [this](QObject* sender) {
            EXPECT_EQ(sender, tree.get());
            ++changes;
        };
    }
    QTreeWidgetItem* Root() const { return tree->topLevelItem(0); }
    // The home node comes first under the desktop; the file system root "/" is child 1.
    QTreeWidgetItem* HomeNode() const { return Root()->child(0); }
};

}  // namespace

TEST(IdLists, RoutinesGiveTheItemBytes) {
    const ItemIdList ab = MakeIdItem("ab");
    const ItemIdList c = MakeIdItem("c");
    // An item is a two-byte count, low byte first, that includes itself, then the data; a zero
    // count closes the list. For "ab" the count is 2 + 2 = 4.
    EXPECT_EQ(ab, Bytes({4, 0, 'a', 'b', 0, 0}));
    EXPECT_EQ(DesktopIdList(), Bytes({0, 0}));
    EXPECT_EQ(AllocIdList(3), Bytes({0, 0, 0}));
    // The size includes the two closing bytes. The desktop is therefore a list of size 2, while a
    // null list has size 0.
    EXPECT_EQ(IdListSize(ab), 6);
    EXPECT_EQ(IdListSize(DesktopIdList()), 2);
    EXPECT_EQ(IdListSize(ItemIdList()), 0);

    // Joining drops the closing count of the first list and keeps that of the second: 4 + 5 = 9
    // bytes.
    const ItemIdList abc = ConcatIdLists(ab, c);
    EXPECT_EQ(abc, Bytes({4, 0, 'a', 'b', 3, 0, 'c', 0, 0}));
    EXPECT_EQ(IdListSize(abc), (6 - 2) + 5);
    // Offsets advance by the count found at each item: 0 + 4 = 4, then 4 + 3 = 7. Offset 7 holds
    // the closing zero, so there is no next item.
    EXPECT_EQ(NextIdItem(abc, 0), 4);
    EXPECT_EQ(NextIdItem(abc, 4), 7);
    EXPECT_EQ(NextIdItem(abc, 7), -1);
    EXPECT_EQ(IdItemData(abc, 4), "c");
    EXPECT_EQ(SplitIdList(abc), (QList<ItemIdList>{ab, c}));
    // The two sides differ: a null first list yields the second one, but a null second list makes
    // the result null.
    EXPECT_EQ(ConcatIdLists(ItemIdList(), c), c);
    EXPECT_TRUE(ConcatIdLists(ab, ItemIdList()).isNull());
    EXPECT_TRUE(CopyIdList(ItemIdList()).isNull());
    // Copying stops at the closing count, so the bytes 9, 9 behind it are dropped.
    EXPECT_EQ(CopyIdList(abc + Bytes({9, 9})), abc);
}

TEST(IdLists, DamagedCountsEndTheList) {
    // A count of 1, and one running past the end, end the list where they stand.
    const ItemIdList one = MakeIdItem("ab") .left(4) + Bytes({1, 0, 'x'});
    // A count must cover its own two bytes, so 1 cannot be an item. The size is the 4 good bytes
    // plus 2 for a closing count.
    EXPECT_EQ(IdListSize(one), 6);
    // The copy gets a proper zero count in place of the damaged one.
    EXPECT_EQ(CopyIdList(one), MakeIdItem("ab"));
    // The count 40 exceeds the three bytes present, so no item is accepted and only the closing
    // count is measured.
    const ItemIdList overrun = Bytes({40, 0, 'a'});
    EXPECT_EQ(IdListSize(overrun), 2);
    EXPECT_TRUE(SplitIdList(overrun).isEmpty());
    EXPECT_TRUE(MakeIdItem(QByteArray(MaxIdItemData + 1, 'a')).isNull());
    // A path needs an absolute first item, and ".." is not accepted as a folder name; both lists
    // give an empty path.
    EXPECT_EQ(PathFromIdList(MakeIdItem("relative")), QString());
    EXPECT_EQ(PathFromIdList(ConcatIdLists(MakeIdItem("/"), MakeIdItem(".."))), QString());
}

TEST(IdLists, DesktopOrderAndIdentity) {
    HomeFolder home;
    const auto desktop = ShellFolder::Desktop();
    const ItemIdList homeList = ParseFolderPath(home.Root());
    const ItemIdList rootList = ParseFolderPath("/");
    // The home folder is one item holding its whole path, not one item per level from "/".
    EXPECT_EQ(homeList, MakeIdItem(home.Root().toUtf8()));
    EXPECT_EQ(rootList, MakeIdItem("/"));
    // As plain text "/" would sort before the home path, being its prefix; the desktop order puts
    // home first.
    EXPECT_LT(CompareIdLists(*desktop, homeList, rootList), 0);
    EXPECT_EQ(CompareIdLists(*desktop, homeList, CopyIdList(homeList)), 0);
    EXPECT_GT(CompareIdLists(*desktop, ConcatIdLists(homeList, MakeIdItem("a")), homeList), 0);
    // The trailing slash adds no empty item to the list.
    const ItemIdList nested = ParseFolderPath(home.MakeFolder("a/b") + "/");
    EXPECT_EQ(nested, ConcatIdLists(ConcatIdLists(homeList, MakeIdItem("a")), MakeIdItem("b")));
    EXPECT_EQ(PathFromIdList(nested), home.Root() + "/a/b");
    // Only an existing folder given by an absolute path parses; a missing folder, a relative path
    // and a plain file all give a null list.
    EXPECT_TRUE(ParseFolderPath(home.Root() + "/missing").isNull());
    EXPECT_TRUE(ParseFolderPath("a/b").isNull());
    EXPECT_TRUE(ParseFolderPath(home.Folder().Write("file", "x")).isNull());
}

TEST_F(TreeFixture, RootIsTheDesktopWithHomeAndTheFileSystemRoot) {
    Build();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(Root()->text(0), QStringLiteral("デスクトップ"));
    EXPECT_TRUE(Root()->isExpanded());
    EXPECT_EQ(ChildTexts(Root()), (QStringList{QDir(home.Root()).dirName(), "/"}));
    EXPECT_EQ(tree->GetSelectedPath(), QString());  // nothing selected at creation

    tree->setCurrentItem(HomeNode());
    EXPECT_EQ(tree->GetSelectedPath(), home.Root());
    tree->setCurrentItem(Root()->child(1));
    EXPECT_EQ(tree->GetSelectedPath(), "/");
    // The desktop has no path, yet selecting it still counts as a change, hence three reports for
    // three selections.
    tree->setCurrentItem(Root());
    EXPECT_EQ(tree->GetSelectedPath(), QString());
    EXPECT_EQ(changes, 3);
}

TEST_F(TreeFixture, ListsFoldersOnlyInOrderAndReadsThemOnFirstExpansion) {
    for (const char* name : {"b", "A", "a", "c/sub", ".hidden/sub"}) home.MakeFolder(name);
    home.Folder().Write("file.txt", "x");
    Build();
    // Before the first expansion the node shows an indicator but holds no children.
    EXPECT_EQ(HomeNode()->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(HomeNode()->childCount(), 0);

    HomeNode()->setExpanded(true);
    // The plain file and the hidden folder are left out.
    EXPECT_EQ(ChildTexts(HomeNode()), (QStringList{"A", "a", "b", "c"}));
    // The indicator depends on whether the folder has subfolders of its own: "b" has none, "c" has
    // "sub", which is not loaded yet.
    EXPECT_EQ(ChildNamed(HomeNode(), "b")->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    EXPECT_EQ(ChildNamed(HomeNode(), "c")->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(ChildNamed(HomeNode(), "c")->childCount(), 0);

    // Children already read are kept: "d" does not appear after collapsing and expanding again, so
    // the count stays 4.
    home.MakeFolder("d");
    HomeNode()->setExpanded(false);
    HomeNode()->setExpanded(true);
    EXPECT_EQ(HomeNode()->childCount(), 4);
    EXPECT_EQ(changes, 0);
}

TEST_F(TreeFixture, NamesThatNoPathCanHoldAreNotListed) {
    home.MakeFolder("ok");
    home.MakeFolder(QStringLiteral("日本 語\\x"));
    // The byte 0xFF is not valid UTF-8, so no QString encodes back to this name; the folder has to
    // be made with raw bytes through mkdir.
    const QByteArray bad = QFile::encodeName(home.Root()) + "/bad\xff";
    ASSERT_EQ(::mkdir(bad.constData(), 0700), 0);
    ASSERT_EQ(::mkdir((bad + "/inner").constData(), 0700), 0);
    Build();
    HomeNode()->setExpanded(true);
    EXPECT_EQ(ChildTexts(HomeNode()), (QStringList{"ok", QStringLiteral("日本 語\\x")}));
    // Spaces and backslashes are ordinary name characters here and must come back unchanged in the
    // path.
    tree->setCurrentItem(ChildNamed(HomeNode(), QStringLiteral("日本 語\\x")));
    EXPECT_EQ(tree->GetSelectedPath(), home.Root() + QStringLiteral("/日本 語\\x"));
}

TEST_F(TreeFixture, AMarkedFolderFoundEmptyIsReadAgainAtTheNextExpansion) {
    home.MakeFolder("e/x");
    Build();
    HomeNode()->setExpanded(true);
    QTreeWidgetItem* e = ChildNamed(HomeNode(), "e");
    ASSERT_EQ(e->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    // Emptied only after the node has received its indicator, so the mark is out of date when the
    // node is expanded.
    QDir(home.Root() + "/e/x").removeRecursively();
    e->setExpanded(true);
    EXPECT_EQ(e->childCount(), 0);
    home.MakeFolder("e/y");
    e->setExpanded(false);
    // Finding nothing does not count as having been read, unlike a node that already holds
    // children.
    e->setExpanded(true);
    EXPECT_EQ(ChildTexts(e), QStringList{"y"});
}

TEST_F(TreeFixture, AFolderThatVanishedRefusesToExpand) {
    home.MakeFolder("g/x");
    Build();
    HomeNode()->setExpanded(true);
    QTreeWidgetItem* g = ChildNamed(HomeNode(), "g");
    QDir(home.Root() + "/g").removeRecursively();
    // A folder that is gone stays collapsed, whereas one that is merely empty may expand without
    // children.
    g->setExpanded(true);
    EXPECT_FALSE(g->isExpanded());
    EXPECT_EQ(g->childCount(), 0);
}

TEST_F(TreeFixture, SetFolderPathExpandsDownAndReportsOnce) {
    const QString nested = home.MakeFolder("a/b/c");
    home.MakeFolder("a/B");
    Build();
    // The levels opened on the way down report nothing; only the final selection does.
    tree->SetFolderPath(nested);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tree->GetSelectedPath(), nested);
    EXPECT_TRUE(HomeNode()->isExpanded());
    EXPECT_TRUE(ChildNamed(HomeNode(), "a")->isExpanded());

    // The current folder again, by path or by selecting its node, reports nothing.
    tree->SetFolderPath(nested + "/");
    // The path is reduced to "/a/b/c" below home before the comparison, so it names the current
    // folder.
    tree->SetFolderPath(home.Root() + "/a/./b/../b/c");
    tree->setCurrentItem(tree->currentItem());
    EXPECT_EQ(changes, 1);

    // Names match exactly: "B" beside "b".
    tree->SetFolderPath(home.Root() + "/a/B");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(tree->GetSelectedPath(), home.Root() + "/a/B");

    // A click on another node makes it current.
    tree->setCurrentItem(HomeNode());
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(tree->GetSelectedPath(), home.Root());
}

TEST_F(TreeFixture, PathsOutsideHomeAreReachedThroughTheRoot) {
    TestFolder outside;
    const QString path = QDir::cleanPath(outside.Path());
    // A folder inside home would be reached through the home node, and the check on child 1 would
    // prove nothing.
    ASSERT_FALSE(path.startsWith(home.Root() + '/'));
    Build();
    tree->SetFolderPath(path);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tree->GetSelectedPath(), path);
    EXPECT_TRUE(Root()->child(1)->isExpanded());
}

TEST_F(TreeFixture, ALookupThatMissesALevelStopsThere) {
    // "x/y" exists beside the hidden "x/.h/y": the hidden level must not be matched against x's children.
    home.MakeFolder("x/.h/y");
    home.MakeFolder("x/y");
    Build();
    // The walk finds "x", does not find ".h" among its listed children, and selects "x", the
    // deepest node reached.
    tree->SetFolderPath(home.Root() + "/x/.h/y");
    EXPECT_EQ(tree->GetSelectedPath(), home.Root() + "/x");
    EXPECT_EQ(changes, 1);
    // Both calls end at "x", which is already current, so the count stays at 1.
    tree->SetFolderPath(home.Root() + "/x/.h/y");
    tree->SetFolderPath(home.Root() + "/x");
    EXPECT_EQ(changes, 1);
}

TEST_F(TreeFixture, AFolderMadeAfterItsParentWasReadIsReachedByPath) {
    home.MakeFolder("a/m");
    Build();
    tree->SetFolderPath(home.Root() + "/a/m");
    const QString late = home.MakeFolder("a/b");
    const QString deeper = home.MakeFolder("a/m/n");  // m was read without subfolders
    // "b" is not among the children read earlier, so the lookup has to read "a" again; the new
    // node takes its sorted place before "m".
    tree->SetFolderPath(late);
    EXPECT_EQ(tree->GetSelectedPath(), late);
    EXPECT_EQ(ChildTexts(ChildNamed(HomeNode(), "a")), QStringList({"b", "m"}));
    tree->SetFolderPath(deeper);
    EXPECT_EQ(tree->GetSelectedPath(), deeper);
    EXPECT_EQ(changes, 3);
}

TEST_F(TreeFixture, PathsThatNameNoFolderAreIgnored) {
    Build();
    // A missing folder, a relative path, a null string and a plain file are tried in turn. None
    // selects even a parent, unlike an existing folder below a hidden level.
    for (const QString& path : {home.Root() + "/missing", QString("relative"), QString(),
                                home.Folder().Write("file.txt", "x")}) {
        tree->SetFolderPath(path);
    }
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(tree->currentItem(), nullptr);
}
