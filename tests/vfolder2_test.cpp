/*
 * Checks the folder-view window: it has no tree until RebuildTree, reports a newly chosen folder
 * through OnFolderChange, and hides when closed. ViewFixture installs a handler that appends each
 * report to a list; the tests choose folders through SetFolder or the tree's current item and then
 * read that list.
 */
#include "shell/vfolder2.h"
#include "support/HomeFolder.h"

#include <gtest/gtest.h>

namespace {

struct FolderChange {
    QObject* sender;
    QString dir;
    bool flg;
};

struct ViewFixture : ::testing::Test {
    // Members are built in this order, so the home folder exists before the view and outlasts it.
    HomeFolder home;
    Tviewfolder2_f1 view;
    std::vector<FolderChange> changes;

    ViewFixture() {
        view.OnFolderChange = [this](QObject* sender, const QString& dir, bool flg) {
            changes.push_back({sender, dir, flg});
        };
    }
};

}  // namespace

TEST_F(ViewFixture, IsAHiddenWindowOfItsOwnWithoutATreeAtFirst) {
    EXPECT_EQ(view.windowTitle(), QStringLiteral("フォルダービュー"));
    EXPECT_TRUE(view.isWindow());
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.FolderTree, nullptr);
    // Without a tree there is nothing to select, so the call passes without a report.
    view.SetFolder(home.MakeFolder("a"));
    EXPECT_TRUE(changes.empty());
}

TEST(FolderView, StaysATopLevelWindowWhenOwned) {
    QWidget owner;
    auto* view = new Tviewfolder2_f1(&owner);
    EXPECT_EQ(view->parentWidget(), &owner);
    EXPECT_TRUE(view->isWindow());
    EXPECT_EQ(view->windowType(), Qt::Window);  // not a dialog or tool window: it keeps its own taskbar entry
}

TEST_F(ViewFixture, ReportsTheChosenFolderByItsPath) {
    const QString nested = home.MakeFolder("a/b");
    view.RebuildTree();
    ASSERT_NE(view.FolderTree, nullptr);
    EXPECT_EQ(view.FolderTree->parentWidget(), &view);

    // The slash at the end does not make another folder: the second call finds the folder already
    // chosen, and the one report carries the path without the slash.
    view.SetFolder(nested + "/");
    view.SetFolder(nested);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].sender, view.FolderTree);
    EXPECT_EQ(changes[0].dir, nested);
    EXPECT_FALSE(changes[0].flg);

    view.SetFolder("/");
    view.FolderTree->setCurrentItem(view.FolderTree->topLevelItem(0));
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[1].dir, "/");
    EXPECT_EQ(changes[2].dir, QString());  // the desktop has no path
}

TEST_F(ViewFixture, ARebuiltTreeStartsAtTheDesktopAgain) {
    const QString folder = home.MakeFolder("a");
    view.RebuildTree();
    view.SetFolder(folder);
    view.RebuildTree();
    // The rebuilt tree has lost its selection, so the same folder counts as a change again and
    // makes the second report.
    view.SetFolder(folder);
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(view.findChildren<ZVFTreeViews1*>().size(), 1);
}

TEST_F(ViewFixture, ClosingHidesTheWindowAndKeepsTheTree) {
    int closes = 0;
    view.OnCloseForm = [&](QObject* sender, TCloseAction& action) {
        EXPECT_EQ(sender, &view);
        EXPECT_EQ(action, TCloseAction::caHide);
        ++closes;
    };
    const QString folder = home.MakeFolder("a");
    view.RebuildTree();
    view.SetFolder(folder);
    view.show();
    ASSERT_TRUE(view.isVisible());
    EXPECT_TRUE(view.close());
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(closes, 1);

    ZVFTreeViews1* tree = view.FolderTree;
    view.show();
    EXPECT_EQ(view.FolderTree, tree);
    // Showing the window again brings back the same tree with its selection, and no further report
    // is made.
    EXPECT_EQ(tree->GetSelectedPath(), folder);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ViewFixture, ACloseHandlerCanKeepTheWindowOpen) {
    // The action is passed by reference; caNone makes close() return false.
    view.OnCloseForm = [](QObject*, TCloseAction& action) { action = TCloseAction::caNone; };
    view.show();
    EXPECT_FALSE(view.close());
    EXPECT_TRUE(view.isVisible());
}
