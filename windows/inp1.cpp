/*
 * Runs a dialog around one QTextEdit whose popup menu acts partly through the editor's own slots
 * and partly through handlers of this class. Bytes come in through ReadWholeFile, which limits
 * their number, and go out through QSaveFile for a file the user picks or through ReplaceFile for
 * the stored comment. The flag richText_ chooses between RTF and plain text for picked files;
 * commentFound_ and the document's modified flag decide whether SaveComment writes at all.
 * LoadComment has to run before SaveComment, since commentFound_ starts as false and even an
 * untouched editor would then be written to the path.
 */
#include "windows/inp1.h"

#include "baselib/ScopeExit.h"
#include "platform/files/Streams.h"
#include "platform/text/Errors.h"
#include "platform/text/Rtf.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/FormStyle.h"
#include "platform/ui/MessageService.h"
#include "windows/Setfont1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextEdit>

namespace {

constexpr int ClientWidth = 495, ClientHeight = 296;
// 64 * 2^20 = 67108864 bytes. A file of exactly this size is still read, one byte more is refused.
constexpr int64_t MaxCommentFileBytes = 64LL << 20;  // read into memory at once

QAction* AddItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut = {}) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    return action;
}

// The submenu and the action that opens it are two objects; both get the name, so a search by
// object name finds either.
QMenu* AddMenu(QMenu* menu, const char* name, const char* caption) {
    QMenu* sub = menu->addMenu(QString::fromUtf8(caption));
    sub->setObjectName(QLatin1String(name));
    sub->menuAction()->setObjectName(QLatin1String(name));
    return sub;
}

// The size is checked before the buffer is made, so an oversized file costs no memory. LoadComment
// passes a stricter kind than the default that LoadFromFile uses.
QByteArray ReadWholeFile(const QString& path, FileKind kind = FileKind::Any) {
    FileStream file(path, FileMode::OpenRead, kind);
    const int64_t size = file.Size();
    if (size > MaxCommentFileBytes) throw EFOpenError(QStringLiteral("ファイル %1 は大きすぎます").arg(path));
    QByteArray bytes(qsizetype(size), '\0');
    file.ReadBuffer(bytes.data(), size);
    return bytes;
}

}  // namespace

