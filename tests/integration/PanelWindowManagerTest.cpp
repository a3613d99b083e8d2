// The panel of extra functions on a desktop with a window manager that draws a frame and reports
// its extents (openbox, on an X server of this test's own): opening the panel widens the window
// by 85 pixels and shows the six buttons in a column at the right edge, beside the narrowed text
// box, with nothing overlapping; closing gives the width back. The status line stays centred.
#include "RealProgram.h"
#include "support/ImageChecks.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace integration;

namespace {

// A cardinal list property of an X window; empty when the window does not have it.
QList<long> CardinalProperty(Display* display, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QList<long> values;
    const Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, property, 0, 16, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        const auto* longs = reinterpret_cast<const long*>(data);
        values = QList<long>(longs, longs + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return values;
}

// An X server and openbox of this test's own, so that the other tests' windows keep theirs
// without a frame.
class PrivateDesktop {
public:
    ~PrivateDesktop() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
        for (QProcess* process : {&windowManager_, &server_}) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    // "" once the server and the window manager run, otherwise why not.
    QString Start() {
        if (!home_.isValid()) {
            return QStringLiteral("no temporary folder");
        }
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x800x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QString number;
        while (server_.waitForReadyRead(15000)) {
            number += QString::fromLatin1(server_.readAllStandardOutput());
            if (number.contains(QLatin1Char('\n'))) {
                break;
            }
        }
        if (number.trimmed().isEmpty()) {
            return QStringLiteral("Xvfb did not start");
        }
        const QString name = QLatin1Char(':') + number.trimmed();
        qputenv("DISPLAY", name.toLatin1());
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            return QStringLiteral("cannot connect to Xvfb on ") + name;
        }

        // Its own home: no user configuration, and no autostart of other programs.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home_.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home_.filePath(QStringLiteral(".config")));
        windowManager_.setProcessEnvironment(environment);
        windowManager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        for (int waited = 0; waited < 15000; waited += 100) {
            if (!CardinalProperty(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK")
                     .isEmpty()) {
                return QString();
            }
            QThread::msleep(100);
        }
        return QStringLiteral("openbox did not take over the screen");
    }

    // The frame's extents left, right, top, bottom as the window manager reports them; waits
    // until it has.
    QList<long> FrameExtents(quint64 window) {
        for (int waited = 0; waited < 15000; waited += 100) {
            const QList<long> extents =
                CardinalProperty(display_, static_cast<Window>(window), "_NET_FRAME_EXTENTS");
            if (extents.size() == 4) {
                return extents;
            }
            QThread::msleep(100);
        }
        return {};
    }

    // The client area on the screen, read from the X server itself: inside a frame the window's
    // own position is relative to the frame.
    QRect ClientGeometry(quint64 window) {
        XWindowAttributes attributes{};
        int x = 0;
        int y = 0;
        Window child = 0;
        if (XGetWindowAttributes(display_, static_cast<Window>(window), &attributes) == 0 ||
            !XTranslateCoordinates(display_, static_cast<Window>(window),
                                   DefaultRootWindow(display_), 0, 0, &x, &y, &child)) {
            return QRect();
        }
        return QRect(x, y, attributes.width, attributes.height);
    }

private:
    QTemporaryDir home_;
    QProcess server_;
    QProcess windowManager_;
    Display* display_ = nullptr;
};

bool IsDark(QRgb pixel) {
    return qGray(pixel) < 110;
}

int CountDark(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += IsDark(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// Pixels of `area` farther than `tolerance` in some channel from the area's first pixel.
int CountUneven(const QImage& image, const QRect& area, int tolerance) {
    const QColor first = image.pixelColor(area.topLeft());
    return area.width() * area.height() - support::CountColour(image, area, first, tolerance);
}

// The horizontal middle of the red status caption, in client coordinates.
double StatusCaptionMiddle(const QImage& client) {
    int left = client.width();
    int right = -1;
    for (int y = 5; y < 29; ++y) {
        for (int x = 0; x < client.width(); ++x) {
            const QColor pixel = client.pixelColor(x, y);
            if (pixel.red() > 180 && pixel.green() < 90 && pixel.blue() < 90) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return (left + right) / 2.0;
}

} // namespace

class PanelWindowManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void panelOpensAndClosesBesideTheTextBox();

private:
    // Waits until the window's client width is no longer `width`; the new client geometry.
    QRect WaitForWidthChange(quint64 window, int width);

    PrivateDesktop desktop_;
};

QRect PanelWindowManagerTest::WaitForWidthChange(quint64 window, int width) {
    for (int waited = 0; waited < 10000 && desktop_.ClientGeometry(window).width() == width;
         waited += 100) {
        QThread::msleep(100);
    }
    // Then the window repaints at its new size.
    QTest::qWait(800);
    return desktop_.ClientGeometry(window);
}

void PanelWindowManagerTest::initTestCase() {
    for (const char* command : {"Xvfb", "openbox"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(command)).isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(command))));
        }
    }
    const QString failed = desktop_.Start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString missing = MissingWindowServices();
    if (!missing.isEmpty()) {
        QSKIP(qPrintable(missing));
    }
}

