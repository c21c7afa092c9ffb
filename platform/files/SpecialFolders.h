#pragma once
// Folders of the user's desktop session, behind an interface so that tests can choose them.
#include <QString>

class SpecialFolderService {
public:
    virtual ~SpecialFolderService() = default;
    // The existing desktop folder, or empty when the session has none.
    virtual QString DesktopFolder() const = 0;
};

// The service in use: the real one unless a test installed another.
const SpecialFolderService& SpecialFolders();
// Installs a service (nullptr restores the real one); the caller keeps ownership.
void SetSpecialFolderService(const SpecialFolderService* service);
