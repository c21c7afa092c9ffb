/*
 * Finds the user's desktop folder through a replaceable service, reached by one shared pointer
 * that starts at the built-in one.
 */
#include "platform/files/SpecialFolders.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

class RealSpecialFolderService : public SpecialFolderService {
public:
    QString DesktopFolder() const override {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // Qt may name a location that does not exist, so the path is checked on disk.
        return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
    }
};

const RealSpecialFolderService realService;
const SpecialFolderService* current = &realService;

}  // namespace

const SpecialFolderService& SpecialFolders() { return *current; }

void SetSpecialFolderService(const SpecialFolderService* service) { current = service ? service : &realService; }
