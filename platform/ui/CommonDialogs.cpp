/*
 * Puts Qt's modal dialogs for files, colours, fonts and text input behind a replaceable service.
 * Callers reach it through a pointer that starts at the built-in implementation and can be
 * redirected. Each built-in method first checks that a dialog can be shown, then runs it and
 * returns the choice, or an empty optional for a cancelled or impossible dialog.
 */
#include "platform/ui/CommonDialogs.h"

#include "platform/ui/FontDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

namespace {

// Without a widget application or a screen there is nobody to answer: every dialog is cancelled.
bool CanShow() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QGuiApplication::platformName() != QLatin1String("offscreen");
}

// Shared by opening and saving, which differ in the accept mode and in whether the file must
// already exist.
std::optional<QString> RunFileDialog(QWidget* owner, const QString& proposed, QFileDialog::AcceptMode mode) {
    if (!CanShow()) return std::nullopt;
    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    // AnyFile lets the user type a name that does not exist yet, as saving needs; ExistingFile
    // refuses such a name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

class RealCommonDialogs : public CommonDialogService {
public:
    std::optional<QString> OpenFileName(QWidget* owner, const QString& proposed) override {
        return RunFileDialog(owner, proposed, QFileDialog::AcceptOpen);
    }
    std::optional<QString> SaveFileName(QWidget* owner, const QString& proposed) override {
        return RunFileDialog(owner, proposed, QFileDialog::AcceptSave);
    }
    std::optional<QColor> ChooseColor(QWidget* owner, const QColor& initial) override {
        if (!CanShow()) return std::nullopt;
        const QColor chosen = QColorDialog::getColor(initial, owner, QString(), QColorDialog::DontUseNativeDialog);
        // Qt reports a cancelled colour dialog as an invalid colour, which becomes the empty
        // optional here.
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
    }
    std::optional<FontChoice> ChooseFont(QWidget* owner, const FontChoice& initial) override {
        if (!CanShow()) return std::nullopt;
        FontDialog dialog(initial, owner);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Choice();
    }
    std::optional<QString> InputQuery(QWidget* owner, const QString& caption, const QString& prompt,
                                      const QString& value) override {
        if (!CanShow()) return std::nullopt;
        QInputDialog dialog(owner);
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        dialog.setTextValue(value);
        // The buttons speak the program's language, as its own dialogs do.
        dialog.setOkButtonText(QStringLiteral("OK"));
        dialog.setCancelButtonText(QStringLiteral("キャンセル"));
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        // An accepted empty field gives an empty string, which callers can tell from the empty
        // optional of a cancelled dialog.
        return dialog.textValue();
    }
};

RealCommonDialogs realService;
// Never null: it starts at the built-in service, and the setter below puts that one back when
// given nullptr.
CommonDialogService* current = &realService;

}  // namespace

CommonDialogService& CommonDialogs() { return *current; }

void SetCommonDialogService(CommonDialogService* service) { current = service ? service : &realService; }
