/*
 * Wraps the folder tree in a window and relays between it and the owner. Until RebuildTree has
 * made a tree, requests for a folder go nowhere; afterwards paths pass down through SetFolder and
 * announced changes come back out through OnFolderChange. Closing asks the owner's handler what to
 * do.
 */
#include "shell/vfolder2.h"

#include "platform/ui/FormStyle.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("フォルダービュー");
const QRect DefaultBounds(262, 458, 296, 260);  // replaced by the stored bounds at start-up
constexpr int FontHeight = -12;

}  // namespace

Tviewfolder2_f1::Tviewfolder2_f1(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("viewfolder2_f1"));
    setWindowTitle(Caption);
    setFont(FormFont(QStringLiteral("ＭＳ Ｐゴシック"), FontHeight));
    setGeometry(DefaultBounds);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void Tviewfolder2_f1::RebuildTree() {
    // Deleting null is harmless on the first call; later the old tree leaves the layout as it
    // dies, making room for the new one.
    delete FolderTree;
    FolderTree = new ZVFTreeViews1(this);
    layout()->addWidget(FolderTree);
    FolderTree->OnChangeFolder = [this](QObject* Sender) { TreeChangeFolder(Sender); };
}

void Tviewfolder2_f1::SetFolder(const QString& Path) {
    if (FolderTree) FolderTree->SetFolderPath(Path);
}

void Tviewfolder2_f1::TreeChangeFolder(QObject* Sender) {
    if (OnFolderChange) OnFolderChange(Sender, FolderTree->GetSelectedPath(), false);
}

void Tviewfolder2_f1::closeEvent(QCloseEvent* event) {
    // Stands when no handler changes it: the window disappears but the object lives on.
    TCloseAction action = TCloseAction::caHide;
    if (OnCloseForm) OnCloseForm(this, action);
    switch (action) {
    case TCloseAction::caNone:
        event->ignore();
        break;
    case TCloseAction::caHide:
        event->accept();
        break;
    case TCloseAction::caFree:
        event->accept();
        // Deferred, because this object is still handling its close event.
        deleteLater();
        break;
    case TCloseAction::caMinimize:
        event->ignore();
        showMinimized();
        break;
    }
}
