// Lirvane's start-up and shutdown, in the order they happen.
#include "app/ExitRoutine.h"
#include "app/InformationOptions.h"
#include "app/MainWindow.h"
#include "app/ProgramIcon.h"
#include "app/ProgramObjects.h"
#include "lirvane/Version.h"
#include "speech/espeak/EspeakService.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Paths.h"
#include "toolkit/TextCodec.h"
#include "toolkit/Translations.h"
#include "volume/alsa/AlsaMixer.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char* argv[]) {
    if (const std::optional<int> answered = app::AnswerInformationOptions(argc, argv))
        return *answered;

    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Lirvane"));
    application.setApplicationVersion(QStringLiteral(LIRVANE_VERSION));
    application.setWindowIcon(app::ProgramIcon());
    // The desktop entry's name: desktops match the window to its menu entry and icon by it.
    application.setDesktopFileName(QStringLiteral(LIRVANE_APP_ID));
    // The buttons of message boxes and file dialogs in the user's language.
    toolkit::InstallQtTranslations(application);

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
        new app::MainWindow({.speech = *program.speech,
                             .dialogs = dialogs,
                             .singleInstanceGuard = *program.singleInstanceGuard,
                             .mixer = mixer,
                             .settingsDirectory = toolkit::SettingsDirectory()});
    if (window->Load() == app::LoadResult::EndProgram) {
        delete window;
        return 0;
    }

    // The message loop, until the window has closed and destroyed itself.
    const int exitCode = application.exec();
    delete window;
    return exitCode;
}
