#pragma once
// Fixed-policy shell calls of the windows: folder choice, special folders, the desktop shortcut,
// file icons, opening a file with its program and the user name.
#include <QImage>
#include <QString>
#include <cstdint>

class QWidget;

// Special-folder numbers as the program names them.
enum class Csidl : int32_t {
    Desktop = 0,            // the root of the folder namespace: virtual, no file-system path
    DesktopDirectory = 16,  // the folder that holds the desktop's files
};

enum class DialogPlacement : int32_t { AtPosition = 0, Centred = 1 };

// Options and results of BrowseForFolder.
struct folderd2 {
    QWidget* Owner = nullptr;
    QString InitialPath;  // folder selected when the dialog opens
    int32_t Left = 0;     // screen position unless PositionMode is Centred
    int32_t Top = 0;
    QString Title;
    DialogPlacement PositionMode = DialogPlacement::Centred;
    QString ResultPath;   // out: the chosen folder, empty when none was chosen
    QString DisplayName;  // out: its name as shown, empty when none was chosen
};

// Shows the folder dialog as info says and fills its results; true when the user chose a folder.
bool BrowseForFolder(folderd2& info);
// The program's folder dialog ("フォルダの選択", centred, preselecting path); on true path holds the
// chosen folder, on false it is unchanged.
bool SelectFolder(QString& path);

// The file-system path of a special folder, empty when it has none.
QString GetSpecialFolderPath(Csidl csidl);

// Writes the shortcut linkFile (a launcher: end its name with DesktopLauncherSuffix of
// platform/DesktopLauncher.h, in place of ".lnk") that starts target in
// workDir, replacing an existing one; true when it was saved.
bool CreateShellLink(const QString& linkFile, const QString& target, const QString& workDir);

// Icon sides of the shell's small and large icons.
constexpr int SmallIconSize = 16;
constexpr int LargeIconSize = 32;
// The file's small and large icon; callable from the builder thread.
void GetShellIcons(const QString& fileName, QImage& smallIcon, QImage& largeIcon);

// Opens a file with its associated program; a missing file, a program or a launcher is not opened,
// and nothing is reported.
void ShellOpen(const QString& fileName);

// The name of the logged-on user, empty when the system cannot tell.
QString GetWindowsUserName();
