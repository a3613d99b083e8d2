#include "app/StartupSequence.h"

#include "app/SingleInstance.h"
#include "app/StartupVolume.h"
#include "app/TrayIcon.h"
#include "files/HomePage.h"
#include "lirvane/Version.h"
#include "reading/Fades.h"
#include "reading/Speed.h"
#include "speech/TextToSpeech.h"
#include "toolkit/Components.h"

namespace app {

namespace {

// Steps 3 and 4: every voice's description in the speech object's order, the first one chosen
// (none when there are no voices).
void FillVoiceList(toolkit::ComboBox& 助手, speech::ETextToSpeech& speech) {
    const QStringList voices = speech.ListVoices();
    for (const QString& description : voices) {
        助手.appendItem(description);
    }
    助手.setSelection(0);
}

} // namespace

QString WelcomeText() {
    return QStringLiteral("欢迎使用Lirvane！\r\n\r\n您使用的当前版本为 V" LIRVANE_VERSION
                          "\r\n\r\n") +
           files::kHomePageAddress + QStringLiteral("\r\n\r\n谢谢您的使用！");
}

StartupResult RunStartupSequence(const StartupControls& controls, const StartupServices& services) {
    // 1. Only one copy runs; the program passes no window and no identifier.
    if (services.singleInstanceGuard.CheckSingleInstance(0, QString()) ==
        InstanceCheck::AnotherCopyRunning) {
        return StartupResult::EndProgram;
    }
    // 2.
    services.speech.Recreate();
    // 3. and 4.
    FillVoiceList(controls.助手, services.speech);
    // 5.
    controls.fader.MakeTransparent();
    // 6. Raises the content-changed event: the status line shows the ready caption.
    controls.文本.setContent(WelcomeText());
    // 7.
    controls.fader.StartFadeIn();
    // 8. The icon goes with the window.
    TrayIcon::Add(controls.window);
    // 9. The stored position only: the speaking rate is left alone.
    reading::RestoreSpeed(controls.速度, services.settingsFile);
    // 10. A warning box when the mixer cannot be opened; start-up goes on either way.
    ApplyStartupVolume(controls.系统音量1, services.settingsFile, services.dialogs);
    return StartupResult::Continue;
}

} // namespace app
