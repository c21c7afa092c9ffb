// Printing the thumbnail list through the grid printer and the pictures of the selection one a
// page, and previewing both.
#include "baselib/BitmapStretch.h"
#include "baselib/MsgProcs.h"
#include "baselib/ScopeExit.h"
#include "catalogue/CellPictures.h"
#include "catalogue/main1.h"
#include "platform/pictures/Bitmap.h"
#include "platform/pictures/Canvas.h"
#include "platform/pictures/Picture.h"
#include "platform/printing/Printer.h"
#include "platform/text/Colors.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageService.h"
#include "printing/PrtPrev1.h"
#include "printing/SGrdPrt1.h"
#include "settings/ProgramGlobals.h"
#include "thumbs/FitThumbRect.h"
#include "thumbs/rdthrds.h"
#include "windows/Runprt2.h"

#include <QPainter>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

const QString MsgNoThumbnail = QStringLiteral("画像が読込まれていません");
constexpr long double MmPerInch = 25.4L;
constexpr int32_t StandardRatio = 1000;  // per mille: the screen's cell size
constexpr int32_t NameXDivisor = 32, NameYDivisor = 9;
constexpr int32_t NumberXDivisor = 128, NumberYDivisor = 64;
constexpr int32_t MinStretchMode = 1, MaxStretchMode = 4;
constexpr int MaxDecodesAhead = 8;  // each a picture of a printed cell, some megabytes

int32_t Trunc(long double v) { return int32_t(std::trunc(v)); }

// A stretch-mode setting out of its range takes the nearest mode.
int32_t StretchModeSetting(int32_t value) { return std::clamp(value, MinStretchMode, MaxStretchMode); }

// A driverSafe of 1 takes the DIB route, any other value the Blt route. The mode comes straight
// from the settings and is clamped here, so a stored 0 is drawn as mode 1 and a stored 9 as mode
// 4.
void StretchOnto(Canvas& canvas, const Rect& dest, const Bitmap& bitmap, uint8_t driverSafe, int32_t mode) {
    const Rect src{0, 0, bitmap.Width(), bitmap.Height()};
    if (driverSafe == 1) StretchBitmapDIBMode(canvas, dest, bitmap, src, StretchModeSetting(mode));
    else StretchBitmapBltMode(canvas, dest, bitmap, src, StretchModeSetting(mode));
}

// Moves the grid printer's page by dx, dy millimetres.
void ShiftMargins(ZVStrGridPrt1& printer, int32_t dx, int32_t dy) {
    printer.SetLeftMargin(printer.LeftMargin() + dx);
    printer.SetTopMargin(printer.TopMargin() + dy);
    printer.SetRightMargin(printer.RightMargin() + dx);
    printer.SetBottomMargin(printer.BottomMargin() + dy);
}

// The print dialog with the stored corrections and copies; on "印刷実行" they are stored back and the
// dialog is kept for the print's progress. None when it was cancelled.
std::unique_ptr<Trunprt2_f1> AskPrint(QWidget* owner) {
    auto dialog = std::make_unique<Trunprt2_f1>(owner);
    dialog->TopCorrection = val_rsvy;
    dialog->LeftCorrection = val_rsvx;
    dialog->se_num1->setValue(val_pnum);
    // Leaving before the values are written back keeps the stored corrections and copies as they
    // were when the user cancels.
    if (dialog->exec() != mrOk) return nullptr;
    val_rsvy = dialog->TopCorrection;
    val_rsvx = dialog->LeftCorrection;
    val_pnum = dialog->se_num1->value();
    return dialog;
}

// One decode per processor thread, within 1 to MaxDecodesAhead: 4 threads give 4, 16 give 8. The
// upper bound limits the memory held by pictures waiting to be printed.
int DecodesAhead() { return std::clamp(QThread::idealThreadCount(), 1, MaxDecodesAhead); }

}  // namespace

