/*
 * Asks the user for an existing folder with a Qt dialog and hands back its absolute path.
 * FolderDialogs() follows one pointer that starts at the built-in service and that
 * SetFolderDialogService can redirect. A request fixes the start folder and the position before
 * the dialog runs modally, and ending without a folder gives nullopt.
 */
#include "platform/ui/FolderDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>

namespace {

class RealFolderDialogService : public FolderDialogService {
public:
    std::optional<QString> ChooseFolder(const FolderDialogRequest& request) override {
        // Widgets need a QApplication; under a plain QCoreApplication, or none, the answer is the
        // same as for a cancel.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return std::nullopt;
        QFileDialog dialog(request.owner, request.title);
        dialog.setFileMode(QFileDialog::Directory);
        // The program's own dialog, so that it can be placed as asked.
        dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        const QFileInfo initial(request.initialFolder);
        dialog.setDirectory(!request.initialFolder.isEmpty() && initial.isDir() ? initial.absoluteFilePath()
                                                                                 : QDir::homePath());
        Place(dialog, request);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        const QFileInfo chosen(dialog.selectedFiles().constFirst());
        if (!chosen.isDir()) return std::nullopt;
        return chosen.absoluteFilePath();
    }

private:
    static void Place(QFileDialog& dialog, const FolderDialogRequest& request) {
        if (!request.centred) {
            dialog.move(request.position);
            return;
        }
        const QScreen* screen = request.owner ? request.owner->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        // The frame size read below must be the final one, so the size is settled before the move.
        dialog.adjustSize();
        // A 1920x1040 work area and a 600x400 dialog give the offset (660, 320).
        dialog.move(screen->geometry().topLeft() +
                    CentredDialogPosition(screen->availableGeometry(), dialog.frameGeometry().size()));
    }
};

RealFolderDialogService realService;
FolderDialogService* current = &realService;

}  // namespace

FolderDialogService& FolderDialogs() { return *current; }

void SetFolderDialogService(FolderDialogService* service) { current = service ? service : &realService; }

QPoint CentredDialogPosition(const QRect& workArea, const QSize& dialog) {
    return {(workArea.width() - dialog.width()) / 2, (workArea.height() - dialog.height()) / 2};
}
