#pragma once
// The folder namespace of the folder tree: a virtual root, the desktop, whose children are the home
// folder and "/", and below them the file system's folders (no dot-names, no files).
// An absolute id list's first item holds the absolute path of one of the desktop's children, every
// further item one folder name.
#include "platform/files/ItemIdList.h"

#include <QIcon>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class ShellFolder {
public:
    struct Child {
        ItemIdList item;     // one-item list relative to the folder
        bool hasSubfolders;  // a cheap scan found at least one listed subfolder
    };

    static std::shared_ptr<const ShellFolder> Desktop();

    // The folder's listed subfolders in no particular order; nullopt when it cannot be read.
    std::optional<std::vector<Child>> EnumFolders() const;
    // The folder a list relative to this one names; nullptr when that is not a readable folder.
    std::shared_ptr<const ShellFolder> BindToObject(const ItemIdList& relative) const;
    // This folder's order of two relative lists: negative, 0 (the same item) or positive.
    int CompareIDs(const ItemIdList& a, const ItemIdList& b) const;
    // The name of a relative one-item list (the empty list names the folder itself), or "".
    QString GetDisplayNameOf(const ItemIdList& item) const;

private:
    explicit ShellFolder(ItemIdList absolute);
    bool IsDesktop() const;

    ItemIdList absolute_;
    QByteArray path_;  // empty for the desktop
};

// The absolute list of an existing folder given by an absolute path; no list when it names none.
// Folders inside the home folder are reached through it, all others through "/".
ItemIdList ParseFolderPath(const QString& path);
// The file-system path of an absolute list; "" for the desktop or a list that names no path.
QString PathFromIdList(const ItemIdList& absolute);
// The small icon of an absolute list; its Selected mode shows the open folder.
QIcon ShellIcon(const ItemIdList& absolute);
