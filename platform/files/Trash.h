#pragma once
// The desktop's Trash: a file put there keeps an info file with its old path and the time it was
// trashed, so that a file manager can restore it.
#include <QString>

// The Trash of the user's home: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
QString HomeTrashFolder();

// Moves the regular file (or link) at path into the Trash of its file system: the home Trash when
// the file lies on the home Trash's file system, else the Trash at the top of its own file system.
// Never replaces a file already in the Trash. False (errno set) when no Trash could take it.
bool MoveToTrash(const QString& path);
