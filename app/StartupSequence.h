// The start-up sequence: the created event of the main window. It runs once, after the window and
// its components exist and before the window is first shown.
#pragma once

#include <QString>

namespace reading {
class WindowFader;
}
namespace speech {
class ETextToSpeech;
}
namespace toolkit {
class ComboBox;
class Dialogs;
class EditBox;
class SliderBar;
} // namespace toolkit
namespace volume {
class SysVolume;
}
class QWidget;

namespace app {

class SingleInstanceGuard;

// The components the sequence fills in.
struct StartupControls {
    QWidget& window; // the tray icon's owner
    toolkit::ComboBox& 助手;
    toolkit::EditBox& 文本;
    toolkit::SliderBar& 速度;
    volume::SysVolume& 系统音量1;
    reading::WindowFader& fader;
};

// The services it asks.
struct StartupServices {
    SingleInstanceGuard& singleInstanceGuard;
    speech::ETextToSpeech& speech;
    QString settingsFile;      // "De-rur.ini": the speed slider's stored position and the volume
    toolkit::Dialogs& dialogs; // the volume warning
};

enum class StartupResult {
    Continue,   // this is the running copy; show the window
    EndProgram, // another copy runs: end at once with exit code 0, showing nothing
};

// "欢迎使用Lirvane！" ... with the version and the home page address, lines joined by "\r\n".
QString WelcomeText();

// In this order: single-instance check, speech object recreated, voice list filled with the
// first voice chosen, window made transparent, welcome text, fade-in started, tray icon, speed
// slider restored, system volume.
StartupResult RunStartupSequence(const StartupControls& controls, const StartupServices& services);

} // namespace app
