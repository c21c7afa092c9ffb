#include "platform/ui/Resources.h"

#include <QImageReader>
#include <QtGlobal>

// The resource data lives in a static library, whose registering object a linker would otherwise drop.
static void InitResources() { Q_INIT_RESOURCE(quimbo); }

void RegisterProgramResources() {
    [[maybe_unused]] static const bool registered = (InitResources(), true);
}

QString ProgramModule() {
    RegisterProgramResources();
    return QStringLiteral(":/bitmaps/");
}

QImage LoadBitmapFromModule(const QString& module, const QString& name) {
    // A name is a resource name, never a path: it must not reach outside the module's folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
    QImageReader reader(module + name + QStringLiteral(".bmp"), "bmp");
    return reader.read();
}
