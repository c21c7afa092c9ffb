#pragma once
// Tviewfolder2_f1: the folder view, a window of its own holding the folder tree. It reports the
// folder the tree made current by its path, and passes requests to select a folder on to the tree.
#include "platform/ui/CloseAction.h"
#include "shell/ZVFTRVS1.h"

#include <QWidget>
#include <functional>

// dir: the folder's path without a trailing "/" ("/" itself keeps it), "" for the desktop; flg: always false.
using TFolderChangeEvent = std::function<void(QObject* Sender, const QString& dir, bool flg)>;
using TCloseEvent = std::function<void(QObject* Sender, TCloseAction& Action)>;

class Tviewfolder2_f1 : public QWidget {
    Q_OBJECT
public:
    // A separate top-level window owned by owner, created hidden and without a tree.
    explicit Tviewfolder2_f1(QWidget* owner = nullptr);

    // Replaces the tree by a new one filling the window; its current folder is the desktop.
    void RebuildTree();
    // Selects the folder at Path in the tree; ignored before the first RebuildTree.
    void SetFolder(const QString& Path);

    ZVFTreeViews1* FolderTree = nullptr;
    TFolderChangeEvent OnFolderChange;
    TCloseEvent OnCloseForm;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void TreeChangeFolder(QObject* Sender);
};
