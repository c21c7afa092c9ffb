#pragma once
// A temporary folder for one test, with helpers to lay files into it.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TestFolder {
public:
    TestFolder();
    // The folder's path with a trailing "/".
    QString Path() const { return dir_.path() + '/'; }
    QString FilePath(const QString& name) const { return Path() + name; }
    QString Write(const QString& name, const QByteArray& bytes) const;
    QByteArray Read(const QString& name) const;

private:
    QTemporaryDir dir_;
};
