#include "settings/quimbo.h"

#include "platform/Errors.h"
#include "platform/MessageService.h"
#include "settings/ProgramGlobals.h"

#include <QApplication>
#include <QFileInfo>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <optional>
#include <typeinfo>

namespace {

struct Failure {
    QString kind;
    QString message;
};

QString KindOf(const std::exception& e) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                           &std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : typeid(e).name());
}

// The steps after the paths; a failure here skips the rest, settings included, and goes to the end.
void RunGuardedStretch() {
    LoadSettings();
    EnsureDataFolder(true);
    SaveSettings();
}

// The error box also goes to stderr, so a failed start shows without a display.
void ReportFailure(const Failure& failure) {
    Messages().Show(MsgKind::Error, MsgApplicationErrorTitle, failure.kind + QStringLiteral(": ") + failure.message,
                    MsgButtons::Ok);
}

}  // namespace

void SetTitleFromExe(const QString& exePath) {
    QCoreApplication::setApplicationName(QFileInfo(exePath).completeBaseName());
}

int RunProgram(const QString& exePath) {
    std::optional<Failure> failure;
    try {
        SetTitleFromExe(exePath);
        InitPaths(exePath);
        RunGuardedStretch();
    } catch (const Exception& e) {
        failure = Failure{e.ClassName(), e.Message()};
    } catch (const std::exception& e) {
        failure = Failure{KindOf(e), QString::fromLocal8Bit(e.what())};
    }
    ReleaseCompanionLib();
    if (!failure) return 0;
    ReportFailure(*failure);
    return 1;
}

int ProgramMain(int argc, char** argv) {
    QApplication app(argc, argv);
    return RunProgram(RunningExePath());
}