// A failure after the start aborts the document and is passed on, so that it is reported instead of
// the done message; the user's stop aborts it without a message.
void Tmainf_f1::PrintDocument(Trunprt2_f1& Dialog, const std::function<void()>& Pass) {
    const MonitorPaused paused;  // the folder stays as it is while the window serves the user
    Dialog.ShowProgress();
    PrintDialog = &Dialog;
    // Remembers which state of the folder list this print belongs to. PrintIdle compares it with
    // the live counter and ends the print once the two differ.
    printGeneration_ = builderGeneration_;
    {
        // The enclosing block ends before MsgPrintDone, so the progress dialog is hidden and
        // PrintDialog is null by the time the done message shows. The same cleanup runs on a
        // cancel and on an error, after the document has been aborted.
        ScopeExit forget([this, &Dialog] {
            PrintDialog = nullptr;
            PagePictures.reset();
            Dialog.hide();
        });
        Printer& printer = CurrentPrinter();
        printer.BeginDoc();
        try {
            // Serves the events already waiting, so a cancel or a closing program is noticed
            // before the first page is drawn.
            PrintIdle();
            Pass();
            // Copies are made by running the whole pass again. Pass starts on the current page, so
            // the page break belongs between passes: with val_pnum at 3 there are three passes and
            // two breaks here. A value below 2 still prints one pass.
            for (int32_t copy = 2; copy <= val_pnum; ++copy) {
                printer.NewPage();
                Pass();
            }
            printer.EndDoc();
        } catch (const EAbort&) {
            // This handler has to stand before the catch-all, which would pass the user's stop on
            // as an error.
            printer.Abort();
            return;
        } catch (...) {
            printer.Abort();
            throw;
        }
    }
    MsgPrintDone();
}

// Keeps the window alive during a print and turns every reason to stop into an EAbort, which
// PrintDocument catches. Without a print dialog it does nothing, so the drawing code can call it
// in a preview too. Event handlers run inside it, so a caller must expect the folder or the
// program's state to have changed when it returns.
void Tmainf_f1::PrintIdle() {
    if (!PrintDialog) return;
    ProcessMessages();
    // PrintDialog is tested again because the events just served may have cleared it.
    if (PrintDialog && PrintDialog->Cancelled()) throw EAbort(QStringLiteral("The print was cancelled"));
    if (printGeneration_ != builderGeneration_) throw EAbort(QStringLiteral("The folder changed during the print"));
    if (Closing == 1 || TApplication::TerminationRequested()) throw EAbort(QStringLiteral("The program is ending"));
}

void Tmainf_f1::ApplyPrintScale() {
    if (val_pcesllsz == 1 && ThumbWidth > 0 && ThumbHeight > 0) {
        const long double dpiX = dg1->logicalDpiX(), dpiY = dg1->logicalDpiY();
        // The ratio is the wanted cell size over the size of the cell on the screen, both in
        // inches, per mille. The setting is in tenths of a millimetre: 500 is 50 mm or about
        // 1.9685 inches. A 96 pixel cell at 96 dpi is 1 inch, so the ratio becomes 1968 after
        // truncation. The test above keeps the divisors from being zero.
        GridPrinter->SetPrtRatioX(Trunc(num_pcesllx / 10.0L / MmPerInch / (ThumbWidth / dpiX) * 1000));
        GridPrinter->SetPrtRatioY(Trunc(num_pceslly / 10.0L / MmPerInch / (ThumbHeight / dpiY) * 1000));
    } else {
        // Set explicitly, since the grid printer outlives one print and may still hold the ratios
        // of an earlier one.
        GridPrinter->SetPrtRatioX(StandardRatio);
        GridPrinter->SetPrtRatioY(StandardRatio);
    }
}

void Tmainf_f1::mm1_file_printClick() {
    const std::unique_ptr<Trunprt2_f1> dialog = AskPrint(this);
    if (!dialog) return;
    // The grid preview leaves PreviewMode at 1, so a print has to set it back before any cell
    // picks its settings by it.
    PreviewMode = 0;
    // The corrections move the page for this print only.
    ShiftMargins(*GridPrinter, val_rsvx, val_rsvy);
    // The lambda holds its own copies of the corrections, so exactly the amounts added are taken
    // off again, even if the settings change while the print serves events. It also runs after a
    // cancel or an error.
    ScopeExit margins([x = val_rsvx, y = val_rsvy] { ShiftMargins(*GridPrinter, -x, -y); });
    ApplyPrintScale();
    PrintDocument(*dialog, [] { GridPrinter->Print(); });
}

