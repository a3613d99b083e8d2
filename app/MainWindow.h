// The main window: the form's 26 components under their form names (private; tests find them by
// object name, as a user finds them), and the binding of each event to its handler.
//
// The window builds no back-end of its own: the speech object, the dialogs, the single-instance
// guard, the mixer and the program folder (where the ini files lie) come from outside, so that
// tests can give it fakes and a temporary folder.
#pragma once

#include "reading/Fades.h"
#include "toolkit/CommonDlg.h"
#include "toolkit/Components.h"
#include "toolkit/Window.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace speech {
class ETextToSpeech;
}
namespace toolkit {
class Dialogs;
class DiscDrive;
class UrlOpener;
} // namespace toolkit
namespace reading {
class ReadingEndWatcher;
}
namespace volume {
class Mixer;
class SysVolume;
} // namespace volume

namespace app {

class SingleInstanceGuard;

struct MainWindowServices {
    speech::ETextToSpeech& speech;
    toolkit::Dialogs& dialogs;
    SingleInstanceGuard& singleInstanceGuard;
    volume::Mixer& mixer;      // the system mixer behind 系统音量1
    QString settingsDirectory; // the folder that holds "De-rur.ini" and "encounter"
    // How long a close request keeps the window; tests pass a shorter wait.
    int closeDelayMilliseconds = reading::WindowFader::kCloseDelayMilliseconds;
    // Whether the window fades in and out; where the window system has no window opacity it
    // shows at once. Tests choose.
    bool windowFades = toolkit::WindowSystemSetsOpacity();
    // Opens the home page; none: the desktop's opener.
    toolkit::UrlOpener* urlOpener = nullptr;
    // The tray of 弹出光驱 and 关闭光驱; none: the default optical drive.
    toolkit::DiscDrive* discDrive = nullptr;
};

enum class LoadResult {
    Shown,      // the start-up sequence ran and the window is on screen
    EndProgram, // the start-up sequence ended the program (another copy is running)
};

// The window's size in the form's design. On X11 the window manager draws the frame around the
// window, so this is the size of the window's client area.
inline constexpr int kDesignWidth = 548;
inline constexpr int kDesignHeight = 458;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Runs the created event (the start-up sequence) and then shows the window, unless the
    // sequence ended the program. The window deletes itself once a close request went through.
    LoadResult Load();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateComponents();
    void SetTabOrder();
    void BindEvents();
    void CentreOnScreen();
    void ReportFirstFrame();
    // "De-rur.ini" and "encounter/qmt.ini" in the settings folder.
    QString SettingsFile() const;
    QString SavedTextFile() const;

    // The components, in the order of the form.
    volume::SysVolume* 系统音量1;
    toolkit::Button* 停止;
    toolkit::Button* 朗读;
    toolkit::GroupBox* 分组框2;
    toolkit::CommonDlg* 导出文本;
    toolkit::Button* 按钮9;
    toolkit::Button* 按钮8;
    toolkit::Button* 按钮7;
    toolkit::Button* 按钮6;
    toolkit::Button* 按钮5;
    toolkit::Button* 按钮3;
    toolkit::GroupBox* 分组框1;
    toolkit::Button* 按钮2;
    toolkit::CommonDlg* 声音;
    toolkit::SliderBar* 速度;
    toolkit::Label* 标签3;
    toolkit::Button* 导出;
    toolkit::Button* 按钮4;
    toolkit::CommonDlg* 导入文本;
    toolkit::Button* 按钮1;
    toolkit::Label* 标签2;
    toolkit::ComboBox* 助手;
    toolkit::Timer* 时钟2;
    toolkit::Timer* 时钟1;
    toolkit::Label* 标签1;
    toolkit::EditBox* 文本;

    MainWindowServices services_;
    std::unique_ptr<reading::WindowFader> fader_;
    std::unique_ptr<toolkit::UrlOpener> ownUrlOpener_;
    std::unique_ptr<toolkit::DiscDrive> ownDiscDrive_;
    reading::ReadingEndWatcher* readingEnd_ = nullptr; // a child of the window
    bool firstFrameReported_ = false;
};

} // namespace app
