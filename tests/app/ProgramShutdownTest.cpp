// The program-wide objects and the exit routine: the teardown order, the speech object outliving
// the window, and a second copy that still runs the exit routine.
#include "AppFixture.h"

#include "app/ExitRoutine.h"
#include "app/ProgramObjects.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The program-wide objects on fakes, made as the program makes them at start.
struct Program {
    // Settings directory handed to each window from MakeWindow, kept apart from the lock folder.
    QTemporaryDir programFolder;
    // Holds the single-instance lock and running.ini; guards made later in a test point at the
    // same folder and file, so they compete for the same marker.
    QTemporaryDir lockFolder;
    fakes::FakeSpeechService service;
    fakes::ScriptedDialogs dialogs;
    fakes::FakeMixer mixer;
    app::ProgramObjects objects;
    app::ExitRoutine exitRoutine;
    // Filled by the step observer and the window's destroyed handler; each entry is a name plus
    // whether the fake service still has a voice at that moment.
    QStringList events;

    Program() {
        mixer.AddLine({});
        service.addVoice(QStringLiteral("cmn"), QStringLiteral("Chinese (Mandarin)"));
        objects.speech =
            std::make_unique<speech::ETextToSpeech>(service, testing::ChineseInterface);
        objects.speech->Create();
        objects.trayIconRecord = std::make_unique<app::TrayIconRecord>();
        objects.singleInstanceGuard = std::make_unique<app::SingleInstanceGuard>(
            lockFolder.path(), lockFolder.filePath(QStringLiteral("running.ini")));
        // The steps are registered before theme is assigned, yet exitStepsInOrder expects the
        // theme step to run first and leave objects.theme empty, so a step acts on the member as
        // it stands when Run reaches it.
        app::RegisterExitSteps(exitRoutine, objects);
        objects.theme = std::make_unique<app::Theme>();
        // The suffix is read when a step is reported; kTeardown has "speech (voice gone)", so the
        // report comes after the step has run.
        exitRoutine.SetStepObserver([this](const QString& step) {
            events << step + (service.voice() != nullptr ? QStringLiteral(" (voice alive)")
                                                         : QStringLiteral(" (voice gone)"));
        });
    }

    // The caller owns the returned window; it goes either by closing, which destroys it, or by an
    // explicit delete.
    app::MainWindow* MakeWindow() {
        auto* window = new app::MainWindow({.speech = *objects.speech,
                                            .dialogs = dialogs,
                                            .singleInstanceGuard = *objects.singleInstanceGuard,
                                            .mixer = mixer,
                                            .settingsDirectory = programFolder.path(),
                                            .closeDelayMilliseconds = testing::kShortCloseDelay});
        // Records the window's end with the voice state; the expected "voice alive" shows the
        // speech object outlived the window.
        QObject::connect(window, &QObject::destroyed, [this] {
            events << (service.voice() != nullptr ? QStringLiteral("window (voice alive)")
                                                  : QStringLiteral("window (voice gone)"));
        });
        return window;
    }
};

// Expected events for one full teardown: only the theme step still sees the voice, every step
// after speech sees it gone.
const QStringList kTeardown = {QStringLiteral("theme (voice alive)"),
                               QStringLiteral("speech (voice gone)"),
                               QStringLiteral("tray record (voice gone)"),
                               QStringLiteral("single-instance guard (voice gone)")};

} // namespace

class ProgramShutdownTest : public QObject {
    Q_OBJECT

private slots:
    void exitStepsInOrder();
    void exitRoutineRunsOnce();
    void speechObjectIsDestroyedAfterTheWindow();
    void secondCopyStillRunsTheExitRoutine();
};

void ProgramShutdownTest::exitStepsInOrder() {
    Program program;
    QCOMPARE(program.exitRoutine.StepNames(),
             (QStringList{QStringLiteral("theme"), QStringLiteral("speech"),
                          QStringLiteral("tray record"), QStringLiteral("single-instance guard")}));
    // Run must clear every program-wide pointer, checked just below.
    program.exitRoutine.Run();
    QCOMPARE(program.events, kTeardown);
    QVERIFY(!program.objects.theme && !program.objects.speech && !program.objects.trayIconRecord &&
            !program.objects.singleInstanceGuard);
}

// Run twice counts once, and a routine that is never run still runs its steps when it ends.
void ProgramShutdownTest::exitRoutineRunsOnce() {
    int runs = 0;
    {
        app::ExitRoutine routine;
        routine.Register(QStringLiteral("count"), [&runs] { ++runs; });
        routine.Run();
        routine.Run();
    }
    QCOMPARE(runs, 1);
    {
        // Ending without an explicit Run still tears down.
        app::ExitRoutine routine;
        routine.Register(QStringLiteral("count"), [&runs] { ++runs; });
    }
    QCOMPARE(runs, 2);
}

// Closing the window as the user does: the window goes first, with the speech object still
// there; the exit routine then destroys the speech object and frees the rest, and the marker of
// the running copy is gone with the guard.
void ProgramShutdownTest::speechObjectIsDestroyedAfterTheWindow() {
    Program program;
    app::MainWindow* window = program.MakeWindow();
    QCOMPARE(window->Load(), app::LoadResult::Shown);
    QSignalSpy destroyed(window, &QObject::destroyed);

    // Queued so the close happens inside destroyed.wait's event loop; the test expects the window
    // to be destroyed within 3000 ms.
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    QVERIFY(destroyed.wait(3000));
    program.exitRoutine.Run();

    QCOMPARE(program.events, QStringList{QStringLiteral("window (voice alive)")} + kTeardown);
    // A fresh guard on the same folder and file gets FirstCopy only if the guard step released the
    // marker.
    app::SingleInstanceGuard next(program.lockFolder.path(),
                                  program.lockFolder.filePath(QStringLiteral("running.ini")));
    QCOMPARE(next.CheckSingleInstance(), app::InstanceCheck::FirstCopy);
}

// The first copy's marker makes Load return EndProgram with the window never shown, yet the exit
// routine must still tear everything down.
void ProgramShutdownTest::secondCopyStillRunsTheExitRoutine() {
    Program program;
    app::SingleInstanceGuard firstCopy(program.lockFolder.path(),
                                       program.lockFolder.filePath(QStringLiteral("running.ini")));
    QCOMPARE(firstCopy.CheckSingleInstance(), app::InstanceCheck::FirstCopy);

    app::MainWindow* window = program.MakeWindow();
    QCOMPARE(window->Load(), app::LoadResult::EndProgram);
    QVERIFY(!window->isVisible());
    // Deleted by hand because the window was never shown and so is never closed.
    delete window;
    program.exitRoutine.Run();

    QCOMPARE(program.events, QStringList{QStringLiteral("window (voice alive)")} + kTeardown);
    QVERIFY(!program.service.voice());
}

QTEST_MAIN(ProgramShutdownTest)
#include "ProgramShutdownTest.moc"
