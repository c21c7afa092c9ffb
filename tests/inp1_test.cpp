// The comment editor and its font dialog: fonts of the selection or of the text to come, the pitch
// written back with the other attributes, cancelling, the edit menu's states, and loading and saving.
#include "windows/Setfont1.h"
#include "windows/inp1.h"

#include "platform/text/Errors.h"
#include "platform/text/Rtf.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/MessageService.h"
#include "support/CatalogueWindow.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Arms act for the moment a dialog of this type is the active modal widget. Call it before the
// command that opens the dialog: that command stays in the dialog's own event loop, so a line
// after it could no longer click anything. The widget is looked up again when act runs, because
// the condition returns only a bool.
template <class Dialog>
void WhenModal(std::function<void(Dialog&)> act) {
    CatalogueWindow::WhenReady([] { return qobject_cast<Dialog*>(QApplication::activeModalWidget()) != nullptr; },
                               [act] { act(*qobject_cast<Dialog*>(QApplication::activeModalWidget())); });
}

// Fixture with one editor whose dialogs are answered from the queues in dialogs. A test fills a
// queue, arms WhenModal if a form has to be operated, calls the menu handler directly, and then
// reads the document or the record of what was shown.
class CommentEditor : public ::testing::Test {
protected:
    // The text has 12 characters: "first" takes positions 0 to 5 and "second" 6 to 12. The focus
    // matters because the font command does nothing while a button holds it.
    void SetUp() override {
        editor.re1->setPlainText("first second");
        editor.re1->setFocus();
    }
    // The anchor goes to from and the cursor to to, so Select(0, 5) marks "first" with the cursor
    // at 5. textCursor() returns a copy, so the selection only takes effect through setTextCursor.
    void Select(int from, int to) {
        QTextCursor c = editor.re1->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        editor.re1->setTextCursor(c);
    }
    // Without a selection, charFormat() describes the character before the position: FormatAt(3)
    // reads the "r" of "first", and FormatAt(9) the "c" of "second", which lies outside Select(0,
    // 5).
    QTextCharFormat FormatAt(int position) {
        QTextCursor c(editor.re1->document());
        c.setPosition(position);
        return c.charFormat();
    }

    // Declared before the editor, so the scripted answers are in place when the editor is built
    // and are destroyed after it.
    ScriptedDialogs dialogs;
    Tinpf_f1 editor;
    TestFolder folder;
};

TEST_F(CommentEditor, FontChangesTheSelectionOrTheTextTypedNext) {
    QFont chosen("IPAGothic");
    chosen.setPointSize(20);
    chosen.setBold(true);
    // Answers the system font dialog that bt_change1 opens from inside the form; the form's OK
    // then applies the choice to the editor.
    dialogs.fonts.push_back(FontChoice{chosen});
    Select(0, 5);
    WhenModal<Tsetfont1_f1>([](Tsetfont1_f1& d) {
        d.bt_change1->click();
        d.bt_ok1->click();
    });
    editor.pm1_change_fontClick();
    EXPECT_EQ(FormatAt(3).fontPointSize(), 20);
    EXPECT_EQ(FormatAt(3).fontWeight(), QFont::Bold);
    EXPECT_NE(FormatAt(9).fontPointSize(), 20);

    // Nothing selected: the text typed afterwards takes the font.
    chosen.setPointSize(8);
    chosen.setBold(false);
    chosen.setItalic(true);
    dialogs.fonts.push_back(FontChoice{chosen});
    // Moving the cursor to the end without KeepAnchor drops the earlier selection, so the next
    // choice has only the insertion point to act on.
    QTextCursor end = editor.re1->textCursor();
    end.movePosition(QTextCursor::End);
    editor.re1->setTextCursor(end);
    WhenModal<Tsetfont1_f1>([](Tsetfont1_f1& d) {
        d.bt_change1->click();
        d.bt_ok1->click();
    });
    editor.pm1_change_fontClick();
    editor.re1->insertPlainText(" typed");
    // " typed" starts at position 12, so position 15 reads its "y". Position 9 below shows that
    // the older text did not turn italic.
    EXPECT_TRUE(FormatAt(15).fontItalic());
    EXPECT_EQ(FormatAt(15).fontPointSize(), 8);
    EXPECT_FALSE(FormatAt(9).fontItalic());
}

