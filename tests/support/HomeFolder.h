#pragma once
// A temporary folder that stands as $HOME for one test, with the old value put back afterwards.
#include "support/TestFolder.h"

#include <QDir>

class HomeFolder {
public:
    HomeFolder() : old_(qgetenv("HOME")) { qputenv("HOME", Root().toUtf8()); }
    ~HomeFolder() { qputenv("HOME", old_); }
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

    // The home folder without a trailing "/".
    QString Root() const { return QDir::cleanPath(dir_.Path()); }
    // Creates the folder at a path relative to home and returns its absolute path.
    QString MakeFolder(const QString& relative) const {
        const QString path = Root() + '/' + relative;
        QDir().mkpath(path);
        return path;
    }
    const TestFolder& Folder() const { return dir_; }

private:
    QByteArray old_;
    TestFolder dir_;
};
