// The window's fades on a compositing desktop: a private X server of its own with a window manager
// (openbox) and a compositor (xcompmgr), the opacity read from the window's
// _NET_WM_WINDOW_OPACITY property and seen in screenshots. Nothing moves the pointer or types:
// the fades must reach the screen by themselves.
#include "RealProgram.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

using namespace integration;

namespace {

constexpr quint32 kOpaque = 0xFFFFFFFFu;

// A window that is gone makes later requests about it fail; that is expected here.
int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

// One window of the private X server, watched through X events: every change of its opacity
// property, and its end.
class WindowWatch {
public:
    enum class Change { Opacity, Gone };

    explicit WindowWatch(quint64 window)
        : display_(XOpenDisplay(nullptr)), window_(static_cast<Window>(window)) {
        if (display_ == nullptr) {
            return;
        }
        XSetErrorHandler(IgnoreXErrors);
        opacityAtom_ = XInternAtom(display_, "_NET_WM_WINDOW_OPACITY", False);
        XSelectInput(display_, window_, PropertyChangeMask | StructureNotifyMask);
        XSync(display_, False);
    }
    ~WindowWatch() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool isValid() const { return display_ != nullptr; }

    // The opacity property now; nullopt while it is unset or the window is gone.
    std::optional<quint32> opacity() {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        const int status =
            XGetWindowProperty(display_, window_, opacityAtom_, 0, 1, False, XA_CARDINAL, &type,
                               &format, &count, &remaining, &data);
        std::optional<quint32> value;
        if (status == Success && format == 32 && count == 1) {
            // Xlib hands 32-bit items over as longs.
            value = static_cast<quint32>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data != nullptr) {
            XFree(data);
        }
        return value;
    }

    // Blocks until the opacity property changes or the window is destroyed. A fade that stalls
    // leaves the test waiting here until its time runs out.
    Change next() {
        for (;;) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
                return Change::Gone;
            }
            if (event.type == PropertyNotify && event.xproperty.atom == opacityAtom_) {
                return Change::Opacity;
            }
        }
    }

private:
    Display* display_;
    Window window_;
    Atom opacityAtom_ = None;
};

// Mean brightness 0..255 of `area` of `image`.
double MeanGray(const QImage& image, const QRect& area) {
    double sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            sum += qGray(image.pixel(x, y));
            ++count;
        }
    }
    return count > 0 ? sum / count : 0;
}

// One reading of the window during a fade.
struct Sample {
    quint32 opacity;
    double brightness; // of the window's area on screen; -1 when no screenshot was taken
};

} // namespace

class DesktopFadeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fadeInReachesFullOpacityWithoutInput();
    void closingFadesOutBeforeTheWindowGoes();

private:
    bool startDesktop(QString& failure);
    QProcess* startService(const QString& program, const QStringList& arguments);

    std::vector<std::unique_ptr<QProcess>> services_;
    std::unique_ptr<ProgramCopy> program_;
    quint64 window_ = 0;
    QRect area_; // the window's client area on the screen, inset
};

QProcess* DesktopFadeTest::startService(const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(program, arguments);
    process->waitForStarted(5000);
    services_.push_back(std::move(process));
    return services_.back().get();
}

// A private X server with a black screen, openbox and xcompmgr; DISPLAY names it from then on,
// for this test and for everything it starts.
bool DesktopFadeTest::startDesktop(QString& failure) {
    QProcess* xvfb =
        startService(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-br"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    for (int waited = 0; waited < 15000 && !number.endsWith('\n'); waited += 50) {
        xvfb->waitForReadyRead(50);
        number += xvfb->readAllStandardOutput();
    }
    if (number.trimmed().isEmpty()) {
        failure = QStringLiteral("Xvfb did not start");
        return false;
    }
    qputenv("DISPLAY", ":" + number.trimmed());

    startService(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    startService(QStringLiteral("xcompmgr"), {});
    // Both have taken over once they own their selections on the screen.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        failure = QStringLiteral("cannot connect to the private X server");
        return false;
    }
    const Atom windowManager = XInternAtom(display, "WM_S0", False);
    const Atom compositor = XInternAtom(display, "_NET_WM_CM_S0", False);
    bool ready = false;
    for (int waited = 0; waited < 15000 && !ready; waited += 50) {
        ready = XGetSelectionOwner(display, windowManager) != None &&
                XGetSelectionOwner(display, compositor) != None;
        if (!ready) {
            QTest::qWait(50);
        }
    }
    XCloseDisplay(display);
    if (!ready) {
        failure = QStringLiteral("openbox or xcompmgr did not take over the screen");
    }
    return ready;
}

