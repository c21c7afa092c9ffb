#include "catalogue/quimbo.h"

#include "catalogue/main1.h"
#include "platform/ui/Application.h"
#include "platform/text/Errors.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/SleepService.h"
#include "plugins/SPIBmp.h"
#include "settings/ProgramGlobals.h"
#include "settings/WindowPlacement.h"
#include "shell/vfolder2.h"
#include "windows/ProgramWindows.h"

#include <QFileInfo>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <optional>
#include <typeinfo>

namespace {

std::function<void(ProgramStep)> stepObserver;

struct Failure {
    QString kind;
    QString message;
};

void Step(ProgramStep step) {
    if (stepObserver) stepObserver(step);
}

QString KindOf(const std::exception& e) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                           &std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : typeid(e).name());
}

Failure FailureOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return {e.ClassName(), e.Message()};
    } catch (const std::exception& e) {
        return {KindOf(e), QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {QStringLiteral("unknown"), QString()};
    }
}

// The error box (the real message service also writes it to stderr, so a failed start shows
// without a display).
void ReportFailure(const Failure& failure) {
    Step(ProgramStep::ReportFailure);
    Messages().Show(MsgKind::Error, MsgApplicationErrorTitle, failure.kind + QStringLiteral(": ") + failure.message,
                    MsgButtons::Ok);
}

// A termination signal came, or its handler ran.
bool EndRequested(const bool& closeRequested) { return closeRequested || TApplication::TerminationRequested(); }

// Ends the main window as File > Exit does; a window that gets no close event is closed directly.
void EndMainWindow(Tmainf_f1& mainForm) {
    mainForm.mm1_file_endClick();
    if (mainForm.Closing == 0) mainForm.FormClose();
}

// From the settings to the hidden main window after the loop; a failure skips the rest, the saving
// of the settings included. A termination request skips the splash, the wait and the loop.
void RunGuardedStretch(std::unique_ptr<Tmainf_f1>& mainForm, bool hasParameters, const bool& closeRequested) {
    Step(ProgramStep::LoadSettings);
    LoadSettings();
    if (!hasParameters && !EndRequested(closeRequested)) {
        Step(ProgramStep::ShowTitleSplash);
        ShowTitleSplash();
    }
    Step(ProgramStep::CreateMainWindow);
    mainForm = std::make_unique<Tmainf_f1>();
    Step(ProgramStep::HintsOn);
    if (TApplication* app = TApplication::Instance()) app->SetShowHint(true);
    Step(ProgramStep::ApplyWindowPlacement);
    ApplyWindowPlacement(*mainForm, *mainForm->FolderView, [&] { mainForm->UpdateSortMenu(); });
    Step(ProgramStep::TitleWait);
    if (val_titlewait > 0 && !EndRequested(closeRequested)) Sleeper().Sleep(val_titlewait);
    Step(ProgramStep::CloseTitleSplash);
    CloseTitleSplash();
    Step(ProgramStep::MessageLoop);
    if (!EndRequested(closeRequested)) mainForm->show();
    if (EndRequested(closeRequested)) EndMainWindow(*mainForm);
    if (!mainForm->Closing) QApplication::exec();
    Step(ProgramStep::StoreWindowPlacement);
    StoreWindowPlacement(*mainForm, *mainForm->FolderView);
    Step(ProgramStep::SaveSettings);
    SaveSettings();
    Step(ProgramStep::HideMainWindow);
    mainForm->hide();
}

}  // namespace

void SetProgramStepObserver(std::function<void(ProgramStep)> observer) { stepObserver = std::move(observer); }

void SetTitleFromExe(const QString& exePath) {
    QCoreApplication::setApplicationName(QFileInfo(exePath).completeBaseName());
}

int RunProgram(const QString& exePath, bool hasParameters) {
    TApplication* app = TApplication::Instance();
    std::unique_ptr<Tmainf_f1> mainForm;
    // A termination signal ends the program as File > Exit does, also when it comes before the loop:
    // the request is remembered and the window is never shown. Before the main window exists it also
    // ends a modal box of the start-up, which nobody may answer.
    bool closeRequested = false;
    if (app)
        app->HandleTerminationSignals([&] {
            closeRequested = true;
            if (mainForm)
                EndMainWindow(*mainForm);
            else
                QCoreApplication::exit(0);
        });
    std::optional<Failure> failure;
    Step(ProgramStep::SetUpModules);
    InitializeSPIBitmaps();
    try {
        SetTitleFromExe(exePath);
        Step(ProgramStep::InitPaths);
        InitPaths(exePath);
        try {
            RunGuardedStretch(mainForm, hasParameters, closeRequested);
        } catch (...) {
            failure = FailureOf(std::current_exception());
        }
        // The main window stops the builder, which needs the companion library until it has ended.
        Step(ProgramStep::DestroyMainWindow);
        mainForm.reset();
        Step(ProgramStep::CloseTitleSplash);
        CloseTitleSplash();
    } catch (...) {
        failure = FailureOf(std::current_exception());
    }
    Step(ProgramStep::ReleaseCompanionLib);
    ReleaseCompanionLib();
    // A termination signal still ends the failure's box, which nobody may answer.
    if (failure) ReportFailure(*failure);
    if (app) app->HandleTerminationSignals(nullptr);
    Step(ProgramStep::ReleaseModules);
    FinalizeSPIBitmaps();
    return failure ? 1 : 0;
}

int ProgramMain(int argc, char** argv) {
    // Making the application object can take a while (the display's connection): no signal may kill it.
    TApplication::CatchTerminationSignals();
    TApplication app(argc, argv);
    return RunProgram(RunningExePath(), argc > 1);
}
