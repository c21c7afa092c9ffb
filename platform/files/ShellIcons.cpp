#include "platform/files/ShellIcons.h"

#include "platform/ui/Resources.h"

#include <QFile>
#include <QMimeDatabase>
#include <QPainter>

namespace {

// Freedesktop generic icon names of the icons kept under ":/icons/".
const QString FallbackIcon = QStringLiteral("application-x-generic");
const QString TextIcon = QStringLiteral("text-x-generic");

QString IconResource(const QString& name) { return QStringLiteral(":/icons/%1.png").arg(name); }

// The most specific icon that the resources hold: the type's generic icon, then that of its media
// type, then text for any kind of plain text, else the generic file.
QString IconNameFor(const QMimeType& type) {
    const QString media = type.name().section(u'/', 0, 0);
    QStringList candidates{type.genericIconName(), media + QStringLiteral("-x-generic")};
    if (type.inherits(QStringLiteral("text/plain"))) candidates << TextIcon;
    for (const QString& name : candidates)
        if (QFile::exists(IconResource(name))) return name;
    return FallbackIcon;
}

}  // namespace

QImage ShellIconImage(const QString& fileName, int size) {
    if (size < 1 || size > MaxShellIconSide) return {};
    RegisterProgramResources();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName);
    const QImage source(IconResource(IconNameFor(type)));
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(icon.rect(), source);
    return icon;
}
