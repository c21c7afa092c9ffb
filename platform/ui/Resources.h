#pragma once
// The program's built-in resources (icons under ":/icons/", bitmaps under ":/bitmaps/").
#include <QImage>
#include <QString>

// Registers them once; safe to call from any thread, any number of times.
void RegisterProgramResources();

// The module that holds the program's own bitmap resources: a resource folder ending in "/".
// Windows that load a bitmap by name take such a folder as their module.
QString ProgramModule();

// The bitmap resource `name` of a module (the file name + ".bmp" in that folder); a null image when
// the module holds no such bitmap or it does not read.
QImage LoadBitmapFromModule(const QString& module, const QString& name);
