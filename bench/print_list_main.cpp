// Times the list print of a folder: the catalogue builds the folder's thumbnails first, then prints
// the thumbnail list to a PDF file with the default settings (each cell from its picture file). It
// reports the print's wall time, the longest the event loop went unserved meanwhile, the pages and
// the file's size.
#include "baselib/ccdll1.h"
#include "bench/LoopGaps.h"
#include "catalogue/main1.h"
#include "platform/printing/Printer.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowMessages.h"
#include "printing/SGrdPrt1.h"
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "shell/vfolder2.h"
#include "thumbs/rdthrds.h"
#include "windows/Runprt2.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

constexpr int TickMs = 10;
const QSize WindowSize(800, 600);

using Clock = LoopGaps::Clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Prints every message box's text and answers it at once.
class PrintedMessages : public MessageService {
public:
    int Show(MsgKind, const QString&, const QString& text, MsgButtons) override {
        std::printf("message: %s\n", qPrintable(text));
        return mrOk;
    }
    void Beep(unsigned) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    qputenv("HKCU_FILE", (home.path() + "/hkcu.reg").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    TApplication app(argc, argv);
    PrintedMessages messages;
    SetMessageService(&messages);
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QFile::copy(QCoreApplication::applicationDirPath() + "/QUIMBO1D.DLL", home.path() + "/QUIMBO1D.DLL");
    InitPaths(home.path() + "/quimbo");
    LoadSettings();
    val_fir = home.path() + "/data";
    flag_usfir = 1;  // the cache goes to the temporary folder, never into the pictures' folder
    EnsureDataFolder(true);
    val_usespi = 0;
    trv_show = 0;
    flag_viewprv = 0;

    auto form = std::make_unique<Tmainf_f1>();
    form->resize(WindowSize);
    form->show();
    const Clock::time_point buildStart = Clock::now();
    form->FolderView->SetFolder(folder);
    while (!FolderMonitor->Active()) {
        ProcessMessages();
        std::this_thread::yield();
    }
    std::printf("first build of %d entries: %.0f ms\n", form->ReadThread->ShownCount(), Ms(Clock::now() - buildStart));

    QtPrinter pdf;
    const QString out = home.path() + "/list.pdf";
    pdf.SetOutputFileName(out);
    SetPrinter(&pdf);
    int pages = 0;
    GridPrinter->OnEndPage = [&](ZVStrGridPrt1*) { ++pages; };
    // The print dialog is confirmed as soon as it shows; a timer measures the event loop's gaps.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<Trunprt2_f1*>(QApplication::activeModalWidget()); dialog && dialog->bt_ok1->isEnabled()) {
            answer.stop();
            dialog->bt_ok1->click();
        }
    });
    answer.start(1);
    LoopGaps gaps(TickMs);
    const Clock::time_point printStart = Clock::now();
    gaps.Start();
    form->mm1_file_printClick();
    const double printMs = Ms(Clock::now() - printStart);
    const Clock::duration worstGap = gaps.Stop();
    std::printf("list print of %d entries: %.0f ms, %d pages, %.1f MB; longest the event loop waited: %.0f ms (timer every %d ms)\n",
                form->ReadThread->ShownCount(), printMs, pages, QFileInfo(out).size() / 1e6, Ms(worstGap), TickMs);
    GridPrinter->OnEndPage = nullptr;
    SetPrinter(nullptr);
    form.reset();
    ReleaseCompanionLib();
    SetMessageService(nullptr);
    return 0;
}