void Tmainf_f1::mm1_file_prtpreviewClick() {
    ApplyPrintScale();
    Tprtprev1_f1 preview(this);
    PreviewForm = &preview;
    // The preview is a local object, so the pointer to it must not outlive this call. Being
    // declared after it, the cleanup runs before the preview is destroyed.
    ScopeExit forget([this] { PreviewForm = nullptr; });
    PreviewMode = 1;
    preview.OnDrawCanvas = [this](Tprtprev1_f1* s, long double dx, long double dy, long double r, Canvas& c,
                                  const Rect& rect, int32_t page, int32_t v) {
        GridPreviewDrawCanvas(s, dx, dy, r, c, rect, page, v);
    };
    preview.ShowFirstPage(1.0L);
    preview.exec();
}

// Starts decoding the pictures of a new page ahead of their drawing. The pictures of the page
// before are dropped first, which keeps no more than one page's set at a time.
void Tmainf_f1::GridPrtBeginPage() {
    PagePictures.reset();
    // The total covers all copies: 3 pages in 2 copies are announced as 6. In a preview there is
    // no dialog to tell.
    if (PrintDialog) PrintDialog->NextPage(GridPrinter->PageCount() * val_pnum);
    const uint8_t fast = PreviewMode == 1 ? flag_gpvhs : flag_gprths;
    // In fast mode the cells are drawn from their stored thumbnails, so there is nothing to
    // decode. PagePictures then stays empty.
    if (fast == 1 || FolderLoaded == 0 || !ReadThread) return;
    std::vector<CellPictures::Job> jobs;
    for (const TSGPCell& cell : GridPrinter->PageCells()) {
        const int32_t index = CellIndex(cell.Col, cell.Row, dg1->ColCount());
        const bool entry = index >= 0 && index < ReadThread->ShownCount();
        // A cell without an entry still gets a job, with an empty name. CellPicture uses a cell's
        // position in PageCells as its job number, so leaving one out would give the later cells
        // the wrong pictures.
        jobs.push_back({entry ? FolderPath + ReadThread->NameAt(index) : QString(), cell.Rect.size()});
    }
    PagePictures = std::make_unique<CellPictures>(std::move(jobs), DecodesAhead());
}

bool Tmainf_f1::CellHoldsEntry(int32_t Col, int32_t Row) {
    const int32_t index = CellIndex(Col, Row, dg1->ColCount());
    return FolderLoaded == 1 && ReadThread && index >= 0 && index < ReadThread->ShownCount();
}

void Tmainf_f1::GridPrtDrawCell(int32_t ACol, int32_t ARow, const QRect& Rect) {
    QPainter* painter = GridPrinter->PageCanvas();
    if (!painter) return;
    Canvas canvas(*painter);
    canvas.SetFont(painter->font());
    RenderCell(canvas, ACol, ARow, Rect);
    // Called after each cell, so a cancel takes effect within a page and not only at its end.
    PrintIdle();
}

// Takes the picture decoded ahead when the cell is on the current page, and otherwise decodes it
// on the spot. The size has to match as well, because the job was made for the size the cell had
// when the page began. PrintIdle is handed to Take, so an EAbort can come out of this call during
// a print.
BuiltThumb Tmainf_f1::CellPicture(int32_t Col, int32_t Row, const QString& Name, QSize Size) {
    if (PagePictures) {
        const std::vector<TSGPCell>& cells = GridPrinter->PageCells();
        const auto at = std::find_if(cells.begin(), cells.end(), [&](const TSGPCell& c) { return c.Col == Col && c.Row == Row; });
        if (at != cells.end() && at->Rect.size() == Size)
            return PagePictures->Take(size_t(at - cells.begin()), [this] { PrintIdle(); });
    }
    return DrawCellPicture(FolderPath + Name, Size);
}

