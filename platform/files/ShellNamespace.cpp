/*
 * Turns id lists into file-system paths and back, and lists, orders, names and pictures the
 * folders they stand for. ListPath is the decoder that the constructor, BindToObject and
 * PathFromIdList share; ParseFolderPath goes the other way and builds lists that it accepts. A
 * ShellFolder holds its absolute list beside the path decoded from it. EnumFolders hands out
 * one-item relative lists, and BindToObject appends such a list to the folder's own before
 * decoding the whole again.
 */
#include "platform/files/ShellNamespace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyle>

#include <dirent.h>
#include <sys/stat.h>

namespace {

const QString DesktopName = QStringLiteral("デスクトップ");
const QByteArray RootPath("/");

bool IsDirectory(const QByteArray& path) {
    struct stat st;
    return stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Dot-names are hidden; "." and ".." are among them.
bool IsListedName(const char* name) { return name[0] != '.' && name[0] != '\0'; }

// Whether a path text can hold the name: bytes that are not UTF-8 would make the folder's path name another.
bool IsTextName(const char* name) {
    const QByteArray bytes(name);
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

// The type in the directory entry settles most names without a stat. A link or an unknown type
// needs one, and stat follows links, so a link to a folder counts as a folder. For the root,
// parent is empty: "" + '/' + "usr" gives "/usr".
bool IsFolderEntry(const QByteArray& parent, const dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    return IsDirectory(parent + '/' + entry->d_name);
}

QByteArray ChildPath(const QByteArray& parent, const QByteArray& name) {
    return parent == RootPath ? parent + name : parent + '/' + name;
}

// Calls visit(name) for each listed subfolder until it returns false; false when the folder cannot be read.
template <typename Visit>
bool ForEachSubfolder(const QByteArray& path, Visit visit) {
    DIR* dir = opendir(path.constData());
    if (!dir) return false;
    const QByteArray prefix = path == RootPath ? QByteArray() : path;
    while (const dirent* entry = readdir(dir)) {
        // The name test comes first because it costs no system call; visit comes last, so it sees
        // accepted names only.
        if (IsListedName(entry->d_name) && IsFolderEntry(prefix, entry) && IsTextName(entry->d_name) &&
            !visit(QByteArray(entry->d_name)))
            break;
    }
    closedir(dir);
    return true;
}

// The visitor stops the scan at its first hit, so a large folder is not read to its end. An
// unreadable folder gives false, just as an empty one does.
bool HasSubfolder(const QByteArray& path) {
    bool found = false;
    ForEachSubfolder(path, [&](const QByteArray&) {
        found = true;
        return false;
    });
    return found;
}

// A home of "/" is turned down, or the desktop would show the same folder twice. Empty means there
// is no home to show.
QByteArray HomePath() {
    const QByteArray home = QFile::encodeName(QDir::cleanPath(QDir::homePath()));
    return home.startsWith('/') && home != RootPath && IsDirectory(home) ? home : QByteArray();
}

// The desktop's children in their order: the home folder (when there is one), then "/".
QList<QByteArray> DesktopChildPaths() {
    const QByteArray home = HomePath();
    return home.isEmpty() ? QList<QByteArray>{RootPath} : QList<QByteArray>{home, RootPath};
}

// An item must step down exactly one level: a slash or ".." would break that, and a NUL would cut
// the path short at the system call.
bool IsValidName(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// The path an absolute list names: "" for the desktop, nullopt for a list that names none.
std::optional<QByteArray> ListPath(const ItemIdList& absolute) {
    if (IdListSize(absolute) == 0) return std::nullopt;
    QByteArray path;
    // The desktop's list is at its terminator from the start, so the body never runs and the path
    // stays empty.
    for (qsizetype at = 0, next = NextIdItem(absolute, 0); next >= 0; at = next, next = NextIdItem(absolute, at)) {
        const QByteArray data = IdItemData(absolute, at);
        if (at == 0) {
            // Only a clean absolute path is accepted, so "/home/ann/" and "/home/x/../ann" are
            // refused and a folder keeps one spelling.
            if (!data.startsWith('/') || QDir::cleanPath(QFile::decodeName(data)) != QFile::decodeName(data))
                return std::nullopt;
            path = data;
        } else {
            if (!IsValidName(data)) return std::nullopt;
            path = ChildPath(path, data);
        }
    }
    return path;
}

int CompareBytes(const QByteArray& a, const QByteArray& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Desktop children: "/" last, otherwise by path.
int CompareDesktopItems(const QByteArray& a, const QByteArray& b) {
    // Needed because plain byte order would put "/" ahead of "/home/ann".
    if ((a == RootPath) != (b == RootPath)) return a == RootPath ? 1 : -1;
    return CompareBytes(a, b);
}

// Folder names: without regard to case first, so that only identical names compare equal.
int CompareNames(const QByteArray& a, const QByteArray& b) {
    // "Docs" and "docs" fold to 0 here; the byte comparison then puts "Docs" first, since 'D' is
    // less than 'd'.
    const int folded = QFile::decodeName(a).compare(QFile::decodeName(b), Qt::CaseInsensitive);
    return folded != 0 ? folded : CompareBytes(a, b);
}

QString LastName(const QByteArray& path) {
    return path == RootPath ? QFile::decodeName(path) : QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
}

}  // namespace

// absolute_ is declared before path_, so it is already filled when ListPath reads it. A list that
// names no path would leave path_ empty and pass for the desktop, so callers must check the list
// first.
ShellFolder::ShellFolder(ItemIdList absolute) : absolute_(std::move(absolute)), path_(ListPath(absolute_).value_or(QByteArray())) {}

bool ShellFolder::IsDesktop() const { return path_.isEmpty(); }

std::shared_ptr<const ShellFolder> ShellFolder::Desktop() {
    return std::shared_ptr<const ShellFolder>(new ShellFolder(DesktopIdList()));
}

std::optional<std::vector<ShellFolder::Child>> ShellFolder::EnumFolders() const {
    std::vector<Child> children;
    if (IsDesktop()) {
        // Here an item holds a whole path, while below the desktop it holds a single name.
        for (const QByteArray& path : DesktopChildPaths()) children.push_back({MakeIdItem(path), HasSubfolder(path)});
        return children;
    }
    const bool read = ForEachSubfolder(path_, [&](const QByteArray& name) {
        children.push_back({MakeIdItem(name), HasSubfolder(ChildPath(path_, name))});
        return true;
    });
    // An unreadable folder stays distinct from one without subfolders, which gives an empty
    // vector.
    if (!read) return std::nullopt;
    return children;
}

std::shared_ptr<const ShellFolder> ShellFolder::BindToObject(const ItemIdList& relative) const {
    const ItemIdList absolute = ConcatIdLists(absolute_, relative);
    const std::optional<QByteArray> path = ListPath(absolute);
    // The desktop has an empty path and no directory to test, so it skips the check.
    if (!path || (!path->isEmpty() && !IsDirectory(*path))) return nullptr;
    return std::shared_ptr<const ShellFolder>(new ShellFolder(absolute));
}

int ShellFolder::CompareIDs(const ItemIdList& a, const ItemIdList& b) const {
    qsizetype atA = 0, atB = 0;
    // Only the first item below the desktop holds a path; from the second round on, both items are
    // plain names.
    for (bool top = IsDesktop();; top = false) {
        const qsizetype nextA = NextIdItem(a, atA), nextB = NextIdItem(b, atB);
        // A list that ends first sorts first, so a folder precedes what it contains. With "Docs"
        // against "Docs", "Old", the second round gives 0 - 1 = -1; if both end together the
        // result is 0.
        if (nextA < 0 || nextB < 0) return (nextA >= 0) - (nextB >= 0);
        const QByteArray dataA = IdItemData(a, atA), dataB = IdItemData(b, atB);
        const int order = top ? CompareDesktopItems(dataA, dataB) : CompareNames(dataA, dataB);
        if (order != 0) return order;
        atA = nextA;
        atB = nextB;
    }
}

QString ShellFolder::GetDisplayNameOf(const ItemIdList& item) const {
    if (NextIdItem(item, 0) < 0) return IsDesktop() ? DesktopName : LastName(path_);
    const QByteArray data = IdItemData(item, 0);
    return IsDesktop() ? LastName(data) : QFile::decodeName(data);
}

ItemIdList ParseFolderPath(const QString& path) {
    if (!path.startsWith('/')) return {};
    const QByteArray clean = QFile::encodeName(QDir::cleanPath(path));
    if (!IsDirectory(clean)) return {};
    const QByteArray home = HomePath();
    // The added slash keeps "/home/anna" out of the home "/home/ann".
    const bool inHome = !home.isEmpty() && (clean == home || clean.startsWith(home + '/'));
    const QByteArray top = inHome ? home : RootPath;
    ItemIdList list = MakeIdItem(top);
    // With home "/home/ann", the path "/home/ann/a/b" leaves "/a/b", which splits into "", "a" and
    // "b"; the empty part is skipped.
    for (const QByteArray& name : clean.mid(top.size()).split('/')) {
        if (name.isEmpty()) continue;
        const ItemIdList item = MakeIdItem(name);
        // Dropping an overlong name and going on would yield a list for a different folder, so the
        // whole parse fails.
        if (item.isNull()) return {};
        list = ConcatIdLists(list, item);
    }
    return list;
}

QString PathFromIdList(const ItemIdList& absolute) {
    return QFile::decodeName(ListPath(absolute).value_or(QByteArray()));
}

// Needs a running QApplication and its GUI thread, because it takes pixmaps from the application's
// style. The number of items picks the picture: none is the desktop, one is "/" or home, and
// deeper folders keep the closed and open pair.
QIcon ShellIcon(const ItemIdList& absolute) {
    constexpr int SmallIconSize = 16;
    const QList<ItemIdList> items = SplitIdList(absolute);
    QStyle::StandardPixmap closed = QStyle::SP_DirClosedIcon, open = QStyle::SP_DirOpenIcon;
    if (items.isEmpty()) closed = open = QStyle::SP_DesktopIcon;
    else if (items.size() == 1) closed = open = IdItemData(items[0], 0) == RootPath ? QStyle::SP_DriveHDIcon : QStyle::SP_DirHomeIcon;
    const QStyle* style = QApplication::style();
    QIcon icon;
    icon.addPixmap(style->standardIcon(closed).pixmap(SmallIconSize), QIcon::Normal);
    icon.addPixmap(style->standardIcon(open).pixmap(SmallIconSize), QIcon::Selected);
    return icon;
}
