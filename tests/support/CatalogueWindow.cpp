/*
 * Sets up the program's globals around a temporary folder and drives the real main window from
 * tests. The constructor puts the counted JPEG class into the format table and loads the settings;
 * Show() then makes the form, and Open() needs that form. The image helpers compare two routes to
 * the same cell: the grid's backing image, and a cell painted here from the thumbnail in the cache
 * file. Waiting is done by handling messages, so the window keeps working meanwhile.
 */
#include "support/CatalogueWindow.h"

#include "platform/pictures/BmpFile.h"
#include "platform/pictures/JPEGImage.h"
#include "platform/pictures/PictureFormats.h"
#include "platform/files/Streams.h"
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "shell/vfolder2.h"
#include "support/CountedPicture.h"
#include "support/PictureFixtures.h"
#include "thumbs/CFinfo.h"
#include "thumbs/CompressedThumb.h"
#include "thumbs/rdthrds.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <thread>

using CountedJpeg = CountedPicture<JPEGImage>;
// These refer to the template's own static counters, so tests reach them without naming the
// picture class.
std::atomic<int>& CatalogueWindow::jpegLoads = CountedJpeg::Loads;
std::atomic<int>& CatalogueWindow::jpegLoadMs = CountedJpeg::DelayMs;
std::atomic<bool>& CatalogueWindow::jpegHeld = CountedJpeg::Held;
std::atomic<int>& CatalogueWindow::jpegWaiting = CountedJpeg::Waiting;

CatalogueWindow::CatalogueWindow() {
    // The counters are static and would otherwise carry over from an earlier fixture.
    jpegLoads = 0;
    jpegLoadMs = 0;
    jpegHeld = false;
    PictureFormats::Instance().Register("jpg", "counted JPEG", CountedJpeg::StaticClass());
    // The build puts the test binaries in tests/ beside the program's bin/.
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/QUIMBO1D.DLL"), exeDir.FilePath("QUIMBO1D.DLL"));
    InitPaths(Exe());
    LoadSettings();
    val_fir.clear();
    EnsureDataFolder(true);
    // Assigned after LoadSettings(), so that loaded values cannot override them.
    val_usespi = 0;
    flag_lopenf = 0;
    flag_usfir = 0;  // caches in the image folders, where the tests look for them
    trv_show = 0;
}

CatalogueWindow::~CatalogueWindow() {
    // A held load loops until this is false, so it is cleared before the form is destroyed. The
    // picture class is unregistered only once the form is gone.
    jpegHeld = false;
    form.reset();
    ReleaseCompanionLib();
    PictureFormats::Instance().UnregisterClass(CountedJpeg::StaticClass());
}

Tmainf_f1& CatalogueWindow::Show(int width, int height) {
    form = std::make_unique<Tmainf_f1>();
    form->resize(width, height);
    form->show();
    QApplication::processEvents();
    return *form;
}

void CatalogueWindow::Open(const QString& folder) { form->FolderView->SetFolder(folder); }

bool CatalogueWindow::ShowFourColumnsOf(const QString& folder) {
    // This comes to 544 x 473: 131 pixels for each of four columns and three rows, plus a margin.
    Show(4 * 131 + 20, 3 * 131 + 80);
    Open(folder);
    if (!WaitUntil([&] { return FolderMonitor->Active(); })) return false;
    form->FitWindowToGrid();
    QApplication::processEvents();
    return form->dg1->ColCount() == 4;
}

void CatalogueWindow::WritePictures(const TestFolder& folder, int count, int firstSeed) {
    for (int i = 0; i < count; ++i) {
        const int seed = firstSeed + i;
        // Sizes vary from 120 x 90 to 180 x 130; seed 8 gives 130 x 120. Sizes recur every 35
        // seeds, but the seed also shifts the colours.
        folder.Write(QString::asprintf("p%03d.jpg", i), EncodeJpeg(RampImage(120 + seed % 7 * 10, 90 + seed % 5 * 10, seed), JpegKind::Baseline));
    }
}

QImage CatalogueWindow::CachedThumbnail(int32_t d) const {
    DReadThread& builder = *mainf_f1->ReadThread;
    FileInfoRecord info;
    {
        // The lock covers only the copying of the record; the file is read after it is released.
        std::lock_guard lock(builder.ListLock());
        builder.InfoAt(d)->GetInfo(info);
    }
    // A negative offset means that no thumbnail is stored, and the caller gets a null image.
    if (info.ThumbOffset < 0) return {};
    FileStream data(builder.DataFile(), FileMode::OpenRead);
    data.SetPosition(info.ThumbOffset);
    // With compression 0 a plain BMP starts at the offset; otherwise the data is unpacked into
    // memory first. Both end as RGB32, the format of the other cell images, so pixels compare
    // directly.
    if (info.Compression == 0) return ReadBmpFile(data).Image().convertToFormat(QImage::Format_RGB32);
    MemoryStream image(DecompressBitmap(data));
    return ReadBmpFile(image).Image().convertToFormat(QImage::Format_RGB32);
}

QImage CatalogueWindow::ShownCell(int32_t col, int32_t row) const {
    return mainf_f1->dg1->BackingImage().copy(mainf_f1->dg1->CellRect(col, row)).convertToFormat(QImage::Format_RGB32);
}

QImage CatalogueWindow::ExpectedCell(int32_t d, bool marked) const {
    // The text positions below hold only for this size. For another size the null image makes
    // ImageDifference() report a size mismatch.
    if (ThumbWidth != 128 || ThumbHeight != 128) return {};
    QImage cell(ThumbWidth, ThumbHeight, QImage::Format_RGB32);
    cell.fill(Qt::white);
    const QImage thumb = CachedThumbnail(d);
    QPainter p(&cell);
    p.drawImage(0, 0, thumb);
    p.setFont(mainf_f1->CellImage->font());
    // Where the texts of a 128 x 128 cell start; black, outlined in white.
    const QPoint name(4, 114), number(1, 2);
    auto write = [&](QPoint at, const QString& text) {
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
        p.setPen(Qt::white);
        // Eight white copies, each one pixel off, form the outline; the black text must come last
        // to lie on top.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0) p.drawText(QRect(at + QPoint(dx, dy), cell.size()), flags, text);
        p.setPen(Qt::black);
        p.drawText(QRect(at, cell.size()), flags, text);
    };
    if (flag_usefn) write(name, mainf_f1->ReadThread->NameAt(d));
    // The number counts from 1 and is padded to four places: index 0 is written as "   1".
    if (flag_usenm) write(number, QString::asprintf("%4d", d + 1));
    // The painter has to let go of the image before its pixels are changed directly.
    p.end();
    if (marked) cell.invertPixels();
    return cell;
}

void CatalogueWindow::WhenReady(std::function<bool()> ready, std::function<void()> action) {
    auto* timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, ready = std::move(ready), action = std::move(action)] {
        if (!ready()) return;
        // Stopped before the action, which may run an event loop of its own in which the timer
        // would fire again. Deletion is deferred because this code runs inside the timer's signal.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ProcessMessages();
        std::this_thread::yield();
    }
    return true;
}

QString ImageDifference(const QImage& shown, const QImage& expected) {
    // Sizes must agree first, as the loops below read both images at the same coordinates.
    if (shown.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4").arg(shown.width()).arg(shown.height()).arg(expected.width()).arg(expected.height());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("(%1, %2) is %3, expected %4").arg(x).arg(y).arg(shown.pixel(x, y), 8, 16).arg(expected.pixel(x, y), 8, 16);
    return {};
}