Bitmap Tmainf_f1::StoredThumbnail(int32_t Index, int32_t Offset) {
    int32_t compression = 0;
    {
        // The lock covers only the look-up in the shared list and is released before the thumbnail
        // is read. An entry without info keeps compression 0.
        std::lock_guard lock(ReadThread->ListLock());
        if (const CFinfo* info = ReadThread->InfoAt(Index)) compression = info->Info.Compression;
    }
    // RenderCell does not catch this, so during a print it reaches PrintDocument, which aborts the
    // document and passes the error on.
    if (!ReadThumbnail(Offset, compression)) throw Exception(MsgNoThumbnail);
    return Bitmap(*ScratchBitmap, 24, PixelFormat::pf24bit);
}

void Tmainf_f1::GridPreviewDrawCanvas(Tprtprev1_f1* Sender, long double, long double, long double raito,
                                      Canvas& Canvas, const Rect& Rect, int32_t page, int32_t) {
    QImage pageImage;
    {
        // The decoded pictures serve this one page; they are released as soon as it is drawn, also
        // when drawing throws.
        ScopeExit forget([this] { PagePictures.reset(); });
        GridPrinter->DrawPage(pageImage, page);
    }
    if (!pageImage.isNull()) {
        const Bitmap bitmap(pageImage, 24, PixelFormat::pf24bit);
        // The page rectangle is scaled by raito and cut to whole pixels: an edge at 11 with a
        // raito of 1.5 lands on 16. The type is written ::Rect because the parameter Rect hides
        // it.
        const ::Rect dest{Trunc(Rect.Left * raito), Trunc(Rect.Top * raito), Trunc(Rect.Right * raito),
                          Trunc(Rect.Bottom * raito)};
        StretchOnto(Canvas, dest, bitmap, flag_gpvfc, val_pvbmode);
    }
    Sender->spb_prev_next->setEnabled(GridPrinter->HasNextPage());
    Sender->spb_prev_prev->setEnabled(GridPrinter->HasPrevPage());
}

// Draws one cell in layers: white ground, picture, name, number, frame. The order matters, since a
// later layer covers an earlier one. It serves both print and preview, and PreviewMode chooses
// which pair of settings applies.
void Tmainf_f1::RenderCell(Canvas& Canvas, int32_t Col, int32_t Row, const QRect& Rect) {
    if (FolderLoaded == 0 || !ReadThread) return;
    const int32_t index = CellIndex(Col, Row, dg1->ColCount());
    // A cell past the entries shown prints blank; the list commands wait for the whole scan anyway.
    if (index < 0 || index >= ReadThread->ShownCount()) return;
    // Offset and name are fetched before CellPicture is called, because that call may serve events
    // and ReadThread may be gone afterwards.
    const int32_t offset = ReadThread->ThumbOffsetAt(index);
    const QString name = ReadThread->NameAt(index);
    const ::Rect cell = ::Rect::FromQRect(Rect);
    const int32_t w = cell.Width(), h = cell.Height();
    const QColor brush = Canvas.BrushColor();
    Canvas.SetBrushColor(Qt::white);
    // One pixel more to the right and bottom, the same rectangle as the frame drawn at the end, so
    // the ground reaches as far as the frame does.
    Canvas.FillRect({cell.Left, cell.Top, cell.Right + 1, cell.Bottom + 1});
    Canvas.SetBrushColor(brush);

    std::optional<Bitmap> picture;
    const uint8_t fast = PreviewMode == 1 ? flag_gpvhs : flag_gprths;
    if (fast != 1 && w > 0 && h > 0) {
        BuiltThumb drawn = CellPicture(Col, Row, name, QSize(w, h));
        if (drawn.Built) picture = std::move(drawn.Thumb);
        if (FolderLoaded == 0 || !ReadThread) return;  // the folder closed while the picture loaded
    }
    // A picture that does not load prints as the grid shows it: its stored thumbnail (or the icon
    // that stands in for it), else nothing but its name and number.
    if (!picture && offset != -1) picture = StoredThumbnail(index, offset);
    if (picture) {
        if (PreviewMode == 1) StretchOnto(Canvas, cell, *picture, flag_gpvfc, val_pvbmode);
        else StretchOnto(Canvas, cell, *picture, flag_gprtfc, val_prtbmode);
    }

    QFont& font = Canvas.Font();
    const qreal size = font.pointSizeF();
    // The text grows with the cell: 9 points at a ratio of 1500 give 13.5, cut to 13, and never
    // less than 1. A font sized in pixels reports a point size of -1 in Qt and is left alone.
    if (size > 0) font.setPointSizeF(std::max<qreal>(Trunc(size * GridPrinter->PrtRatioY() / 1000), 1));
    const QColor fontColour = Canvas.FontColor();
    Canvas.SetBrushStyle(BrushStyle::bsClear);
    if (flag_usefn == 1) {
        Canvas.SetFontColor(ToQColor(val_fncol, palette()));
        // The offsets are fractions of the cell, so they scale with it: in a cell of 320 by 180
        // the name starts 10 from the left and 20 above the bottom.
        Canvas.TextOut(cell.Left + Trunc(w / (long double)NameXDivisor), cell.Bottom - Trunc(h / (long double)NameYDivisor), name);
    }
    if (flag_usenm == 1) {
        Canvas.SetFontColor(ToQColor(val_nmcol, palette()));
        // Numbers count from 1 and are padded to four places, so index 6 prints as three spaces
        // and a 7.
        Canvas.TextOut(cell.Left + Trunc(w / (long double)NumberXDivisor), cell.Top + Trunc(h / (long double)NumberYDivisor),
                       QString::asprintf("%4d", index + 1));
    }
    Canvas.SetFontColor(fontColour);
    if (flag_usegl == 1) {
        const QColor pen = Canvas.PenColor();
        const int32_t penWidth = Canvas.PenWidth();
        Canvas.SetPenColor(Qt::black);
        Canvas.SetPenWidth(1);
        Canvas.Rectangle({cell.Left, cell.Top, cell.Right + 1, cell.Bottom + 1});
        Canvas.SetPenColor(pen);
        Canvas.SetPenWidth(penWidth);
    }
    // font refers to the canvas's own font, so without this the next text on the same canvas would
    // start from the scaled size and be scaled again.
    if (size > 0) font.setPointSizeF(size);
}

