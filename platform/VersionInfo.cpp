/*
 * Answers version queries from a fixed table, scanned in order; names must match exactly, case
 * included, so "fileversion" gives an empty string.
 */
#include "platform/VersionInfo.h"

#include <array>
#include <utility>

QString ProgramVersionValue(const QString& name) {
    static const std::array<std::pair<const char*, const char*>, 4> entries{{
        {"InternalName", "Quimbo"},
        {"LegalCopyright", "(C)ostrel All rights reserved."},
        {"FileVersion", "1.08"},
        {"FileDescription", "Quimbo for win32"},
    }};
    for (const auto& [key, value] : entries)
        if (name == QLatin1String(key)) return QString::fromUtf8(value);
    return {};
}
