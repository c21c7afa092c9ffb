#pragma once
// A file's icon, chosen by its MIME type from the program's own icons. Works on any thread: the
// result is a QImage, never a pixmap.
#include <QImage>
#include <QString>

// Largest icon side asked for; bounds the image allocated.
constexpr int MaxShellIconSide = 256;

// The icon of fileName (a file, a folder or a name that does not exist) as a size x size ARGB image;
// a null image when size is outside 1..MaxShellIconSide.
QImage ShellIconImage(const QString& fileName, int size);
