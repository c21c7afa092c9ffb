#include "platform/files/DesktopLauncher.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Characters that make an Exec argument need quotes.
constexpr QStringView ExecReserved = u" \t\n\"'\\><~|&;$*?#()`";
// Characters escaped by a backslash inside a quoted Exec argument.
constexpr QStringView ExecQuoteEscaped = u"\"`$\\";

bool HasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return true;
    return false;
}

// One Exec argument: "%" doubled (it starts field codes), quoted when it holds a reserved character.
QString ExecArgument(const QString& argument) {
    QString plain = argument;
    plain.replace(u'%', QStringLiteral("%%"));
    bool reserved = plain.isEmpty();
    for (const QChar c : plain) reserved = reserved || ExecReserved.contains(c);
    if (!reserved) return plain;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : plain) {
        if (ExecQuoteEscaped.contains(c)) quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

// The escapes of a string value, applied after the Exec quoting (so "\" inside quotes is written "\\\\").
QString StringValue(const QString& text) {
    QString value = text;
    value.replace(u'\\', QStringLiteral("\\\\"));
    if (value.startsWith(u' ')) value.replace(0, 1, QStringLiteral("\\s"));
    return value;
}

}  // namespace

std::optional<QString> DesktopLauncherText(const QString& name, const QString& program, const QString& workDir) {
    if (HasControlCharacter(name) || HasControlCharacter(program) || HasControlCharacter(workDir)) return std::nullopt;
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nPath=%3\n")
        .arg(StringValue(name), StringValue(ExecArgument(program)), StringValue(workDir));
}

bool WriteDesktopLauncher(const QString& file, const QString& program, const QString& workDir) {
    const std::optional<QString> text = DesktopLauncherText(QFileInfo(file).completeBaseName(), program, workDir);
    if (!text) return false;
    QSaveFile out(file);
    const QByteArray bytes = text->toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) return false;
    QFile::setPermissions(file, QFile::permissions(file) | QFile::ExeOwner);
    return true;
}
