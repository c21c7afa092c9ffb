// Shell helpers over the platform services: folder choice, special folders, shortcut, icons, open, user.
#include "baselib/ShellHelpers.h"
#include "platform/files/DesktopLauncher.h"
#include "support/FakeSpecialFolders.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedFolderDialog.h"
#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// SelectFolder uses its argument both ways: it gives the folder to start in and takes the chosen
// one. The scripted dialog answers in place of a real one and keeps the request, so both
// directions can be checked.
TEST(ShellHelpers, SelectFolderAsksCentredAndTakesTheChoice) {
    ScriptedFolderDialog dialog;
    dialog.answers = {QStringLiteral("/home/u/写真")};
    QString path = QStringLiteral("/home/u");
    EXPECT_TRUE(SelectFolder(path));
    EXPECT_EQ(path, QStringLiteral("/home/u/写真"));
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].title, QStringLiteral("フォルダの選択"));
    EXPECT_EQ(dialog.requests[0].initialFolder, QStringLiteral("/home/u"));
    EXPECT_TRUE(dialog.requests[0].centred);
}

TEST(ShellHelpers, CancelledSelectFolderLeavesThePath) {
    // An empty or missing start folder is passed to the dialog as it is. The dialog is made anew
    // for each start, so the request counted below belongs to this pass.
    for (const QString& start : {QString(), QStringLiteral("/no/such/folder")}) {
        ScriptedFolderDialog dialog;
        dialog.answers = {std::nullopt};
        QString path = start;
        EXPECT_FALSE(SelectFolder(path));
        EXPECT_EQ(path, start);
        ASSERT_EQ(dialog.requests.size(), 1u);
        EXPECT_EQ(dialog.requests[0].initialFolder, start);
    }
}

TEST(ShellHelpers, BrowseForFolderFillsResultsAndPlacesTheDialog) {
    ScriptedFolderDialog dialog;
    // One answer for each of the three calls below, used in this order.
    dialog.answers = {QStringLiteral("/srv/pictures"), QStringLiteral("/"), std::nullopt};
    folderd2 info;
    info.Title = QStringLiteral("t");
    info.PositionMode = DialogPlacement::AtPosition;
    info.Left = 40;
    info.Top = 70;
    EXPECT_TRUE(BrowseForFolder(info));
    EXPECT_EQ(info.ResultPath, QStringLiteral("/srv/pictures"));
    EXPECT_EQ(info.DisplayName, QStringLiteral("pictures"));
    // AtPosition turns centring off and makes Left and Top the position of the dialog.
    EXPECT_FALSE(dialog.requests[0].centred);
    EXPECT_EQ(dialog.requests[0].position, QPoint(40, 70));
    EXPECT_TRUE(BrowseForFolder(info));
    // DisplayName is the last part of the path. The root has no such part, so it is shown by its
    // whole path.
    EXPECT_EQ(info.DisplayName, QStringLiteral("/"));
    EXPECT_FALSE(BrowseForFolder(info));
    // A cancel clears the results of the call before, unlike SelectFolder, which leaves its path
    // alone on a cancel.
    EXPECT_TRUE(info.ResultPath.isEmpty());
    EXPECT_TRUE(info.DisplayName.isEmpty());
}

TEST(ShellHelpers, SpecialFolderPaths) {
    FakeSpecialFolders folders(QStringLiteral("/home/u/Desktop"));
    EXPECT_EQ(GetSpecialFolderPath(Csidl::DesktopDirectory), QStringLiteral("/home/u/Desktop"));
    EXPECT_TRUE(GetSpecialFolderPath(Csidl::Desktop).isEmpty());  // virtual: no file-system path
    // The path is asked for at each call and not remembered, so a desktop that is gone gives an
    // empty path at once.
    folders.desktop.clear();
    EXPECT_TRUE(GetSpecialFolderPath(Csidl::DesktopDirectory).isEmpty());
}

TEST(ShellHelpers, RealDesktopFolderExistsOrIsEmpty) {
    // Uses the real service of the machine. One without a desktop folder must give an empty path,
    // not the name of a folder that is not there.
    const QString desktop = GetSpecialFolderPath(Csidl::DesktopDirectory);
    EXPECT_TRUE(desktop.isEmpty() || QFileInfo(desktop).isDir()) << qPrintable(desktop);
}

TEST(ShellHelpers, CreateShellLinkWritesTheLauncherOverAnOldOne) {
    TestFolder desktop;
    // The name is appended directly, so Path has to end with a separator.
    const QString link = desktop.Path() + "quimbo" + DesktopLauncherSuffix;
    ASSERT_TRUE(CreateShellLink(link, QStringLiteral("/opt/q/quimbo"), QStringLiteral("/opt/q/")));
    ASSERT_TRUE(CreateShellLink(link, QStringLiteral("/opt/$q/quimbo"), QStringLiteral("/opt/$q/")));
    const QByteArray text = desktop.Read("quimbo.desktop");
    // The second link must have replaced the first. Inside a quoted Exec argument a dollar sign
    // needs a backslash, and the file format doubles that backslash, so the file holds two before
    // $q. Path is not a command line and keeps its dollar sign bare.
    EXPECT_TRUE(text.contains("\nExec=\"/opt/\\\\$q/quimbo\"\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nPath=/opt/$q/\n")) << text.constData();
    // A missing target folder is reported as false and not created.
    EXPECT_FALSE(CreateShellLink(desktop.FilePath("gone/quimbo.desktop"), "/opt/q/quimbo", "/opt/q/"));
}

TEST(ShellHelpers, ShellIconsAreSmallAndLarge) {
    TestFolder folder;
    QImage small, large;
    GetShellIcons(folder.Write("a.txt", "x"), small, large);
    EXPECT_EQ(small.size(), QSize(SmallIconSize, SmallIconSize));
    EXPECT_EQ(large.size(), QSize(LargeIconSize, LargeIconSize));
}

TEST(ShellHelpers, ShellOpenHandsOnlyDocumentsToTheDesktop) {
    TestFolder folder;
    const QString page = folder.Write("HELP.HTM", "<html></html>");
    const QString launcher = folder.Write("x.desktop", "[Desktop Entry]\nType=Application\nExec=/bin/true\n");
    RecordingUrlOpener opener;
    // The extension counts in upper case too. The launcher exists but would start a program, and
    // the last path does not exist, so three calls leave a single address.
    ShellOpen(page);
    ShellOpen(launcher);
    ShellOpen(folder.FilePath("missing.htm"));
    ASSERT_EQ(opener.urls.size(), 1u);
    EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(page));
}

TEST(ShellHelpers, UserNameIsTheEffectiveUsers) {
    // Taken from the user database by effective user id, not from a variable such as USER, which
    // may name somebody else. The id may have no entry, hence the null check before pw_name is
    // read.
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(GetWindowsUserName(), QString::fromLocal8Bit(user->pw_name));
}

}  // namespace
