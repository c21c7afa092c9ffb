#pragma once
// The comment editor "内容の入力": one rich-text field for the long comment of a picture, with its
// own background colour, clipboard commands, fonts, and loading from and saving to any file.
#include <QDialog>

class QAction;
class QMenu;
class QPushButton;
class QTextCharFormat;
class QTextEdit;

class Tinpf_f1 : public QDialog {
    Q_OBJECT
public:
    explicit Tinpf_f1(QWidget* owner = nullptr);

    QTextEdit* re1;
    QPushButton* bt_ok;
    QPushButton* CancelBtn;
    QMenu* pm1;
    QMenu* pm1_edit;
    QAction* pm1_edit_cut;
    QAction* pm1_edit_copy;
    QAction* pm1_edit_paste;
    QAction* pm1_edit_sall;
    QAction* pm1_edit_scan;
    QMenu* pm1_file;
    QAction* pm1_file_load;
    QAction* pm1_file_save;
    QAction* pm1_file_savet;
    QAction* pm1_change_font;
    QAction* pm1_change_color;

    QString SaveFileName = QStringLiteral("default.txt");
    QString LoadFileName = QStringLiteral("default.txt");

    // re1's background colour.
    QColor Color() const;
    void SetColor(const QColor& color);
    // re1 is in rich-text mode (it takes formatting), else in plain-text mode.
    bool RichText() const;
    void SetRichText(bool on);

    // The file's content replaces re1's: RTF with its formatting, other files as text. EFOpenError
    // when it cannot be read; re1 then keeps its content.
    void LoadFromFile(const QString& path);
    // re1's content as RTF, or as text without formatting in plain-text mode; EFCreateError or
    // EWriteError when the file cannot be written.
    void SaveToFile(const QString& path) const;

    // The long comment of a picture: re1 gets the content of the file at path when there is one.
    // The path is never followed as a link: a link there raises EFOpenError.
    void LoadComment(const QString& path);
    // Writes re1 to the comment file as RTF when there was none or the user changed the text since
    // LoadComment, so that a file the user only looked at stays as it was. Never writes through a
    // link; EFCreateError when the file cannot be written, the old one then stays.
    void SaveComment(const QString& path) const;

    void UpdateEditMenu();
    // Runs the font dialog on target; true when it was confirmed and target changed.
    bool EditFontAttributes(QTextCharFormat& target);

    void pm1_change_fontClick();
    void pm1_change_colorClick();
    void pm1_file_loadClick();
    void pm1_file_saveClick();
    void pm1_file_savetClick();

    // Closing other than by OK gives mrCancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildMenu();
    bool richText_ = true;
    bool commentFound_ = false;  // LoadComment found a file
};
