// The real program on the test services: a private copy of the built program, started as a user
// starts it, its window found and driven through the X server, and the sound it sends to the
// null sink recorded from the sink's monitor.
#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace integration {

// Where the layout puts the controls the user clicks at the window's first size (window
// coordinates).
inline const QPoint k朗读(82, 432);
inline const QPoint k停止(242, 432);
inline const QPoint k速度(253, 399);

// Why the machine cannot run these tests, or "" when it can. Once the X server is found, this
// test keeps a connection to it open: an X server without clients resets itself, and refuses new
// connections while it does (the moment a program under test starts).
QString MissingWindowServices();
QString MissingSoundServices();

// The program copied into a temporary folder with its "encounter" folder beside it, so that the
// ini files it writes are this test's own. Its lock folder and settings are private as well, so a
// Lirvane the developer is running does not count as a running copy.
class ProgramCopy {
public:
    ProgramCopy();
    // Ends the copies still running.
    ~ProgramCopy();
    bool isValid() const { return valid_; }
    QString folder() const { return folder_.path(); }
    QString file(const QString& relative) const { return folder_.filePath(relative); }

    // A started copy of the program; its state is NotRunning when it could not start. Its error
    // output goes to the test's own unless `errors` says otherwise.
    QProcess* start(QProcess::ProcessChannelMode errors = QProcess::ForwardedErrorChannel);
    // A started copy and its visible main window (0 when it did not start or show a window).
    struct Started {
        QProcess* process;
        quint64 window;
    };
    Started startAndWaitForWindow();

private:
    QTemporaryDir folder_;
    bool valid_ = false;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// Runs a command and returns its standard output; "" when it failed or took over `timeout` ms.
QString Run(const QString& program, const QStringList& arguments, int timeout = 10000);

// The visible main window of process `pid`, or 0 when none appeared within `timeout` ms.
quint64 WaitForWindow(qint64 pid, int timeout = 15000);

QRect WindowGeometry(quint64 window);
QSize ScreenSize();
QImage Screenshot();

void Click(quint64 window, const QPoint& clientPoint);
void Focus(quint64 window);
void PressKey(const QString& key);
// Asks the window to close, as a window manager does for the close button or Alt+F4.
bool RequestClose(quint64 window);

// Records the null sink's monitor from the moment it is made.
class SinkRecorder {
public:
    static constexpr int kSampleRate = 22050;
    SinkRecorder();
    ~SinkRecorder();
    bool isRecording() const;
    // Keeps taking in the sound for `milliseconds`: use it in place of sleeping, so that the
    // recorder never falls behind.
    void Listen(int milliseconds);
    // Root mean square of the last `milliseconds` of sound, 0..32767.
    double RecentLevel(int milliseconds);

private:
    QProcess parec_;
    QByteArray samples_;
};

} // namespace integration
