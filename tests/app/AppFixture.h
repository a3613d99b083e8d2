// A main window on fakes: the fake speech service, scripted dialogs, a fake mixer with a speakers
// line, a temporary program folder
// (with its "encounter" folder) and a single-instance guard on a temporary lock folder.
#pragma once

#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "fakes/FakeMixer.h"
#include "fakes/FakeSpeechService.h"
#include "fakes/ScriptedDialogs.h"
#include "speech/TextToSpeech.h"
#include "toolkit/Window.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>

namespace testing {

inline quint16 ChineseInterface() {
    return 0x0804;
}

// How long a close request waits in these tests instead of 1980 ms.
inline constexpr int kShortCloseDelay = 60;

struct AppFixture {
    QTemporaryDir programFolder;
    QTemporaryDir lockFolder;
    fakes::FakeSpeechService service;
    fakes::ScriptedDialogs dialogs;
    fakes::FakeMixer mixer;
    quint32 speakers = mixer.AddLine({}); // a stereo speakers line with volume and mute
    speech::ETextToSpeech speech{service, ChineseInterface};
    app::SingleInstanceGuard guard{lockFolder.path(), SettingsFile()};
    QPointer<app::MainWindow> window;

    explicit AppFixture(const QStringList& voices = {QStringLiteral("Chinese (Mandarin)"),
                                                     QStringLiteral("English (America)")}) {
        QDir(programFolder.path()).mkdir(QStringLiteral("encounter"));
        for (const QString& voice : voices) {
            service.addVoice(voice.toLower().replace(QLatin1Char(' '), QLatin1Char('-')), voice);
        }
        speech.Create();
    }
    ~AppFixture() { delete window; }
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    QString SettingsFile() const { return lockFolder.filePath(QStringLiteral("running.ini")); }
    QString SpeedFile() const { return programFolder.filePath(QStringLiteral("De-rur.ini")); }
    QString SavedTextFile() const {
        return programFolder.filePath(QStringLiteral("encounter/qmt.ini"));
    }

    // The window, as the program makes it; it deletes itself when a close goes through.
    app::MainWindow& MakeWindow() {
        window = new app::MainWindow(
            {speech, dialogs, guard, mixer, programFolder.path(),
             [](int milliseconds) { toolkit::Delay(std::min(milliseconds, kShortCloseDelay)); }});
        return *window;
    }
};

} // namespace testing
