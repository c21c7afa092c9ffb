#include "platform/files/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxNameTries = 10000;  // names tried for one file before the Trash counts as full
constexpr mode_t PrivateFolder = 0700;
constexpr qsizetype MaxNameBytes = NAME_MAX;  // of one name in the Trash's folders
constexpr char InfoSuffix[] = ".trashinfo";

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

std::optional<dev_t> DeviceOf(const QString& path) {
    struct stat st {};
    if (lstat(Native(path).constData(), &st) != 0) return std::nullopt;
    return st.st_dev;
}

// The nearest existing folder on the way up from path (path itself when it exists).
QString ExistingAncestor(QString path) {
    while (!DeviceOf(path) && path != QLatin1String("/")) path = QFileInfo(path).path();
    return path;
}

// The top of the file system that holds path: the last folder upwards on the same device.
QString TopOfFileSystem(const QString& path, dev_t device) {
    QString top = QFileInfo(path).path();
    while (top != QLatin1String("/")) {
        const QString up = QFileInfo(top).path();
        if (DeviceOf(up) != device) break;
        top = up;
    }
    return top;
}

// A folder of ours: made when missing, never a link, owned by the user, no one else may enter.
bool EnsurePrivateFolder(const QString& path) {
    const QByteArray native = Native(path);
    if (mkdir(native.constData(), PrivateFolder) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (lstat(native.constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        errno = EACCES;
        return false;
    }
    return true;
}

bool EnsureTrash(const QString& trash) {
    QDir().mkpath(QFileInfo(trash).path());
    return EnsurePrivateFolder(trash) && EnsurePrivateFolder(trash + QStringLiteral("/files")) &&
           EnsurePrivateFolder(trash + QStringLiteral("/info"));
}

struct TrashPlace {
    QString folder;
    QString top;  // the file system's top for a Trash there, whose info paths are relative to it
};

// The Trash for a file of device: the home Trash on its own file system, else $top/.Trash/$uid
// when the administrator made a shared one (sticky, no link), else $top/.Trash-$uid.
TrashPlace TrashFor(const QString& path, dev_t device) {
    const QString home = HomeTrashFolder();
    if (DeviceOf(ExistingAncestor(home)) == device) return {home, QString()};
    const QString top = TopOfFileSystem(path, device);
    const QString uid = QString::number(geteuid());
    const QString base = top == QLatin1String("/") ? QString() : top;
    struct stat st {};
    const QString shared = base + QStringLiteral("/.Trash");
    if (lstat(Native(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))
        return {shared + QLatin1Char('/') + uid, top};
    return {base + QStringLiteral("/.Trash-") + uid, top};
}

// The name in the Trash: the file's own, then with a number before its extension, cut at a
// character so that its info file's name fits the file system; the info keeps the real name.
QString CandidateName(const QString& name, int attempt) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString stem = dot <= 0 ? name : name.left(dot);
    QString tail = (attempt == 0 ? QString() : QStringLiteral(".%1").arg(attempt)) + (dot <= 0 ? QString() : name.mid(dot));
    if (Native(tail).size() > MaxNameBytes / 2) {  // an extension too long to keep whole
        stem = name;
        tail = attempt == 0 ? QString() : QStringLiteral(".%1").arg(attempt);
    }
    const qsizetype room = MaxNameBytes - qsizetype(sizeof(InfoSuffix) - 1) - Native(tail).size();
    while (Native(stem).size() > room) stem.chop(stem.size() > 1 && stem.back().isLowSurrogate() ? 2 : 1);
    return stem + tail;
}

// The info file's Path: absolute in the home Trash, relative to the file system's top elsewhere.
QByteArray InfoPath(const QString& path, const TrashPlace& place) {
    const QString prefix = place.top == QLatin1String("/") ? place.top : place.top + QLatin1Char('/');
    const QString shown = !place.top.isEmpty() && path.startsWith(prefix) ? path.mid(prefix.size()) : path;
    return QUrl::toPercentEncoding(shown, "/");
}

bool WriteInfo(int fd, const QByteArray& path) {
    const QByteArray text = "[Trash Info]\nPath=" + path + "\nDeletionDate=" +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "\n";
    return write(fd, text.constData(), size_t(text.size())) == text.size() && fsync(fd) == 0;
}

}  // namespace

QString HomeTrashFolder() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!data.startsWith(QLatin1Char('/'))) data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/Trash");
}

bool MoveToTrash(const QString& path) {
    // The folder without links on the way, so that the file system found is the file's own.
    const QFileInfo file(path);
    const QString folder = file.dir().canonicalPath();
    if (folder.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    const QString absolute = (folder == QLatin1String("/") ? folder : folder + QLatin1Char('/')) + file.fileName();
    const std::optional<dev_t> device = DeviceOf(absolute);
    if (!device) return false;
    const TrashPlace place = TrashFor(absolute, *device);
    const QString& trash = place.folder;
    errno = 0;
    if (!EnsureTrash(trash) || DeviceOf(trash) != device) {
        if (errno == 0) errno = EXDEV;
        return false;
    }
    const QString name = file.fileName();
    for (int attempt = 0; attempt < MaxNameTries; ++attempt) {
        const QString candidate = CandidateName(name, attempt);
        const QByteArray info = Native(trash + QStringLiteral("/info/") + candidate + QLatin1String(InfoSuffix));
        // The info file is made first and exclusively: it reserves the name.
        const int fd = open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const bool written = WriteInfo(fd, InfoPath(absolute, place));
        close(fd);
        const QByteArray target = Native(trash + QStringLiteral("/files/") + candidate);
        if (written && renameat2(AT_FDCWD, Native(absolute).constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return true;
        const int error = written ? errno : EIO;
        unlink(info.constData());
        if (error != EEXIST) {
            errno = error;
            return false;
        }
    }
    errno = ENOSPC;
    return false;
}
