/*
 * Lists a folder's regular files by testing each raw name and then examining it relative to the
 * open folder. The full walk and the single lookup share the same tests and build their entries
 * alike, so they agree on what can be listed.
 */
#include "platform/files/FolderWalk.h"

#include <QFile>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Listable(const char* rawName, QString& name) {
    for (const char* p = rawName; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return false;
    // Encoding the text again must give the same bytes; otherwise the name could not be used later
    // to find the file.
    name = QFile::decodeName(rawName);
    return QFile::encodeName(name) == rawName;
}

bool IsRegularAt(int dirFd, const char* rawName, struct stat& st) {
    // Flags of 0 follow links, so a dangling link or one to a folder is not regular.
    return fstatat(dirFd, rawName, &st, 0) == 0 && S_ISREG(st.st_mode);
}

FolderEntry EntryOf(const QString& name, const struct stat& st) {
    return {name, {FileDateTime(st.st_mtim.tv_sec), int32_t(uint32_t(uint64_t(st.st_size))),
                   FileAttributesFromMode(st.st_mode, name)}};
}

std::optional<FolderEntry> EntryAt(int dirFd, const char* rawName) {
    QString name;
    struct stat st {};
    if (!Listable(rawName, name) || !IsRegularAt(dirFd, rawName, st)) return std::nullopt;
    return EntryOf(name, st);
}

}  // namespace

std::vector<FolderEntry> ListFolderFiles(const QString& folder, int* skippedNames) {
    if (skippedNames) *skippedNames = 0;
    std::vector<FolderEntry> entries;
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir) return entries;
    while (const dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        // The type spares a stat for folders and devices. Some file systems report DT_UNKNOWN,
        // which must go on to the stat.
        if (d->d_type != DT_REG && d->d_type != DT_LNK && d->d_type != DT_UNKNOWN) continue;
        QString name;
        struct stat st {};
        const bool listable = Listable(d->d_name, name);
        // This comes before the name's verdict is used, so an unlistable folder name is not
        // counted as skipped.
        if (!IsRegularAt(dirfd(dir), d->d_name, st)) continue;
        if (listable)
            entries.push_back(EntryOf(name, st));
        else if (skippedNames)
            ++*skippedNames;
    }
    closedir(dir);
    return entries;
}

std::optional<FolderEntry> FindFolderFile(const QString& folder, const QString& name) {
    // Refusing "/" keeps the lookup inside the folder itself.
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..") return std::nullopt;
    const int fd = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto entry = EntryAt(fd, QFile::encodeName(name).constData());
    close(fd);
    return entry;
}
