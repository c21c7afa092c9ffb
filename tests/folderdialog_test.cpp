// Placement of the centred folder dialog.
#include "platform/ui/FolderDialog.h"

#include "support/TestFolder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(FolderDialog, CentresByTheWorkAreaSizeAlone) {
    EXPECT_EQ(CentredDialogPosition(QRect(0, 0, 1024, 738), QSize(320, 380)), QPoint(352, 179));
    // Task bar on the left: the work area's own left edge is not added.
    EXPECT_EQ(CentredDialogPosition(QRect(60, 0, 964, 768), QSize(320, 380)), QPoint(322, 194));
    // A dialog larger than the work area: halves truncate toward zero.
    EXPECT_EQ(CentredDialogPosition(QRect(0, 0, 300, 300), QSize(321, 303)), QPoint(-10, -1));
}

// The real dialog, answered from inside its own loop.
std::optional<QString> RunRealDialog(const FolderDialogRequest& request, bool accept, QString* shownDirectory) {
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        *shownDirectory = dialog->directory().absolutePath();
        accept ? static_cast<QDialog*>(dialog)->accept() : dialog->reject();
    });
    return FolderDialogs().ChooseFolder(request);
}

TEST(FolderDialog, RealDialogGivesTheAcceptedFolderOrNone) {
    TestFolder folder;
    QDir().mkpath(folder.FilePath("pictures"));
    FolderDialogRequest request;
    request.title = QStringLiteral("フォルダの選択");
    request.initialFolder = folder.FilePath("pictures");
    QString shown;
    EXPECT_EQ(RunRealDialog(request, true, &shown), folder.FilePath("pictures"));
    EXPECT_EQ(shown, folder.FilePath("pictures"));
    EXPECT_EQ(RunRealDialog(request, false, &shown), std::nullopt);
    request.initialFolder = folder.FilePath("missing");
    RunRealDialog(request, false, &shown);
    EXPECT_EQ(shown, QDir::homePath());
}

}  // namespace
