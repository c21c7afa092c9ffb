// Times the catalogue window on a folder of 5,000 pictures: how responsive the window stays while
// the cache is built, then, with the cache made, the time from opening the folder to the first
// screenful drawn and the time to scroll the grid from top to bottom.
#include "baselib/ccdll1.h"
#include "bench/LoopGaps.h"
#include "catalogue/main1.h"
#include "platform/ui/Application.h"
#include "platform/ui/WindowMessages.h"
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "shell/vfolder2.h"
#include "thumbs/rdthrds.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

constexpr int Pictures = 5000;
constexpr int PictureWidth = 64, PictureHeight = 48;
constexpr int TickMs = 10;  // how often the event loop is asked to run something during the build
const QSize WindowSize(800, 600);

using Clock = LoopGaps::Clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void WritePictures(const QString& dir) {
    for (int i = 0; i < Pictures; ++i) {
        QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 7 % 360, 200, 100 + i % 150));
        image.save(dir + QString::asprintf("/p%04d.bmp", i), "BMP");
    }
}

template <class Done>
void Pump(Done done) {
    while (!done()) {
        ProcessMessages();
        std::this_thread::yield();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home, pics;
    qputenv("HKCU_FILE", (home.path() + "/hkcu.reg").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    TApplication app(argc, argv);
    QFile::copy(QCoreApplication::applicationDirPath() + "/QUIMBO1D.DLL", home.path() + "/QUIMBO1D.DLL");
    InitPaths(home.path() + "/quimbo");
    LoadSettings();
    EnsureDataFolder(true);
    val_usespi = 0;
    trv_show = 0;
    flag_viewprv = 0;
    std::printf("writing %d pictures...\n", Pictures);
    WritePictures(pics.path());

    // The first visit builds the cache; a timer measures how long the event loop goes unserved.
    auto form = std::make_unique<Tmainf_f1>();
    form->resize(WindowSize);
    form->show();
    LoopGaps gaps(TickMs);
    const Clock::time_point buildStart = Clock::now();
    gaps.Start();
    form->FolderView->SetFolder(pics.path());
    Pump([&] { return FolderMonitor->Active(); });
    const Clock::duration worstGap = gaps.Stop();
    std::printf("first build of %d thumbnails: %.0f ms; longest the event loop waited: %.1f ms (timer every %d ms)\n",
                form->ReadThread->ShownCount(), Ms(Clock::now() - buildStart), Ms(worstGap), TickMs);
    form.reset();

    // With the cache made: open, then count the entry cells that the first render draws.
    form = std::make_unique<Tmainf_f1>();
    form->resize(WindowSize);
    form->show();
    int drawn = 0;
    auto draw = form->dg1->OnDrawCell;
    form->dg1->OnDrawCell = [&](StringGrid* g, int32_t c, int32_t r, const QRect& rect, GridDrawStates s) {
        draw(g, c, r, rect, s);
        if (form->FolderLoaded == 1 && !form->dg1->isHidden() && r * g->ColCount() + c < form->ReadThread->ShownCount()) ++drawn;
    };
    const Clock::time_point openStart = Clock::now();
    form->FolderView->SetFolder(pics.path());
    int32_t cols = 0, rows = 0;
    Pump([&] {
        form->GetVisibleCellCounts(cols, rows);
        return drawn >= cols * rows;
    });
    const double firstScreen = Ms(Clock::now() - openStart);
    Pump([&] { return FolderMonitor->Active(); });
    std::printf("cached folder of %d entries: first screenful (%d x %d cells) drawn %.1f ms after opening\n",
                form->ReadThread->ShownCount(), cols, rows, firstScreen);

    // Scrolling: every row to the top in turn, each rendered at once, then page by page.
    StringGrid* grid = form->dg1;
    const int32_t lastTop = std::max<int32_t>(grid->RowCount() - grid->VisibleRowCount(), 0);
    Clock::time_point t = Clock::now();
    for (int32_t top = 0; top <= lastTop; ++top) {
        grid->SetTopRow(top);
        grid->Render();
    }
    const double rowByRow = Ms(Clock::now() - t);
    t = Clock::now();
    int pages = 0;
    for (int32_t top = 0; top <= lastTop; top += grid->VisibleRowCount(), ++pages) {
        grid->SetTopRow(top);
        grid->Render();
    }
    const double byPage = Ms(Clock::now() - t);
    std::printf("scrolling top to bottom: %d rows one by one %.0f ms (%.2f ms a row); %d pages %.0f ms (%.2f ms a page)\n",
                lastTop + 1, rowByRow, rowByRow / (lastTop + 1), pages, byPage, byPage / std::max(pages, 1));
    form.reset();
    ReleaseCompanionLib();
    return 0;
}
