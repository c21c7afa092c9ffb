// The application object gives Qt's own dialogs the program's language.
#include "platform/printing/PrinterSetupDialog.h"
#include "platform/ui/FontDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// One character from U+3000 up is enough, so a label with a Latin shortcut letter still passes.
// Empty text gives false, so a missing button fails the check.
bool IsJapanese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000; });
}

// The accepting button depends on the dialog, so Ok, Open and Save are tried in turn; without a
// button box the result is empty.
QString AcceptButtonText(const QDialog& dialog) {
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    const QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
    if (!ok && buttons) ok = buttons->button(QDialogButtonBox::Open);
    if (!ok && buttons) ok = buttons->button(QDialogButtonBox::Save);
    return ok ? ok->text() : QString();
}

TEST(Application, QtsOwnDialogsSpeakJapanese) {
    // The labels looked up by name below belong to Qt's own widgets, which a native dialog would
    // not have.
    QFileDialog folders;  // as the folder choice sets it up
    folders.setFileMode(QFileDialog::Directory);
    folders.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    QFileDialog save;  // as the PDF file and the editor's save ask
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog);
    FontDialog fonts({QFont(), Qt::black});
    const struct {
        const char* what;
        QString text;
    } shown[] = {
        {"folder dialog: look in", folders.findChild<QLabel*>("lookInLabel")->text()},
        {"folder dialog: choose", AcceptButtonText(folders)},
        {"save dialog: file name", save.findChild<QLabel*>("fileNameLabel")->text()},
        {"save dialog: save", AcceptButtonText(save)},
        {"colour dialog", colours.windowTitle()},
        {"font dialog", fonts.windowTitle()},
        {"font dialog: cancel", fonts.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text()},
    };
    // EXPECT lets the loop go on, so one run names each dialog text that fails.
    for (const auto& s : shown) EXPECT_TRUE(IsJapanese(s.text)) << s.what << ": " << s.text.toStdString();

    // The printer's set-up prints nothing: its button is no "Print".
    QPrinter printer;
    // PDF output needs no installed printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    PrinterSetupDialog setup(&printer, nullptr);
    // "OK" has no Japanese character, so it is compared exactly instead of through IsJapanese.
    EXPECT_EQ(AcceptButtonText(setup), "OK");
    EXPECT_EQ(setup.windowTitle(), "プリンターの設定");
    EXPECT_TRUE(IsJapanese(setup.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text()));
}

}  // namespace
