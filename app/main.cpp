// Lirvane's start-up and shutdown, in the order they happen.
#include "app/ExitRoutine.h"
#include "app/MainWindow.h"
#include "app/ProgramIcon.h"
#include "app/ProgramObjects.h"
#include "speech/espeak/EspeakService.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Paths.h"
#include "toolkit/TextCodec.h"
#include "volume/alsa/AlsaMixer.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Lirvane"));
    application.setApplicationVersion(QStringLiteral("1.2"));
    application.setWindowIcon(app::ProgramIcon());

    // The program-wide objects, before any window: the speech object first.
    // Text files spoken by name decode exactly like imported ones.
    speech::EspeakService speechService(toolkit::DecodeTextFile);
    app::ProgramObjects program;
    program.speech = std::make_unique<speech::ETextToSpeech>(speechService);
    program.speech->Create();
    program.trayIconRecord = std::make_unique<app::TrayIconRecord>();
    program.singleInstanceGuard =
        std::make_unique<app::SingleInstanceGuard>(app::SingleInstanceGuard::DefaultLockFolder(),
                                                   app::SingleInstanceGuard::DefaultSettingsFile());

    // Runs however main is left: after the window is gone, or at once for a second copy.
    app::ExitRoutine exitRoutine;
    app::RegisterExitSteps(exitRoutine, program);

    // The look of every window and dialog.
    program.theme = std::make_unique<app::Theme>();
    program.theme->Apply(application);

    // The main window; its created event runs the start-up sequence.
    toolkit::QtDialogs dialogs;
    volume::AlsaMixer mixer;
    QPointer<app::MainWindow> window =
        new app::MainWindow({*program.speech, dialogs, *program.singleInstanceGuard, mixer,
                             toolkit::ProgramDirectory()});
    if (window->Load() == app::LoadResult::EndProgram) {
        delete window;
        return 0;
    }

    // The message loop, until the window has closed and destroyed itself.
    const int exitCode = application.exec();
    delete window;
    return exitCode;
}
