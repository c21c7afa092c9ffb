#pragma once
// Special folders chosen by the test.
#include "platform/files/SpecialFolders.h"

class FakeSpecialFolders : public SpecialFolderService {
public:
    explicit FakeSpecialFolders(QString desktopFolder = {}) : desktop(std::move(desktopFolder)) {
        SetSpecialFolderService(this);
    }
    ~FakeSpecialFolders() override { SetSpecialFolderService(nullptr); }

    QString DesktopFolder() const override { return desktop; }

    QString desktop;  // empty: the session has no desktop folder
};
