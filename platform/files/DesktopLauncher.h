#pragma once
// Freedesktop launchers (".desktop" files): the desktop shortcut of a program.
#include <QString>
#include <optional>

// A launcher's file-name suffix, in place of a Windows shortcut's ".lnk".
constexpr char DesktopLauncherSuffix[] = ".desktop";

// The text of a launcher named name that starts program in workDir, with the program path quoted and
// escaped by the desktop-entry rules; none when a text holds a control character, which a launcher
// cannot carry safely.
std::optional<QString> DesktopLauncherText(const QString& name, const QString& program, const QString& workDir);

// Writes the launcher file (named after its base name), replacing any file of that name, and marks
// it executable as desktops require of a trusted launcher; false when it could not be saved.
bool WriteDesktopLauncher(const QString& file, const QString& program, const QString& workDir);