// ---- Single pictures ----

void Tmainf_f1::pm1_printClick() {
    LowerThreadPriority();
    // Set up before the dialog opens, so the priority comes back on a cancel too.
    ScopeExit priority([this] { RestoreThreadPriority(); });
    PreviewMode = 0;
    const std::unique_ptr<Trunprt2_f1> dialog = AskPrint(this);
    if (!dialog) return;
    // The selection is read anew for each copy, since PrintSelectedImages runs once per pass.
    PrintDocument(*dialog, [this] { PrintSelectedImages(); });
}

void Tmainf_f1::PrintSelectedImages() {
    // Marked cells take precedence; the cell under the mouse counts only when none is marked.
    if (HasMarkedCells() > 0) PrintMarkedImages();
    else PrintCellImage(MouseCol, MouseRow, dg1->ColCount());
}

void Tmainf_f1::PrintMarkedImages() {
    bool first = true;
    ForEachMarkedCell([&](int32_t col, int32_t row, int32_t cols) {
        // Tested before the page break, so a marked cell without an entry leaves no blank page.
        // With marks on a picture, an empty cell and another picture there is one break and two
        // pages.
        if (CellFileName(col, row, cols).isEmpty()) return;
        if (!first) CurrentPrinter().NewPage();
        first = false;
        PrintCellImage(col, row, cols);
        PrintIdle();
    });
}

