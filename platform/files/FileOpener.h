#pragma once
// Opening a file with the desktop's associated program, behind an interface so tests can record it.
#include <QString>
#include <QUrl>

class UrlOpenService {
public:
    virtual ~UrlOpenService() = default;
    // Hands the URL to the desktop; false when nothing took it.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// The service in use: the real one (QDesktopServices) unless a test installed another.
UrlOpenService& UrlOpener();
// Installs a service (nullptr restores the real one); the caller keeps ownership.
void SetUrlOpenService(UrlOpenService* service);

// True for a file that would run code when opened: one with an execute permission, a program,
// a shared library, a script or a launcher, by its MIME type.
bool IsProgramOrLauncher(const QString& path);

// Opens an existing file or folder as a local file URL (never through a command line); refuses
// programs and launchers. False when refused, missing or not taken.
bool OpenWithAssociatedProgram(const QString& path);
