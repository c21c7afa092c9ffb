#pragma once
// A temporary folder for one test, with helpers to lay files into it.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TestFolder {
public:
    TestFolder();
    // Removes the folder also where its names are not text (which the temporary folder cannot).
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    // The folder's path with a trailing "/".
    QString Path() const { return dir_.path() + '/'; }
    QString FilePath(const QString& name) const { return Path() + name; }
    QString Write(const QString& name, const QByteArray& bytes) const;
    QByteArray Read(const QString& name) const;

private:
    QTemporaryDir dir_;
};
