/*
 * Lays files by name below a temporary folder and takes the tree away at the end; a failed write
 * ends the process, while a failed read yields empty bytes.
 */
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ftw.h>
#include <stdio.h>

TestFolder::TestFolder() { dir_.setAutoRemove(true); }

TestFolder::~TestFolder() {
    // FTW_DEPTH visits a folder's contents before the folder, since remove() fails on one that is
    // not empty; FTW_PHYS keeps links from being followed.
    const auto remove = [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path), 0; };
    ::nftw(QFile::encodeName(dir_.path()).constData(), remove, 16, FTW_DEPTH | FTW_PHYS);
}

QString TestFolder::Write(const QString& name, const QByteArray& bytes) const {
    const QString path = FilePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray TestFolder::Read(const QString& name) const {
    QFile f(FilePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
