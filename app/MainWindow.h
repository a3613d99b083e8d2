// The main window: the form's 26 components under their form names, and the binding of each
// event to its handler.
//
// The window builds no back-end of its own: the speech object, the dialogs, the single-instance
// guard and the program folder (where the ini files lie) come from outside, so that tests can
// give it fakes and a temporary folder.
#pragma once

#include "toolkit/CommonDlg.h"
#include "toolkit/Components.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace speech {
class ETextToSpeech;
}
namespace toolkit {
class Dialogs;
}
namespace reading {
class WindowFader;
}

namespace app {

class SingleInstanceGuard;

struct MainWindowServices {
    speech::ETextToSpeech& speech;
    toolkit::Dialogs& dialogs;
    SingleInstanceGuard& singleInstanceGuard;
    QString programDirectory; // the folder that holds "De-rur.ini" and "encounter"
    // Waits while events keep flowing during a close request; empty: toolkit::Delay. Tests pass a
    // shorter wait.
    std::function<void(int milliseconds)> closeDelay = {};
};

enum class LoadResult {
    Shown,      // the start-up sequence ran and the window is on screen
    EndProgram, // the start-up sequence ended the program (another copy is running)
};

// The window's size in the form's design. On X11 the window manager draws the frame around the
// window, so this is the size of the window's client area.
inline constexpr int kDesignWidth = 548;
inline constexpr int kDesignHeight = 458;
inline const QString kMainWindowCaption = QStringLiteral("Lirvanev1.2");

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Runs the created event (the start-up sequence) and then shows the window, unless the
    // sequence ended the program. The window deletes itself once a close request went through.
    LoadResult Load();

    const MainWindowServices& services() const { return services_; }
    reading::WindowFader& fader() { return *fader_; }
    // "De-rur.ini" and "encounter/qmt.ini" in the program folder.
    QString SettingsFile() const;
    QString SavedTextFile() const;

    // The components, in the order of the form.
    toolkit::HiddenComponent* 系统音量1;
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

protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateComponents();
    void SetTabOrder();
    void BindEvents();
    void CentreOnScreen();
    void ReportFirstFrame();

    MainWindowServices services_;
    std::unique_ptr<reading::WindowFader> fader_;
    bool firstFrameReported_ = false;
};

} // namespace app