void DesktopFadeTest::initTestCase() {
    for (const char* command : {"Xvfb", "openbox", "xcompmgr"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(command)).isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(command))));
        }
    }
    QString failure;
    QVERIFY2(startDesktop(failure), qPrintable(failure));
    if (const QString missing = MissingWindowServices(); !missing.isEmpty()) {
        QSKIP(qPrintable(missing));
    }
    program_ = std::make_unique<ProgramCopy>();
    QVERIFY(program_->isValid());
}

void DesktopFadeTest::cleanupTestCase() {
    program_.reset();
    for (auto it = services_.rbegin(); it != services_.rend(); ++it) {
        (*it)->terminate();
        if (!(*it)->waitForFinished(3000)) {
            (*it)->kill();
            (*it)->waitForFinished(3000);
        }
    }
}

// From the first frame the opacity rises step by step to opaque, and the screen shows the window
// going from dark (the black screen through it) to its full brightness.
void DesktopFadeTest::fadeInReachesFullOpacityWithoutInput() {
    QProcess* process = program_->start();
    QVERIFY(process->state() == QProcess::Running);
    window_ = WaitForWindow(process->processId());
    QVERIFY2(window_ != 0, "the program showed no window");
    const QRect geometry = WindowGeometry(window_);
    area_ = geometry.adjusted(20, 20, -20, -20);

    WindowWatch watch(window_);
    QVERIFY(watch.isValid());
    QList<Sample> samples;
    QElapsedTimer sinceShown;
    sinceShown.start();
    std::optional<quint32> opacity = watch.opacity();
    // One reading per change of the opacity, until it is opaque.
    for (int reading = 0;; ++reading) {
        QVERIFY2(opacity.has_value(), "the window has no opacity");
        // A screenshot every fourth reading: each takes a while.
        const double brightness = reading % 4 == 0 ? MeanGray(Screenshot(), area_) : -1.0;
        samples.append({*opacity, brightness});
        if (*opacity == kOpaque) {
            break;
        }
        QVERIFY2(watch.next() == WindowWatch::Change::Opacity, "the window went while fading in");
        opacity = watch.opacity();
    }
    const qint64 opaqueAfter = sinceShown.elapsed();
    qInfo("opaque %lld ms after the window was found, %lld readings", opaqueAfter,
          static_cast<long long>(samples.size()));

    // Step by step: the opacity never falls, and readings between the ends were seen.
    int between = 0;
    for (qsizetype i = 1; i < samples.size(); ++i) {
        QVERIFY(samples[i].opacity >= samples[i - 1].opacity);
        between += samples[i].opacity > kOpaque / 10 && samples[i].opacity < kOpaque / 10 * 9;
    }
    QVERIFY2(between > 0, "no opacity between the ends was seen");

    // What the screen shows: the window at full brightness now, dimmer while it faded in.
    QTest::qWait(300); // the compositor's last frame
    const double full = MeanGray(Screenshot(), area_);
    QVERIFY2(full > 60, qPrintable(QStringLiteral("the window is dark: %1").arg(full)));
    double dimmest = full;
    for (const Sample& sample : samples) {
        if (sample.brightness >= 0) {
            dimmest = std::min(dimmest, sample.brightness);
        }
    }
    QVERIFY2(dimmest < full * 0.9,
             qPrintable(
                 QStringLiteral("never dimmer while fading in: %1 of %2").arg(dimmest).arg(full)));
}

// A close request (as from the title bar's button) fades the window out: the opacity falls step
// by step while the window is still there, and then the window goes.
void DesktopFadeTest::closingFadesOutBeforeTheWindowGoes() {
    QVERIFY(window_ != 0);
    WindowWatch watch(window_);
    QVERIFY(watch.isValid());
    QCOMPARE(watch.opacity(), std::optional<quint32>(kOpaque));

    QVERIFY(RequestClose(window_));

    QList<quint32> levels;
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    // One reading per change of the opacity, until the window is destroyed.
    while (watch.next() == WindowWatch::Change::Opacity) {
        if (const std::optional<quint32> opacity = watch.opacity()) {
            levels.append(*opacity);
        }
    }
    qInfo("gone %lld ms after the close request, %lld readings", sinceRequest.elapsed(),
          static_cast<long long>(levels.size()));
    QVERIFY(!levels.isEmpty());
    int between = 0;
    for (qsizetype i = 1; i < levels.size(); ++i) {
        QVERIFY(levels[i] <= levels[i - 1]);
        between += levels[i] > kOpaque / 10 && levels[i] < kOpaque / 10 * 9;
    }
    QVERIFY2(between > 0, "no opacity between the ends was seen while closing");
    QVERIFY2(levels.last() < kOpaque / 10,
             qPrintable(QStringLiteral("the window went at opacity %1").arg(levels.last())));
}

QTEST_GUILESS_MAIN(DesktopFadeTest)
#include "DesktopFadeTest.moc"