// The controls stand at fixed pixel positions without a layout, which works because the window
// size is fixed too: the editor ends at 16 + 465 = 481 of 495 across. All are children of the
// dialog and are deleted with it. BuildMenu connects to re1, so the editor must exist before the
// body runs.
Tinpf_f1::Tinpf_f1(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      re1(Named(new QTextEdit(this), "re1", {16, 8, 465, 233})),
      bt_ok(Named(new QPushButton(QStringLiteral("OK"), this), "bt_ok", {152, 256, 89, 29})),
      CancelBtn(Named(new QPushButton(QStringLiteral("キャンセル"), this), "bt_cancel", {256, 256, 89, 29})) {
    setObjectName(QStringLiteral("inpf_f1"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(FormFont(QStringLiteral("ＭＳ Ｐゴシック"), -12));
    re1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    re1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BuildMenu();
    // FormCreate
    setWindowTitle(QStringLiteral("内容の入力"));
    // Sets the flag and the editor's own switch together, so that both start in the same mode.
    SetRichText(true);
    re1->setLineWrapMode(QTextEdit::NoWrap);
    bt_ok->setDefault(true);
    connect(bt_ok, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, &Tinpf_f1::reject);
}

// The order of the calls is the order of the entries on the screen. The menus are owned by the
// dialog through their parents.
void Tinpf_f1::BuildMenu() {
    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    pm1_edit = AddMenu(pm1, "pm1_edit", "編集(&E)");
    pm1_edit_cut = AddItem(pm1_edit, "pm1_edit_cut", "切り取り(&T)", QKeySequence(Qt::CTRL | Qt::Key_X));
    pm1_edit_copy = AddItem(pm1_edit, "pm1_edit_copy", "ｺﾋﾟｰ(&C)", QKeySequence(Qt::CTRL | Qt::Key_C));
    pm1_edit_paste = AddItem(pm1_edit, "pm1_edit_paste", "貼り付け(&P)", QKeySequence(Qt::CTRL | Qt::Key_V));
    pm1_edit->addSeparator()->setObjectName(QStringLiteral("N3"));
    pm1_edit_sall = AddItem(pm1_edit, "pm1_edit_sall", "すべて選択");
    pm1_edit_scan = AddItem(pm1_edit, "pm1_edit_scan", "選択解除");
    pm1->addSeparator()->setObjectName(QStringLiteral("N1"));
    pm1_file = AddMenu(pm1, "pm1_file", "ファイル(&F)");
    pm1_file_load = AddItem(pm1_file, "pm1_file_load", "Load(&L)...");
    pm1_file_save = AddItem(pm1_file, "pm1_file_save", "Save(&S)...");
    pm1_file_savet = AddItem(pm1_file, "pm1_file_savet", "Text Save(&T)...");
    pm1->addSeparator()->setObjectName(QStringLiteral("N2"));
    pm1_change_font = AddItem(pm1, "pm1_change_font", "フォント変更");
    pm1_change_color = AddItem(pm1, "pm1_change_color", "色変更");
    // The short cuts act while the editor has the focus, as the menu's own keys.
    for (QAction* a : {pm1_edit_cut, pm1_edit_copy, pm1_edit_paste}) a->setShortcutContext(Qt::WidgetShortcut);

    // Without this policy the editor would show its own standard menu and never emit the signal
    // connected next.
    re1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(re1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { pm1->popup(re1->mapToGlobal(at)); });
    // Selection and clipboard change at any time, so the entries are enabled or disabled just
    // before the submenu opens.
    connect(pm1_edit, &QMenu::aboutToShow, this, &Tinpf_f1::UpdateEditMenu);
    connect(pm1_edit_cut, &QAction::triggered, re1, &QTextEdit::cut);
    connect(pm1_edit_copy, &QAction::triggered, re1, &QTextEdit::copy);
    connect(pm1_edit_paste, &QAction::triggered, re1, &QTextEdit::paste);
    connect(pm1_edit_sall, &QAction::triggered, re1, &QTextEdit::selectAll);
    connect(pm1_edit_scan, &QAction::triggered, this, [this] {
        // textCursor gives a copy, so nothing changes until it is set back. setPosition moves the
        // anchor along with the caret: a selection from 5 to 12 becomes a bare caret at 5.
        QTextCursor cursor = re1->textCursor();
        cursor.setPosition(cursor.selectionStart());
        re1->setTextCursor(cursor);
    });
    connect(pm1_file_load, &QAction::triggered, this, &Tinpf_f1::pm1_file_loadClick);
    connect(pm1_file_save, &QAction::triggered, this, &Tinpf_f1::pm1_file_saveClick);
    connect(pm1_file_savet, &QAction::triggered, this, &Tinpf_f1::pm1_file_savetClick);
    connect(pm1_change_font, &QAction::triggered, this, &Tinpf_f1::pm1_change_fontClick);
    connect(pm1_change_color, &QAction::triggered, this, &Tinpf_f1::pm1_change_colorClick);
}

// The colour has no field of its own; the Base entry of the editor's palette is where it is kept.
QColor Tinpf_f1::Color() const { return re1->palette().color(QPalette::Base); }

void Tinpf_f1::SetColor(const QColor& color) {
    QPalette palette = re1->palette();
    palette.setColor(QPalette::Base, color);
    re1->setPalette(palette);
}

bool Tinpf_f1::RichText() const { return richText_; }

// Only what can be inserted from now on changes. Formatting already in the document stays, which
// lets pm1_file_savetClick switch to plain text and back without losing any.
void Tinpf_f1::SetRichText(bool on) {
    richText_ = on;
    re1->setAcceptRichText(on);
}

// The file is read completely before the document is touched, so an exception from the reading
// leaves the editor as it was. The modified flag is set last because replacing the text resets it,
// and SaveComment depends on it.
void Tinpf_f1::LoadFromFile(const QString& path) {
    const QByteArray bytes = ReadWholeFile(path);
    if (richText_) LoadRtfOrText(*re1->document(), bytes);
    else re1->setPlainText(QString::fromUtf8(bytes));
    // Another file's content is a change of the comment, also when it reads as nothing.
    re1->document()->setModified(true);
}

void Tinpf_f1::SaveToFile(const QString& path) const {
    const QByteArray bytes = richText_ ? DocumentToRtf(*re1->document()) : re1->toPlainText().toUtf8();
    // Written beside and renamed over the old file, which a failure leaves as it was.
    QSaveFile file(path);
    // The tests run in this order and stop at the first failure. A short write counts as one;
    // without commit, QSaveFile drops its temporary file when it goes out of scope.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFCreateError(QStringLiteral("ファイル %1 を作成できません。%2").arg(path, file.errorString()));
}

void Tinpf_f1::LoadComment(const QString& path) {
    const QFileInfo found(path);
    // isFile looks at a link's target and is false when that is gone. The separate link test makes
    // a dangling link count as found, so that it reaches the read that refuses links instead of
    // passing for a picture without a comment.
    commentFound_ = found.isSymLink() || found.isFile();
    if (commentFound_) LoadRtfOrText(*re1->document(), ReadWholeFile(path, FileKind::RegularNoLink));
    re1->document()->clearUndoRedoStacks();  // the comment as stored is where undo stops
    // Cleared after the loading, which may itself count as a change. From here on a set flag means
    // an edit or a LoadFromFile.
    re1->document()->setModified(false);
}

// Writes RTF whatever richText_ says. Being const, it resets neither flag, so a second call after
// a write writes again.
void Tinpf_f1::SaveComment(const QString& path) const {
    if (commentFound_ && !re1->document()->isModified()) return;
    const QByteArray bytes = DocumentToRtf(*re1->document());
    try {
        // Only EWriteError is turned into EFCreateError; other exceptions pass through unchanged.
        ReplaceFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    } catch (const EWriteError& e) {
        throw EFCreateError(e.Message());
    }
}

void Tinpf_f1::UpdateEditMenu() {
    const bool selected = re1->textCursor().hasSelection();
    pm1_edit_cut->setEnabled(selected);
    pm1_edit_copy->setEnabled(selected);
    // The clipboard may have no data object at all. Content without text, such as a bare image,
    // leaves Paste disabled.
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    pm1_edit_paste->setEnabled(clip && clip->hasText());
}

// Copies the format into the dialog's EditFont, lets the dialog change it through the reference f,
// and copies it back. Cancelling returns before the first write to target.
bool Tinpf_f1::EditFontAttributes(QTextCharFormat& target) {
    Tsetfont1_f1 dialog(this);
    const QFont current = target.font();
    TFontAttributes& f = dialog.EditFont;
    // A format without a foreground of its own is drawn in the palette's text colour, so the
    // dialog starts with that one.
    f.Color = target.foreground().style() == Qt::NoBrush ? palette().color(QPalette::Text) : target.foreground().color();
    // Attributes the format leaves unset are filled in from the document's default font.
    f.SetFont(current.resolve(re1->document()->defaultFont()));
    // Three states are kept apart: no pitch property at all is fpDefault, and on the way back
    // fpDefault removes the property instead of storing false.
    f.Pitch = target.hasProperty(QTextFormat::FontFixedPitch) ? (target.fontFixedPitch() ? TFontAttributes::fpFixed
                                                                                          : TFontAttributes::fpVariable)
                                                              : TFontAttributes::fpDefault;
    if (dialog.exec() != mrOk) return false;
    target.setForeground(f.Color);
    target.setFontFamilies({f.Name});
    if (f.Pitch == TFontAttributes::fpDefault) target.clearProperty(QTextFormat::FontFixedPitch);
    else target.setFontFixedPitch(f.Pitch == TFontAttributes::fpFixed);
    // A size of 0 or less is no valid point size; the target then keeps the size it had.
    if (f.Size > 0) target.setFontPointSize(f.Size);
    // Just two weights come back, so confirming turns a half-bold text (600) into 700 or 400.
    target.setFontWeight(f.Bold ? QFont::Bold : QFont::Normal);
    target.setFontItalic(f.Italic);
    target.setFontUnderline(f.Underline);
    target.setFontStrikeOut(f.StrikeOut);
    return true;
}

// With a selection the font applies to it; without, to the text typed next.
void Tinpf_f1::pm1_change_fontClick() {
    // focusWidget may be a button or null; the cast gives null for both and the command does
    // nothing.
    auto* edit = qobject_cast<QTextEdit*>(focusWidget());
    if (!edit) return;
    // One format is edited and then set as a whole, so a selection with mixed formats becomes
    // uniform.
    QTextCharFormat target = edit->currentCharFormat();
    if (EditFontAttributes(target)) edit->setCurrentCharFormat(target);
}

// The colour goes into the widget's palette, not into the document, so the saving methods do not
// write it.
void Tinpf_f1::pm1_change_colorClick() {
    if (const std::optional<QColor> chosen = CommonDialogs().ChooseColor(this, Color())) SetColor(*chosen);
}

void Tinpf_f1::pm1_file_loadClick() {
    if (const std::optional<QString> file = CommonDialogs().OpenFileName(this, LoadFileName)) LoadFromFile(*file);
}

void Tinpf_f1::pm1_file_saveClick() {
    if (const std::optional<QString> file = CommonDialogs().SaveFileName(this, SaveFileName)) SaveToFile(*file);
}

// Borrows the plain-text branch of SaveToFile by switching the mode for one call. A cancelled file
// dialog returns before the switch; afterwards the mode is rich text, whatever it was before.
void Tinpf_f1::pm1_file_savetClick() {
    const std::optional<QString> file = CommonDialogs().SaveFileName(this, SaveFileName);
    if (!file) return;
    // The editor goes back to rich text also when the file cannot be written.
    SetRichText(false);
    ScopeExit backToRichText([this] { SetRichText(true); });
    SaveToFile(*file);
}

void Tinpf_f1::showEvent(QShowEvent* event) {
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

// Esc and the window's close button reach this override through QDialog, so they end with the same
// result as the cancel button.
void Tinpf_f1::reject() { done(mrCancel); }
