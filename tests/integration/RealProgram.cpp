/*
 * Helpers that run the built program against real X and sound servers. The service checks report
 * why a machine cannot run these tests. ProgramCopy copies the binary into a temporary folder and
 * starts copies whose runtime, home and config folders point inside it. The remaining functions
 * find, drive and close the program's window by calling xdotool and Xlib. SinkRecorder keeps parec
 * running and gathers its mono 16-bit samples, so callers can measure the level of the most recent
 * stretch.
 */
#include "RealProgram.h"

#include "lirvane/Version.h"

#include "support/TestSink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <X11/Xlib.h>

#include <cmath>

namespace integration {

namespace {

QString ProgramPath() {
    return qEnvironmentVariable("LIRVANE_BINARY_DIR") + QStringLiteral("/app/lirvane");
}

bool HasCommand(const QString& name) {
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Opened once and kept until the test ends.
bool HoldDisplayConnection() {
    // The static is initialised on the first call only and never closed, so the connection lasts
    // until the test process exits; if that first attempt fails, every later call reports failure
    // without trying again.
    static Display* const display = XOpenDisplay(nullptr);
    return display != nullptr;
}

} // namespace

// Checks run in order and the first missing service is returned, so the display connection is
// opened only once everything else is present.
QString MissingWindowServices() {
    if (qEnvironmentVariable("DISPLAY").isEmpty()) {
        return QStringLiteral("no X server (run under scripts/with-test-services.sh)");
    }
    for (const char* command : {"xdotool", "import"}) {
        if (!HasCommand(QString::fromLatin1(command))) {
            return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(command));
        }
    }
    if (!QFile::exists(ProgramPath())) {
        return QStringLiteral("the program is not built: ") + ProgramPath();
    }
    if (!HoldDisplayConnection()) {
        return QStringLiteral("cannot connect to the X server");
    }
    return QString();
}

QString MissingSoundServices() {
    if (qEnvironmentVariable("PULSE_SERVER").isEmpty()) {
        return QStringLiteral("no sound server (run under scripts/with-test-services.sh)");
    }
    if (!HasCommand(QStringLiteral("parec"))) {
        return QStringLiteral("parec is not installed");
    }
    return QString();
}

ProgramCopy::ProgramCopy() {
    const QDir folder(folder_.path());
    // The && chain stops at the first failed step and leaves valid_ false. The run folder gets
    // owner-only permissions because it becomes the program's XDG_RUNTIME_DIR.
    valid_ = folder_.isValid() && QFile::copy(ProgramPath(), folder.filePath("lirvane")) &&
             folder.mkpath(QStringLiteral("encounter")) && folder.mkpath(QStringLiteral("run")) &&
             folder.mkpath(QStringLiteral("home/.config")) &&
             QFile::setPermissions(folder.filePath("run"),
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

ProgramCopy::~ProgramCopy() {
    // The destructor body runs before members are destroyed, so copies still running are killed
    // here, each reaped for up to 5 s, before the temporary folder is removed.
    for (const auto& process : processes_) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

QProcess* ProgramCopy::start(QProcess::ProcessChannelMode errors) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), file(QStringLiteral("run")));
    environment.insert(QStringLiteral("HOME"), file(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), file(QStringLiteral("home/.config")));
    // Removing this keeps the test's own platform setting from being inherited by the program.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(folder());
    process->setProcessChannelMode(errors);
    process->start(file(QStringLiteral("lirvane")), {});
    // A failed start is not reported here; callers check the state of the returned process, which
    // stays owned by processes_ until this object is destroyed.
    process->waitForStarted(5000);
    processes_.push_back(std::move(process));
    return processes_.back().get();
}

ProgramCopy::Started ProgramCopy::startAndWaitForWindow() {
    QProcess* process = start();
    // Without this check, a copy that never started would cost the full WaitForWindow timeout.
    if (process->state() != QProcess::Running) {
        return {process, 0};
    }
    return {process, WaitForWindow(process->processId())};
}

QString Run(const QString& program, const QStringList& arguments, int timeout) {
    QProcess process;
    process.start(program, arguments);
    // On timeout the process is killed and reaped before returning "". When it finishes in time,
    // its output is returned whatever its exit code.
    if (!process.waitForFinished(timeout)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

quint64 WaitForWindow(qint64 pid, int timeout) {
    // Only the 100 ms sleeps are counted, so time spent inside xdotool makes the real wait longer;
    // the default of 15000 allows up to 150 rounds.
    for (int waited = 0; waited < timeout; waited += 100) {
        const QString found =
            Run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                 QStringLiteral("^Lirvanev%1$")
                     .arg(QRegularExpression::escape(QStringLiteral(LIRVANE_VERSION)))});
        // Both conditions must hold (xdotool's default is either). It also lists windows without
        // a name (a tray icon's): take the one whose name is the caption.
        for (const QString& line : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString name =
                Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), line});
            // Trimming removes the newline xdotool prints after the name.
            if (name.trimmed() == QStringLiteral("Lirvanev" LIRVANE_VERSION)) {
                return line.toULongLong();
            }
        }
        QThread::msleep(100);
    }
    return 0;
}

