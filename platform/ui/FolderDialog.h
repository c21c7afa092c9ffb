#pragma once
// Choosing a folder, behind an interface so that tests can answer the dialog.
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

class QWidget;

struct FolderDialogRequest {
    QWidget* owner = nullptr;
    QString title;
    QString initialFolder;  // preselected; empty or not a folder: the dialog's default
    bool centred = true;    // centred on the screen's work area, else placed at position
    QPoint position;
};

class FolderDialogService {
public:
    virtual ~FolderDialogService() = default;
    // Shows a modal dialog in which only existing folders can be chosen; the chosen path, or none
    // when the dialog was cancelled.
    virtual std::optional<QString> ChooseFolder(const FolderDialogRequest& request) = 0;
};

// The service in use: the real one unless a test installed another.
FolderDialogService& FolderDialogs();
// Installs a service (nullptr restores the real one); the caller keeps ownership.
void SetFolderDialogService(FolderDialogService* service);

// Where a centred dialog goes, as an offset from its screen's top-left corner: half the spare width
// and height of the work area, truncated toward zero (the work area's own left and top are not added).
QPoint CentredDialogPosition(const QRect& workArea, const QSize& dialog);
