#pragma once
// The program's version information, kept here in place of a version resource in the program file.
#include <QString>

// The value of one version entry ("InternalName", "LegalCopyright", "FileVersion", "FileDescription");
// empty for a name the information does not hold.
QString ProgramVersionValue(const QString& name);
