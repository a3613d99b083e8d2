// The main window: its services, the binding of each event to its handler, loading, closing.
#include "app/MainWindow.h"

#include "app/Fonts.h"
#include "app/ProgramIcon.h"
#include "app/StartupSequence.h"

#include "files/DiscTray.h"
#include "files/HomePage.h"
#include "files/SavedText.h"
#include "files/SoundExport.h"
#include "files/TextFiles.h"
#include "files/WindowLayout.h"
#include "lirvane/Version.h"
#include "reading/Fades.h"
#include "reading/ReadingControl.h"
#include "reading/ReadingEnd.h"
#include "reading/Speed.h"
#include "reading/Status.h"
#include "toolkit/DiscDrive.h"
#include "toolkit/UrlOpener.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <cstdio>

namespace app {

namespace {

// The version macro joins the literal at compile time, so the caption is "Lirvanev" with the
// version right after it and no blank between.
const QString kMainWindowCaption = QStringLiteral("Lirvanev" LIRVANE_VERSION);

} // namespace

MainWindow::MainWindow(MainWindowServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    // A missing service is replaced by a default the window owns; services_ then points at it, so
    // later code never checks these two for null.
    if (services_.urlOpener == nullptr) {
        ownUrlOpener_ = std::make_unique<toolkit::DesktopUrlOpener>();
        services_.urlOpener = ownUrlOpener_.get();
    }
    if (services_.discDrive == nullptr) {
        ownDiscDrive_ = std::make_unique<toolkit::LinuxDiscDrive>();
        services_.discDrive = ownDiscDrive_.get();
    }
    setWindowTitle(kMainWindowCaption);
    setWindowIcon(ProgramIcon());
    setAccessibleName(kMainWindowCaption);
    // The form's default font: 12-pixel Song, as the program's dialogs have always used.
    setFont(FormFont(SongTiFamilies(), 12));
    setMouseTracking(true);
    // After an accepted close Qt deletes the window, so no caller may use the pointer once a close
    // went through.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kDesignWidth, kDesignHeight);
    // The components must exist before the fader takes the two timers and before the tab order and
    // the bindings dereference the component pointers.
    CreateComponents();
    fader_ = std::make_unique<reading::WindowFader>(
        *this, *时钟1, *时钟2, services_.closeDelayMilliseconds, services_.windowFades);
    SetTabOrder();
    BindEvents();
    CentreOnScreen();
}

MainWindow::~MainWindow() = default;

QString MainWindow::SettingsFile() const {
    return reading::SettingsFile(services_.settingsDirectory);
}

QString MainWindow::SavedTextFile() const {
    return files::SavedTextFile(services_.settingsDirectory);
}

LoadResult MainWindow::Load() {
    // The start-up sequence gets the controls and the outside services; when it ends the program,
    // show() is never reached.
    const StartupControls controls{*this, *助手, *文本, *速度, *系统音量1, *fader_};
    const StartupServices services{services_.singleInstanceGuard, services_.speech, SettingsFile(),
                                   services_.dialogs};
    if (RunStartupSequence(controls, services) == StartupResult::EndProgram) {
        return LoadResult::EndProgram;
    }
    show();
    return LoadResult::Shown;
}

void MainWindow::BindEvents() {
    const reading::ReadingControls readingControls{*文本, *助手, *朗读, *停止, *标签1};
    const reading::StatusControls statusControls{*标签1, *朗读, *停止, *文本, *速度};
    // The lambdas below capture this reference to the outside speech object, so that object must
    // outlive the window and its connections.
    speech::ETextToSpeech& speech = services_.speech;

    connect(文本, &toolkit::EditBox::contentChanged, this,
            [statusControls] { reading::RefreshStatus(statusControls); });
    // Parented to the window, so Qt deletes the watcher with it; the reading handler reads
    // readingEnd_ only at click time.
    readingEnd_ = new reading::ReadingEndWatcher(readingControls, services_.dialogs, this);
    connect(朗读, &QPushButton::clicked, this, [this, readingControls, &speech] {
        reading::StartReading(readingControls, speech, services_.dialogs, SavedTextFile(),
                              readingEnd_);
    });
    connect(停止, &QPushButton::clicked, this,
            [readingControls, &speech] { reading::StopReading(readingControls, speech); });
    // The settings path is rebuilt from the settings folder on every position change.
    connect(速度, &toolkit::SliderBar::positionChanged, this,
            [this, &speech] { reading::SpeedChanged(*速度, *标签1, speech, SettingsFile()); });
    connect(时钟1, &toolkit::Timer::tick, this, [this] { fader_->FadeInTick(); });
    connect(时钟2, &toolkit::Timer::tick, this, [this] { fader_->FadeOutTick(); });
    connect(按钮6, &QPushButton::clicked, this,
            [this] { files::ClearText(*文本, SavedTextFile()); });
    connect(按钮7, &QPushButton::clicked, this,
            [this] { files::RestoreText(*文本, SavedTextFile()); });
    connect(按钮2, &QPushButton::clicked, this, [this] { files::TogglePanel(*按钮2, *this); });
    // Both the home-page button and the about button open the same page.
    for (toolkit::Button* homePageButton : {按钮8, 按钮4}) {
        connect(homePageButton, &QPushButton::clicked, this,
                [this] { files::OpenHomePage(*services_.urlOpener); });
    }
    connect(按钮3, &QPushButton::clicked, this,
            [this] { files::OpenDiscTray(*services_.discDrive); });
    connect(按钮5, &QPushButton::clicked, this,
            [this] { files::CloseDiscTray(*services_.discDrive); });
    connect(按钮1, &QPushButton::clicked, this,
            [this] { files::ImportText(*文本, *导入文本, services_.dialogs); });
    connect(按钮9, &QPushButton::clicked, this,
            [this] { files::ExportText(*文本, *导出文本, services_.dialogs); });
    connect(导出, &QPushButton::clicked, this,
            [this, &speech] { files::ExportSound(*文本, *声音, services_.dialogs, speech, this); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The fader decides: a false result keeps the window open and alive; only an accepted close
    // leads to its deletion.
    if (fader_->CloseWithFade(services_.speech)) {
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    // Buttons, the slider, the combo box and the edit box keep their own mouse moves, so this runs
    // for moves over the window itself and over the labels and frames that pass the mouse through.
    reading::RefreshStatusFromSpeed({*标签1, *朗读, *停止, *文本, *速度});
    QWidget::mouseMoveEvent(event);
}

// Every size change, the first one included (sent before the window is first shown).
void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The whole layout is recomputed from the new size on every resize.
    files::LayoutMainWindow({*this,    *文本,  *标签1, *助手,  *标签2, *按钮1, *按钮2,
                             *分组框1, *按钮3, *按钮5, *按钮7, *按钮6, *按钮9, *按钮8,
                             *朗读,    *停止,  *按钮4, *导出,  *标签3, *速度,  *分组框2});
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The flag keeps the report to the first paint only; later paints skip it.
    if (!firstFrameReported_) {
        firstFrameReported_ = true;
        ReportFirstFrame();
    }
}

// For the start-up benchmark: the wall-clock time of the first frame, when asked for.
void MainWindow::ReportFirstFrame() {
    // Only the exact value 1 turns the report on; an unset or non-numeric variable reads as 0.
    if (qEnvironmentVariableIntValue("LIRVANE_BENCH_FIRST_FRAME") != 1) {
        return;
    }
    // The timestamp is milliseconds since the epoch; flushing makes it reach a reader at once even
    // when stdout is a pipe and fully buffered.
    std::printf("lirvane: first frame at %lld ms\n",
                static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stdout);
}

void MainWindow::CentreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the window keeps its current position.
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    // Centres by the design size: on a 1920×1080 screen at (0,0) this gives x = (1920−548)/2 =
    // 686, y = (1080−458)/2 = 311; a smaller screen gives negative offsets.
    move(area.x() + (area.width() - kDesignWidth) / 2,
         area.y() + (area.height() - kDesignHeight) / 2);
}

} // namespace app
