// A main window on fakes: the fake speech service, scripted dialogs, a fake mixer with a speakers
// line, a temporary program folder (with its "encounter" folder), a single-instance guard on a
// temporary lock folder, and fakes of the URL opener and of the optical drive.
#pragma once

#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "fakes/FakeDiscDrive.h"
#include "fakes/FakeMixer.h"
#include "fakes/FakeSpeechService.h"
#include "fakes/FakeUrlOpener.h"
#include "fakes/ScriptedDialogs.h"
#include "speech/TextToSpeech.h"
#include "toolkit/Components.h"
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

// The window's components that the tests use, found by their form names as a user finds them.
struct FormComponents {
    toolkit::Button* 停止 = nullptr;
    toolkit::Button* 朗读 = nullptr;
    toolkit::Button* 按钮2 = nullptr;
    toolkit::Button* 按钮3 = nullptr;
    toolkit::Button* 按钮4 = nullptr;
    toolkit::Button* 按钮5 = nullptr;
    toolkit::Button* 按钮6 = nullptr;
    toolkit::Button* 按钮7 = nullptr;
    toolkit::Button* 按钮8 = nullptr;
    toolkit::GroupBox* 分组框1 = nullptr;
    toolkit::SliderBar* 速度 = nullptr;
    toolkit::ComboBox* 助手 = nullptr;
    toolkit::Timer* 时钟2 = nullptr;
    toolkit::Timer* 时钟1 = nullptr;
    toolkit::Label* 标签1 = nullptr;
    toolkit::EditBox* 文本 = nullptr;

    FormComponents() = default;
    explicit FormComponents(const QWidget& window)
        : 停止(Find<toolkit::Button>(window, "停止")), 朗读(Find<toolkit::Button>(window, "朗读")),
          按钮2(Find<toolkit::Button>(window, "按钮2")),
          按钮3(Find<toolkit::Button>(window, "按钮3")),
          按钮4(Find<toolkit::Button>(window, "按钮4")),
          按钮5(Find<toolkit::Button>(window, "按钮5")),
          按钮6(Find<toolkit::Button>(window, "按钮6")),
          按钮7(Find<toolkit::Button>(window, "按钮7")),
          按钮8(Find<toolkit::Button>(window, "按钮8")),
          分组框1(Find<toolkit::GroupBox>(window, "分组框1")),
          速度(Find<toolkit::SliderBar>(window, "速度")),
          助手(Find<toolkit::ComboBox>(window, "助手")),
          时钟2(Find<toolkit::Timer>(window, "时钟2")),
          时钟1(Find<toolkit::Timer>(window, "时钟1")),
          标签1(Find<toolkit::Label>(window, "标签1")),
          文本(Find<toolkit::EditBox>(window, "文本")) {}

    template <typename Component> static Component* Find(const QWidget& window, const char* name) {
        auto* component = window.findChild<Component*>(QString::fromUtf8(name));
        if (component == nullptr) {
            qFatal("the window has no component %s", name);
        }
        return component;
    }
};

struct AppFixture {
    QTemporaryDir programFolder;
    QTemporaryDir lockFolder;
    fakes::FakeSpeechService service;
    fakes::ScriptedDialogs dialogs;
    fakes::FakeMixer mixer;
    quint32 speakers = mixer.AddLine({}); // a stereo speakers line with volume and mute
    speech::ETextToSpeech speech{service, ChineseInterface};
    app::SingleInstanceGuard guard{lockFolder.path(), SettingsFile()};
    fakes::FakeUrlOpener urlOpener;
    fakes::FakeDiscDrive discDrive;
    QPointer<app::MainWindow> window;
    FormComponents form; // of `window`, once made
    // The headless platform has no window opacity; the fades run anyway unless a test says no.
    bool windowFades = true;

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
        window = new app::MainWindow({.speech = speech,
                                      .dialogs = dialogs,
                                      .singleInstanceGuard = guard,
                                      .mixer = mixer,
                                      .settingsDirectory = programFolder.path(),
                                      .closeDelayMilliseconds = kShortCloseDelay,
                                      .windowFades = windowFades,
                                      .urlOpener = &urlOpener,
                                      .discDrive = &discDrive});
        form = FormComponents(*window);
        return *window;
    }
};

} // namespace testing