TEST_F(CommentEditor, TheSystemsFontDialogColoursTheSelection) {
    QTextCharFormat red;
    red.setForeground(QColor(200, 0, 0));
    Select(0, 5);
    // With a selection present, this colours the selected text itself and not just what is typed
    // next.
    editor.re1->setCurrentCharFormat(red);
    dialogs.fonts.push_back(FontChoice{QFont("IPAGothic"), QColor(0, 0, 160)});
    WhenModal<Tsetfont1_f1>([](Tsetfont1_f1& d) {
        d.bt_change1->click();
        d.bt_ok1->click();
    });
    editor.pm1_change_fontClick();
    ASSERT_EQ(dialogs.fontShown.size(), 1u);
    EXPECT_EQ(dialogs.fontShown[0].color, QColor(200, 0, 0)) << "the dialog starts at the text's colour";
    EXPECT_EQ(FormatAt(3).foreground().color(), QColor(0, 0, 160));
    EXPECT_NE(FormatAt(9).foreground().color(), QColor(0, 0, 160));
}

// The real dialog: Qt's font choice with a colour button that asks the colour dialog.
TEST(FontWithColourDialog, ChoosesAFontAndItsColour) {
    ScriptedDialogs dialogs;
    QFont initial("IPAPGothic");
    initial.setPointSize(14);
    initial.setUnderline(true);
    FontDialog dialog({initial, QColor(10, 20, 30)});
    EXPECT_EQ(dialog.Choice().color, QColor(10, 20, 30));
    EXPECT_EQ(dialog.Choice().font.pointSize(), 14);
    EXPECT_TRUE(dialog.Choice().font.underline());
    // Two answers in order: a green for the first click and a cancel for the second, which has to
    // leave the green in place.
    dialogs.colours = {QColor(0, 128, 0), std::nullopt};
    dialog.bt_color->click();
    ASSERT_EQ(dialogs.colourShown.size(), 1u);
    EXPECT_EQ(dialogs.colourShown[0], QColor(10, 20, 30));
    EXPECT_EQ(dialog.Choice().color, QColor(0, 128, 0));
    dialog.bt_color->click();  // the colour dialog cancelled
    EXPECT_EQ(dialog.Choice().color, QColor(0, 128, 0));
    // Closes the dialog from inside exec(), which would otherwise not return.
    WhenModal<FontDialog>([](FontDialog& d) { d.reject(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

// Only the pitch is changed in the form, yet OK writes the whole attribute set back. Each
// attribute set on the text beforehand is therefore compared afterwards, to show that none is lost
// on the way through EditFont.
TEST_F(CommentEditor, FixedPitchAndOkWriteBackAllAttributesAsRead) {
    QTextCharFormat bold;
    bold.setFontFamilies({"IPAPGothic"});
    bold.setFontPointSize(14);
    bold.setFontWeight(QFont::Bold);
    bold.setFontUnderline(true);
    bold.setForeground(QColor(10, 20, 30));
    Select(0, 5);
    editor.re1->setCurrentCharFormat(bold);
    // Stays empty if the form never opened, so the ASSERT_TRUE further down also proves that the
    // callback ran.
    std::optional<TFontAttributes> shown;
    WhenModal<Tsetfont1_f1>([&](Tsetfont1_f1& d) {
        shown = d.EditFont;
        EXPECT_EQ(d.ed_fontname1->text(), "IPAPGothic");
        d.rg_fontpitch1_items[TFontAttributes::fpFixed]->setChecked(true);
        d.bt_ok1->click();
    });
    editor.pm1_change_fontClick();
    EXPECT_TRUE(dialogs.fontShown.empty()) << "the system's dialog was not opened";
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->Size, 14);
    EXPECT_TRUE(shown->Bold);
    const QTextCharFormat after = FormatAt(3);
    EXPECT_TRUE(after.fontFixedPitch());
    EXPECT_EQ(after.fontFamilies().toStringList(), QStringList{"IPAPGothic"});
    EXPECT_EQ(after.fontPointSize(), 14);
    EXPECT_EQ(after.fontWeight(), QFont::Bold);
    EXPECT_TRUE(after.fontUnderline());
    EXPECT_FALSE(after.fontItalic());
    EXPECT_EQ(after.foreground().color(), QColor(10, 20, 30));
}

TEST_F(CommentEditor, CancellingLeavesTextAndFontAsTheyWere) {
    Select(0, 5);
    const QTextCharFormat before = FormatAt(3);
    dialogs.fonts.push_back(std::nullopt);  // the system's dialog cancelled
    WhenModal<Tsetfont1_f1>([](Tsetfont1_f1& d) {
        // A copy taken before the click, since the cancelled system dialog must leave the form's
        // EditFont untouched even before the form itself is cancelled.
        const TFontAttributes kept = d.EditFont;
        d.bt_change1->click();
        EXPECT_EQ(d.EditFont.Name, kept.Name);
        EXPECT_EQ(d.EditFont.Size, kept.Size);
        d.CancelBtn->click();
    });
    editor.pm1_change_fontClick();
    EXPECT_EQ(FormatAt(3), before);
    // A button with the focus: the command does nothing.
    editor.bt_ok->setFocus();
    // No WhenModal is armed here because no form is expected to open.
    editor.pm1_change_fontClick();
    EXPECT_EQ(FormatAt(3), before);
}

TEST_F(CommentEditor, EditMenuFollowsTheSelectionAndTheClipboard) {
    QApplication::clipboard()->setText("clip");
    // The enabled states are computed by this call, so it is repeated after each change of the
    // selection or the clipboard.
    editor.UpdateEditMenu();
    EXPECT_FALSE(editor.pm1_edit_cut->isEnabled());
    EXPECT_FALSE(editor.pm1_edit_copy->isEnabled());
    EXPECT_TRUE(editor.pm1_edit_paste->isEnabled());
    Select(0, 5);
    editor.UpdateEditMenu();
    EXPECT_TRUE(editor.pm1_edit_cut->isEnabled());
    EXPECT_TRUE(editor.pm1_edit_copy->isEnabled());
    // Select left the cursor at 5; the command has to drop the selection and also bring the cursor
    // back to 0.
    editor.pm1_edit_scan->trigger();
    EXPECT_FALSE(editor.re1->textCursor().hasSelection());
    EXPECT_EQ(editor.re1->textCursor().position(), 0);
    QApplication::clipboard()->clear();
    editor.UpdateEditMenu();
    EXPECT_FALSE(editor.pm1_edit_paste->isEnabled());
}

TEST_F(CommentEditor, TextSaveWritesNoFormattingAndTheEditorStaysRich) {
    Select(0, 5);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    editor.re1->setCurrentCharFormat(bold);
    // One name for each of the three saves below; the folder of the last does not exist, so
    // creating that file fails.
    dialogs.fileNames = {folder.FilePath("plain.txt"), folder.FilePath("rich.rtf"), folder.FilePath("no/such/dir/x.txt")};
    editor.pm1_file_savetClick();
    EXPECT_EQ(folder.Read("plain.txt"), "first second");
    EXPECT_TRUE(editor.RichText());
    editor.pm1_file_saveClick();
    EXPECT_TRUE(folder.Read("rich.rtf").startsWith("{\\rtf1"));
    EXPECT_THROW(editor.pm1_file_savetClick(), EFCreateError);
    // The failed save must leave the editor rich too, not only the one that went through.
    EXPECT_TRUE(editor.RichText());
    EXPECT_EQ(FormatAt(3).fontWeight(), QFont::Bold);
    // The same name is proposed for all three saves, the RTF one included.
    EXPECT_EQ(dialogs.proposedNames, (std::vector<QString>(3, "default.txt")));

    // Loading the rich file back gives its formatting; a file that is gone keeps the content.
    editor.re1->clear();
    // The first load succeeds and the second names a file that does not exist; its exception has
    // to come before the present content is cleared.
    dialogs.fileNames = {folder.FilePath("rich.rtf"), folder.FilePath("gone.rtf")};
    editor.pm1_file_loadClick();
    EXPECT_EQ(editor.re1->toPlainText(), "first second");
    EXPECT_EQ(FormatAt(3).fontWeight(), QFont::Bold);
    EXPECT_THROW(editor.pm1_file_loadClick(), EFOpenError);
    EXPECT_EQ(editor.re1->toPlainText(), "first second");
}

TEST_F(CommentEditor, AFileLoadedFromTheMenuReplacesTheCommentEvenWhenEmpty) {
    const QString comment = folder.Write("p.jpg.qd1", "{\\rtf1 old}");
    // Valid RTF with no text in it, as opposed to a file of zero bytes.
    const QString empty = folder.Write("empty.rtf", "{\\rtf1 }");
    editor.LoadComment(comment);
    EXPECT_EQ(editor.re1->toPlainText(), "old");
    dialogs.fileNames = {empty};
    editor.pm1_file_loadClick();
    editor.SaveComment(comment);
    // Read back through the RTF loader, so the check is on the text and does not depend on which
    // RTF the editor writes for an empty document.
    QTextDocument back;
    LoadRtfOrText(back, folder.Read("p.jpg.qd1"));
    EXPECT_EQ(back.toPlainText(), "");
}

// Ctrl+Z in the editor, as typed.
void PressUndo(QWidget& editor) {
    // sendEvent delivers the key synchronously and straight to the widget, so the event can live
    // on the stack and no window focus is needed.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    QApplication::sendEvent(&editor, &press);
}

TEST_F(CommentEditor, UndoGoesBackToTheLoadedCommentAndNoFurther) {
    const QString comment = folder.Write("p.jpg.qd1", "{\\rtf1 old}");
    editor.LoadComment(comment);
    // Loading must not be an undoable step of its own, or this would empty the editor.
    PressUndo(*editor.re1);
    EXPECT_EQ(editor.re1->toPlainText(), "old");
    editor.re1->textCursor().insertText("new ");
    // The first undo takes back "new "; the second finds nothing more to undo and must not go
    // behind the loaded text.
    PressUndo(*editor.re1);
    PressUndo(*editor.re1);
    EXPECT_EQ(editor.re1->toPlainText(), "old");
    editor.SaveComment(comment);
    // Compared byte for byte: after the edit is undone, saving leaves the very RTF that was
    // loaded.
    EXPECT_EQ(folder.Read("p.jpg.qd1"), "{\\rtf1 old}");
}

TEST_F(CommentEditor, BackgroundColourFromTheColourDialog) {
    editor.SetColor(Qt::white);
    // The first call picks a colour and the second is cancelled, which keeps it.
    dialogs.colours = {QColor(1, 2, 3), std::nullopt};
    editor.pm1_change_colorClick();
    EXPECT_EQ(editor.Color(), QColor(1, 2, 3));
    editor.pm1_change_colorClick();
    EXPECT_EQ(editor.Color(), QColor(1, 2, 3));
    // The second dialog started at the colour chosen in the first, not at the initial white.
    EXPECT_EQ(dialogs.colourShown.back(), QColor(1, 2, 3));
}

TEST(CommentEditorForm, CaptionsAndResults) {
    Tinpf_f1 editor;
    EXPECT_EQ(editor.windowTitle(), "内容の入力");
    EXPECT_EQ(editor.re1->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_EQ(editor.pm1_edit_copy->text(), "ｺﾋﾟｰ(&C)");
    // The editor is itself the modal dialog here; rejecting it must come out of exec() as
    // mrCancel.
    WhenModal<Tinpf_f1>([](Tinpf_f1& e) { e.reject(); });
    EXPECT_EQ(editor.exec(), mrCancel);
    Tsetfont1_f1 font;
    EXPECT_EQ(font.windowTitle(), "フォントの設定");
    EXPECT_TRUE(font.rg_fontpitch1_items[0]->isChecked());
    EXPECT_FALSE(font.HelpBtn->isEnabled());
}

}  // namespace
