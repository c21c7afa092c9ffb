// Times the builder on one folder as the catalogue runs it: from Resume until the builder reports the
// folder ready, then stops it so that the cache is written.
//   build_folder FOLDER [--refresh] [--stop-after MS [--pause]]
// With --stop-after the builder is stopped MS milliseconds after its start (or when ready, if that
// comes first) and the stop's wait is timed; with --pause it is first paused for half a second, and
// the processor time the process used meanwhile is measured.
#include "platform/text/Errors.h"
#include "platform/ui/WindowMessages.h"
#include "settings/ProgramGlobals.h"
#include "thumbs/rdthrds.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <sys/resource.h>

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "build_folder: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// The builder's status messages, handled as the catalogue window's polling-free modes do.
struct StatusWindow {
    DReadThread* builder = nullptr;
    bool ready = false;

    intptr_t Handle(unsigned msg, intptr_t wParam) {
        if (msg != WM_THREADSTATUS || builder == nullptr) return 0;
        const TThreadStatus code = builder->TakeReport(wParam);
        if (code == TThreadStatus::tsNone) return 0;
        if (code == TThreadStatus::tsReady) ready = true;
        builder->ReportHandled(code);
        return 0;
    }
};

struct Options {
    bool refresh = false;
    int stopAfterMs = -1;  // -1: run until ready
    bool pause = false;
};

// Serves the window's messages for ms milliseconds, or until done() holds.
void ServeFor(int ms, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

double ProcessorSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

template <class Start>
double SecondsSince(Start start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Run(const QString& folder, const Options& options) {
    InitPaths();  // also opens the companion library
    LoadSettings();
    EnsureDataFolder(true);

    StatusWindow window;
    const WindowHandle handle = RegisterWindow([&window](unsigned msg, intptr_t wParam, intptr_t) {
        return window.Handle(msg, wParam);
    });
    auto builder = std::make_unique<DReadThread>(folder, handle);
    window.builder = builder.get();
    builder->ShowProgress = 0;
    builder->Refresh = options.refresh ? 1 : 0;

    const auto start = std::chrono::steady_clock::now();
    builder->Resume();
    if (options.stopAfterMs < 0) {
        while (!window.ready) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
        ServeFor(options.stopAfterMs, [&] { return window.ready; });
    }
    const double seconds = SecondsSince(start);
    const int32_t files = builder->EntryCount();
    const int32_t dataFileFull = builder->DataFileFullCount();

    double pauseCpu = -1;
    if (options.pause) {
        builder->Suspend();
        ServeFor(50, [] { return false; });  // the decodes reach their next gate
        const double before = ProcessorSeconds();
        ServeFor(500, [] { return false; });
        pauseCpu = ProcessorSeconds() - before;
        builder->Resume();
    }
    const auto stopStart = std::chrono::steady_clock::now();
    builder->Stop();
    const double stopSeconds = SecondsSince(stopStart);
    const std::exception_ptr error = builder->RunError() ? builder->RunError() : builder->FatalException();
    builder.reset();
    UnregisterWindow(handle);
    ReleaseCompanionLib();
    if (error) std::rethrow_exception(error);

    std::printf("files=%d seconds=%.3f files_per_second=%.3f", files, seconds, seconds > 0 ? files / seconds : 0.0);
    if (options.stopAfterMs >= 0) std::printf(" stop_seconds=%.3f", stopSeconds);
    if (options.pause) std::printf(" paused_cpu_seconds=%.3f", pauseCpu);
    std::printf(" no_thumbnail_data_file_full=%d\n", dataFileFull);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    Options options;
    QStringList folders;
    bool usable = true;
    for (qsizetype i = 0; i < args.size(); ++i) {
        bool number = true;
        if (args[i] == QStringLiteral("--refresh")) options.refresh = true;
        else if (args[i] == QStringLiteral("--pause")) options.pause = true;
        else if (args[i] == QStringLiteral("--stop-after") && i + 1 < args.size()) options.stopAfterMs = args[++i].toInt(&number);
        else folders << args[i];
        usable = usable && number && options.stopAfterMs >= -1;
    }
    if (!usable || folders.size() != 1 || (options.pause && options.stopAfterMs < 0))
        return Fail(QStringLiteral("usage: build_folder FOLDER [--refresh] [--stop-after MS [--pause]]"));
    if (!QFileInfo(folders[0]).isDir()) return Fail(folders[0] + QStringLiteral(": not a folder"));
    try {
        return Run(QFileInfo(folders[0]).absoluteFilePath(), options);
    } catch (const Exception& e) {
        return Fail(e.Message());
    } catch (const std::exception& e) {
        return Fail(QString::fromLocal8Bit(e.what()));
    }
}
