// The short comment of an entry (in its record), the long comment (a rich-text file in the cache
// folder), the wiring of the print and comment commands, and the slide show of the selection.
#include "baselib/Utils1.h"
#include "catalogue/main1.h"
#include "platform/text/Colors.h"
#include "platform/text/Errors.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/MessageService.h"
#include "printing/SGrdPrt1.h"
#include "thumbs/rdthrds.h"
#include "windows/inp1.h"

#include <QAction>
#include <QFileInfo>
#include <QTextEdit>

namespace {

const QString Marked = QStringLiteral("1");
const QString LongCommentExtension = QStringLiteral(".qd1");

}  // namespace

void Tmainf_f1::ConnectPrintingAndComments() {
    BaseMargins[0] = GridPrinter->LeftMargin();
    BaseMargins[1] = GridPrinter->TopMargin();
    BaseMargins[2] = GridPrinter->RightMargin();
    BaseMargins[3] = GridPrinter->BottomMargin();
    GridPrinter->OnDrawCell = [this](int32_t col, int32_t row, const QRect& rect) { GridPrtDrawCell(col, row, rect); };
    const std::pair<const char*, void (Tmainf_f1::*)()> items[] = {
        {"mm1_file_print", &Tmainf_f1::mm1_file_printClick}, {"mm1_file_prtpreview", &Tmainf_f1::mm1_file_prtpreviewClick},
        {"pm1_print", &Tmainf_f1::pm1_printClick},           {"pm1_preview", &Tmainf_f1::pm1_previewClick},
        {"pm1_comin", &Tmainf_f1::pm1_cominClick},           {"pm1_filecomin", &Tmainf_f1::pm1_filecominClick},
    };
    for (const auto& [name, handler] : items)
        connect(MenuItem(QLatin1String(name)), &QAction::triggered, this, [this, h = handler] { (this->*h)(); });
}

// ---- Comments ----

void Tmainf_f1::pm1_cominClick() {
    if (HasMarkedCells() > 0) EditMarkedComments();
    else EditCellComment(MouseCol, MouseRow, dg1->ColCount());
}

void Tmainf_f1::EditMarkedComments() {
    const int32_t cols = dg1->ColCount();
    for (int32_t row = 0; row < dg1->RowCount(); ++row)
        for (int32_t col = 0; col < cols; ++col)
            if (dg1->Cells(col, row) == Marked) EditCellComment(col, row, cols);
}

void Tmainf_f1::EditCellComment(int32_t Col, int32_t Row, int32_t ColCount) {
    if (Col < 0 || Row < 0) return;
    const QString name = CellFileName(Col, Row, ColCount);
    if (name.isEmpty()) return;
    QString text;
    {
        std::lock_guard lock(ReadThread->ListLock());
        const CFinfo* info = ReadThread->InfoAt(CellIndex(Col, Row, ColCount));
        if (!info) return;
        text = info->Info.CommentText();
    }
    const std::optional<QString> typed = CommonDialogs().InputQuery(
        this, name + QStringLiteral(" 縮小画像用コメント"), QStringLiteral("コメントを入力して下さい"), text);
    if (!typed || FolderLoaded == 0 || !ReadThread) return;
    // The box let the builder go on: the entry is looked up again and only its comment changes.
    std::lock_guard lock(ReadThread->ListLock());
    if (CFinfo* info = ReadThread->InfoAt(ReadThread->IndexOfName(name))) info->Info.SetCommentText(*typed);
}

void Tmainf_f1::pm1_filecominClick() {
    if (HasMarkedCells() > 0) EditMarkedFileComments();
    else EditCellFileComment(MouseCol, MouseRow, dg1->ColCount());
}

void Tmainf_f1::EditMarkedFileComments() {
    const int32_t cols = dg1->ColCount();
    for (int32_t row = 0; row < dg1->RowCount(); ++row)
        for (int32_t col = 0; col < cols; ++col)
            if (dg1->Cells(col, row) == Marked) EditCellFileComment(col, row, cols);
}

QString Tmainf_f1::LongCommentPath(const QString& Name) {
    QString dir = ReadThread ? ReadThread->GetCacheDir() : QString();
    // Without a cache folder the file would land at the file system's root.
    if (dir.isEmpty()) throw EFCreateError(QStringLiteral("ファイル %1 を作成できません。").arg(Name + LongCommentExtension));
    AddOrStripBackslash(dir, 0);
    return dir + Name + LongCommentExtension;
}

void Tmainf_f1::EditCellFileComment(int32_t Col, int32_t Row, int32_t ColCount) {
    if (Col < 0 || Row < 0) return;
    const QString name = CellFileName(Col, Row, ColCount);
    if (name.isEmpty()) return;
    const QString file = LongCommentPath(name);
    TColor colour;
    {
        std::lock_guard lock(ReadThread->ListLock());
        const CFinfo* info = ReadThread->InfoAt(CellIndex(Col, Row, ColCount));
        if (!info) return;
        colour = TColor(info->Info.CommentColor);
    }
    Tinpf_f1 editor(this);
    editor.setWindowTitle(name + QStringLiteral(" ファイルコメント"));
    editor.re1->clear();
    editor.SetColor(ToQColor(colour, palette()));
    if (QFileInfo(file).isFile()) editor.LoadFromFile(file);
    if (editor.exec() != mrOk) return;
    editor.SaveToFile(file);
    if (FolderLoaded == 0 || !ReadThread) return;
    std::lock_guard lock(ReadThread->ListLock());
    if (CFinfo* info = ReadThread->InfoAt(ReadThread->IndexOfName(name)))
        info->Info.CommentColor = int32_t(FromQColor(editor.Color()));
}
