#pragma once
// The regular files of one folder, as the thumbnail walks list them.
#include "platform/files/FileTime.h"

#include <QString>
#include <optional>
#include <vector>

struct FolderEntry {
    QString Name;  // bare file name
    FileFacts Facts;
};

// Regular files only (links are followed), in the order the file system returns them. Names with
// control characters (CR, LF, tab...), and names that do not survive the round trip to text and
// back, are left out; skippedNames, when given, counts the regular files left out so. Nothing is opened.
std::vector<FolderEntry> ListFolderFiles(const QString& folder, int* skippedNames = nullptr);
// The one entry of that name, when it is a regular file that the walk would list.
std::optional<FolderEntry> FindFolderFile(const QString& folder, const QString& name);