QRect WindowGeometry(quint64 window) {
    // X=.. Y=.. WIDTH=.. HEIGHT=.. lines.
    const QString shell =
        Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                        QStringLiteral("--shell"), QString::number(window)});
    QRect geometry;
    for (const QString& line : shell.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Everything after the first '=' is parsed, so "WIDTH=640" gives 640. Because moveLeft
        // keeps the width and setWidth keeps the left edge, the lines may come in any order; lines
        // that are missing leave those parts at zero.
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (line.startsWith(QStringLiteral("X="))) {
            geometry.moveLeft(value);
        } else if (line.startsWith(QStringLiteral("Y="))) {
            geometry.moveTop(value);
        } else if (line.startsWith(QStringLiteral("WIDTH="))) {
            geometry.setWidth(value);
        } else if (line.startsWith(QStringLiteral("HEIGHT="))) {
            geometry.setHeight(value);
        }
    }
    return geometry;
}

QSize ScreenSize() {
    // Output like "1920 1080\n" splits into two parts, and the newline is trimmed from the second.
    // Empty output gives a single part, and so an invalid QSize.
    const QStringList size = Run(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")})
                                 .split(QLatin1Char(' '));
    return size.size() == 2 ? QSize(size[0].toInt(), size[1].trimmed().toInt()) : QSize();
}

QImage Screenshot() {
    QProcess import;
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    // The root window is captured as PNG on stdout; after 15 s without finishing, the capture is
    // abandoned and a null image is returned.
    if (!import.waitForFinished(15000)) {
        import.kill();
        return QImage();
    }
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

void Click(quint64 window, const QPoint& clientPoint) {
    // The coordinates are relative to the window, so the k朗读 style points apply wherever the
    // window is placed.
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
         QString::number(clientPoint.x()), QString::number(clientPoint.y()),
         QStringLiteral("click"), QStringLiteral("1")});
}

void Focus(quint64 window) {
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
}

void PressKey(const QString& key) {
    Run(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}

bool RequestClose(quint64 window) {
    // A separate short-lived connection is used here and closed after the flush; the one held by
    // HoldDisplayConnection is not touched.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // Sends a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW in its first 32-bit field, the
    // form a window manager uses.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent =
        XSendEvent(display, static_cast<Window>(window), False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    // A nonzero status only means the event was sent; it does not show that the window closed.
    return sent != 0;
}

SinkRecorder::SinkRecorder() {
    // Mono s16le at kSampleRate with a 20 ms latency, so data arrives in small chunks that
    // RecentLevel can read two bytes per sample.
    parec_.start(QStringLiteral("parec"),
                 {QStringLiteral("-d"), testing::TestSinkMonitor(),
                  QStringLiteral("--rate=%1").arg(kSampleRate), QStringLiteral("--channels=1"),
                  QStringLiteral("--format=s16le"), QStringLiteral("--latency-msec=20")});
    parec_.waitForStarted(5000);
}

SinkRecorder::~SinkRecorder() {
    parec_.kill();
    parec_.waitForFinished();
}

bool SinkRecorder::isRecording() const {
    return parec_.state() == QProcess::Running;
}

void SinkRecorder::Listen(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    do {
        // The do-while body always runs once, so Listen(0) still drains whatever output is
        // buffered.
        parec_.waitForReadyRead(20);
        samples_ += parec_.readAllStandardOutput();
    } while (timer.elapsed() < milliseconds);
}

double SinkRecorder::RecentLevel(int milliseconds) {
    Listen(0);
    // For example, 100 ms gives 22050 × 100 / 1000 = 2205 samples; widening to qsizetype first
    // keeps the product from overflowing int.
    const qsizetype wanted = qsizetype{kSampleRate} * milliseconds / 1000;
    const qsizetype available = samples_.size() / 2;
    const qsizetype count = std::min(wanted, available);
    if (count == 0) {
        return 0;
    }
    const auto* data = reinterpret_cast<const qint16*>(samples_.constData());
    double sum = 0;
    // Only the last count samples are used: with 4000 available and 2205 wanted, indices 1795 to
    // 3999 are summed.
    for (qsizetype i = available - count; i < available; ++i) {
        sum += double(data[i]) * data[i];
    }
    return std::sqrt(sum / double(count));
}

} // namespace integration
