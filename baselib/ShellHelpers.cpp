/*
 * Adapts the platform layer's folder dialog, special folders, launcher writer, icons, file opener
 * and user name to the calls the windows use. Most functions pass straight through; the folder
 * choice copies a request out of the caller's record and writes the answer back into it.
 */
#include "baselib/ShellHelpers.h"

#include "platform/files/DesktopLauncher.h"
#include "platform/files/FileOpener.h"
#include "platform/ui/FolderDialog.h"
#include "platform/files/ShellIcons.h"
#include "platform/files/SpecialFolders.h"
#include "platform/files/UserName.h"

#include <QApplication>
#include <QFileInfo>

namespace {

QString DisplayNameOf(const QString& folder) {
    // A path ending in a slash also has an empty file name, so it is shown whole.
    const QString name = QFileInfo(folder).fileName();
    return name.isEmpty() ? folder : name;  // the root folder has no name of its own
}

}  // namespace

bool BrowseForFolder(folderd2& info) {
    FolderDialogRequest request;
    request.owner = info.Owner;
    request.title = info.Title;
    request.initialFolder = info.InitialPath;
    request.centred = info.PositionMode == DialogPlacement::Centred;
    request.position = QPoint(info.Left, info.Top);
    const std::optional<QString> chosen = FolderDialogs().ChooseFolder(request);
    // Both results are overwritten even when nothing was chosen, so a reused record cannot show an
    // earlier choice.
    info.ResultPath = chosen.value_or(QString());
    info.DisplayName = chosen ? DisplayNameOf(*chosen) : QString();
    return chosen.has_value();
}

bool SelectFolder(QString& path) {
    folderd2 info;
    // This is null when no window of the program is active, and the dialog then has no owner.
    info.Owner = QApplication::activeWindow();
    info.InitialPath = path;
    info.Title = QStringLiteral("フォルダの選択");
    info.PositionMode = DialogPlacement::Centred;
    if (!BrowseForFolder(info)) return false;
    path = info.ResultPath;
    return true;
}

QString GetSpecialFolderPath(Csidl csidl) {
    switch (csidl) {
    case Csidl::DesktopDirectory: return SpecialFolders().DesktopFolder();
    case Csidl::Desktop: return {};
    }
    // Reached only by a number cast to Csidl that matches no enumerator.
    return {};
}

bool CreateShellLink(const QString& linkFile, const QString& target, const QString& workDir) {
    return WriteDesktopLauncher(linkFile, target, workDir);
}

void GetShellIcons(const QString& fileName, QImage& smallIcon, QImage& largeIcon) {
    smallIcon = ShellIconImage(fileName, SmallIconSize);
    largeIcon = ShellIconImage(fileName, LargeIconSize);
}

void ShellOpen(const QString& fileName) { OpenWithAssociatedProgram(fileName); }

QString GetWindowsUserName() { return CurrentUserName(); }