void PanelWindowManagerTest::panelOpensAndClosesBesideTheTextBox() {
    ProgramCopy copy;
    QVERIFY(copy.isValid());
    const auto [process, window] = copy.startAndWaitForWindow();
    QVERIFY(window != 0);
    const QList<long> extents = desktop_.FrameExtents(window);
    QVERIFY2(extents.size() == 4, "the window manager reports no frame");
    const int frameLeft = int(extents[0]);
    const int frameWidth = int(extents[0] + extents[1]);
    QVERIFY2(frameWidth + extents[2] + extents[3] > 0, "the window manager draws no frame");
    // The fade-in, where a compositor shows it.
    QTest::qWait(1600);

    const QRect closed = desktop_.ClientGeometry(window);
    QCOMPARE(closed.size(), QSize(548, 458));
    const QImage closedShot = Screenshot().copy(closed);
    // Centred in the outer width: the frame's left edge lies left of the client area.
    QVERIFY(std::abs(StatusCaptionMiddle(closedShot) -
                     ((closed.width() + frameWidth) / 2.0 - frameLeft)) <= 3);

    // 按钮2 at the top right corner.
    Click(window, {closed.width() - 75 + 33, 17});
    const QRect open = WaitForWidthChange(window, closed.width());
    QCOMPARE(open.size(), closed.size() + QSize(85, 0));
    QCOMPARE(desktop_.FrameExtents(window), extents);
    const int W = open.width();
    const int H = open.height();
    const QImage shot = Screenshot().copy(open);
    QCOMPARE(shot.size(), open.size());

    // Six buttons, one under the other at the right edge, each with its own caption.
    QList<QImage> captions;
    for (int i = 0; i < 6; ++i) {
        const QRect button(W - 76, H - 363 + 40 * i, 66, 25);
        const QRect inside = button.adjusted(6, 5, -6, -5);
        QVERIFY2(CountDark(shot, inside) > 20, qPrintable(QStringLiteral("button %1").arg(i)));
        captions << shot.copy(inside);
        // The gap below each button holds nothing: no other control reaches into the column.
        const QRect gap(W - 74, button.bottom() + 3, 62, 10);
        QVERIFY2(CountUneven(shot, gap, 6) == 0, qPrintable(QStringLiteral("gap %1").arg(i)));
    }
    for (int i = 0; i < 6; ++i) {
        for (int j = i + 1; j < 6; ++j) {
            QVERIFY2(captions[i] != captions[j],
                     qPrintable(QStringLiteral("%1, %2").arg(i).arg(j)));
        }
    }
    // The frame's blue caption above them.
    QVERIFY(support::CountColour(shot, {W - 83, H - 382, 80, 16}, QColor(0, 136, 255), 60) > 10);
    // The text box ends left of the panel: a bare strip between them, white inside the box.
    QVERIFY(CountUneven(shot, {W - 87, 40, 3, H - 165}, 6) == 0);
    QVERIFY(support::CountColour(shot, {W - 86, 40, 3, H - 165}, Qt::white, 0) == 0);
    QVERIFY(support::CountColour(shot, {10, 200, W - 120, 60}, Qt::white, 0) >
            (W - 120) * 60 * 9 / 10);
    QVERIFY(std::abs(StatusCaptionMiddle(shot) - ((W + frameWidth) / 2.0 - frameLeft)) <= 3);

    // Closing gives the 85 pixels back and hides the panel.
    Click(window, {W - 75 + 33, 17});
    const QRect closedAgain = WaitForWidthChange(window, W);
    QCOMPARE(closedAgain.size(), closed.size());
    const QImage closedAgainShot = Screenshot().copy(closedAgain);
    // The text box spreads over the panel's place again.
    const int right = closedAgain.width();
    QVERIFY(support::CountColour(closedAgainShot, {right - 150, 200, 120, 60}, Qt::white, 0) >
            120 * 60 * 9 / 10);
    QCOMPARE(process->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(PanelWindowManagerTest)
#include "PanelWindowManagerTest.moc"
