// Times the builder on one folder as the catalogue runs it: from Resume until the builder reports the
// folder ready, then stops it so that the cache is written.
//   build_folder FOLDER [--refresh]
#include "platform/text/Errors.h"
#include "platform/ui/WindowMessages.h"
#include "settings/ProgramGlobals.h"
#include "thumbs/rdthrds.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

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

int Run(const QString& folder, bool refresh) {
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
    builder->Refresh = refresh ? 1 : 0;

    const auto start = std::chrono::steady_clock::now();
    builder->Resume();
    while (!window.ready) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int32_t files = builder->EntryCount();

    builder->Stop();
    const std::exception_ptr error = builder->RunError() ? builder->RunError() : builder->FatalException();
    builder.reset();
    UnregisterWindow(handle);
    ReleaseCompanionLib();
    if (error) std::rethrow_exception(error);

    std::printf("files=%d seconds=%.3f files_per_second=%.3f\n", files, seconds, seconds > 0 ? files / seconds : 0.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const bool refresh = args.contains(QStringLiteral("--refresh"));
    QStringList folders = args;
    folders.removeAll(QStringLiteral("--refresh"));
    if (folders.size() != 1) return Fail(QStringLiteral("usage: build_folder FOLDER [--refresh]"));
    if (!QFileInfo(folders[0]).isDir()) return Fail(folders[0] + QStringLiteral(": not a folder"));
    try {
        return Run(QFileInfo(folders[0]).absoluteFilePath(), refresh);
    } catch (const Exception& e) {
        return Fail(e.Message());
    } catch (const std::exception& e) {
        return Fail(QString::fromLocal8Bit(e.what()));
    }
}
