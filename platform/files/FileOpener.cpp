#include "platform/files/FileOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {

// MIME types (with every type inheriting them) whose opening starts the file's own code.
const QStringList RunnableTypes{
    QStringLiteral("application/x-executable"),         // programs, and scripts, which inherit it
    QStringLiteral("application/x-sharedlib"),
    QStringLiteral("application/x-ms-dos-executable"),  // a Windows loader may be associated
    QStringLiteral("application/x-desktop"),            // launchers
};

class RealUrlOpenService : public UrlOpenService {
public:
    bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

RealUrlOpenService realService;
UrlOpenService* current = &realService;

}  // namespace

UrlOpenService& UrlOpener() { return *current; }

void SetUrlOpenService(UrlOpenService* service) { current = service ? service : &realService; }

bool IsProgramOrLauncher(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return false;
    if (info.isExecutable()) return true;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    for (const QString& runnable : RunnableTypes)
        if (type.inherits(runnable)) return true;
    return false;
}

bool OpenWithAssociatedProgram(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || IsProgramOrLauncher(path)) return false;
    return UrlOpener().OpenUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}