void Tmainf_f1::PrintCellImage(int32_t Col, int32_t Row, int32_t ColCount) {
    if (Col < 0 || Row < 0) return;
    const QString name = CellFileName(Col, Row, ColCount);
    if (name.isEmpty()) return;
    const uint8_t driverSafe = PreviewMode == 1 ? flag_gpvfc : flag_gprtfc;
    // The inverse of driverSafe: a flag of 1 turns StretchBlt off, anything else turns it on.
    const int32_t useStretchBlt = driverSafe == 1 ? 0 : 1;
    Picture picture;
    picture.LoadFromFile(FolderPath + name);
    // A picture without pixels has nothing to fit onto the page.
    if (!picture.Graphic() || picture.Graphic()->Empty()) return;
    // A picture that already is a bitmap is printed directly with the chosen stretch mode. Other
    // formats are converted first and go through the variant that takes no mode.
    if (const Bitmap* bitmap = picture.Bitmap()) {
        PrintBitmapFittedMode(*bitmap, StretchModeSetting(val_prtbmode), useStretchBlt, val_rsvx, val_rsvy);
    } else {
        const Bitmap converted = picture.Graphic()->ToBitmap();
        PrintBitmapFitted(converted, useStretchBlt, val_rsvx, val_rsvy);
    }
}

void Tmainf_f1::pm1_previewClick() {
    if (HasMarkedCells() > 0) PreviewMarkedImages();
    else PreviewCellImage(MouseCol, MouseRow, dg1->ColCount());
}

void Tmainf_f1::PreviewMarkedImages() {
    // Each preview is modal, so the pictures appear one after the other, the next when the one
    // before is closed.
    ForEachMarkedCell([this](int32_t col, int32_t row, int32_t cols) { PreviewCellImage(col, row, cols); });
}

void Tmainf_f1::PreviewCellImage(int32_t Col, int32_t Row, int32_t ColCount) {
    if (Col < 0 || Row < 0) return;
    const QString name = CellFileName(Col, Row, ColCount);
    if (name.isEmpty()) return;
    PreviewMode = 1;
    auto picture = std::make_unique<Picture>();
    picture->LoadFromFile(FolderPath + name);
    PreviewPicture = picture.get();
    // PreviewPicture only borrows the picture that this method owns. Locals are destroyed in
    // reverse order: first the preview window, then this cleanup, then the picture. The window is
    // therefore gone before the pointer is cleared, and the pointer before the picture is freed.
    ScopeExit forget([this] {
        PreviewPicture = nullptr;
        PreviewForm = nullptr;
        PreviewMode = 0;
    });
    Tprtprev1_f1 preview(this);
    PreviewForm = &preview;
    preview.OnDrawCanvas = [this](Tprtprev1_f1* s, long double dx, long double dy, long double r, Canvas& c,
                                  const Rect& rect, int32_t page, int32_t v) {
        ImagePreviewDrawCanvas(s, dx, dy, r, c, rect, page, v);
    };
    preview.ShowFirstPage(1.0L);
    preview.exec();
}

void Tmainf_f1::ImagePreviewDrawCanvas(Tprtprev1_f1* Sender, long double, long double, long double raito,
                                       Canvas& Canvas, const Rect& Rect, int32_t, int32_t) {
    // A single picture has one page, so there is nothing to turn to. This comes before the early
    // return so that it holds for an empty picture too.
    Sender->spb_prev_next->setEnabled(false);
    Sender->spb_prev_prev->setEnabled(false);
    // An empty picture would also make the divisions below divide by zero.
    if (!PreviewPicture || !PreviewPicture->Graphic() || PreviewPicture->Graphic()->Empty()) return;
    const Bitmap bitmap = PreviewPicture->Graphic()->ToBitmap();
    const long double w = Rect.Width(), h = Rect.Height();
    const long double bw = bitmap.Width(), bh = bitmap.Height();
    const long double sx = w / bw, sy = h / bh;
    int32_t dx = 0, dy = 0;
    // The smaller scale fits the whole picture in, and the other direction is centred. For a page
    // of 200 by 100 and a picture of 100 by 100, sx is 2 and sy is 1, so dx is 50 and the picture
    // spans 50 to 150.
    if (sx >= sy) dx = Trunc((w - bw * sy) / 2);
    else dy = Trunc((h - bh * sx) / 2);
    // The borders are in page units, so they are taken off before raito is applied.
    const ::Rect dest{Trunc((Rect.Left + dx) * raito), Trunc((Rect.Top + dy) * raito), Trunc((Rect.Right - dx) * raito),
                      Trunc((Rect.Bottom - dy) * raito)};
    StretchOnto(Canvas, dest, bitmap, flag_gpvfc, val_pvbmode);
}
