// The real program's window on a real X server: where it appears, what it draws, Chinese drawn
// with a Chinese font, and one running copy per user.
#include "RealProgram.h"
#include "support/ImageChecks.h"

#include "app/Fonts.h"

#include <QRegularExpression>
#include <QTest>

using namespace integration;

using support::CountColour;

namespace {

constexpr QSize kDesignSize(548, 458);

// Ink of `area`: the pixels clearly darker than the area's lightest colour.
QImage InkMask(const QImage& image, const QRect& area) {
    QImage mask(area.size(), QImage::Format_Grayscale8);
    int lightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            lightest = std::max(lightest, qGray(image.pixel(x, y)));
        }
    }
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const int gray = qGray(image.pixel(area.left() + x, area.top() + y));
            mask.setPixel(x, y, lightest - gray > 45 ? 255u : 0u);
        }
    }
    return mask;
}

int CountInk(const QImage& mask, const QRect& part) {
    int count = 0;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            count += qGray(mask.pixel(x, y)) != 0 ? 1 : 0;
        }
    }
    return count;
}

int CountDifferences(const QImage& a, const QImage& b, const QRect& part) {
    int count = 0;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            count += (qGray(a.pixel(x, y)) != 0) != (qGray(b.pixel(x, y)) != 0) ? 1 : 0;
        }
    }
    return count;
}

// The runs of inked columns of `mask`, each as a full-height rectangle; gaps of up to two
// columns inside a character are bridged.
QList<QRect> InkRuns(const QImage& mask) {
    QList<QRect> runs;
    int start = -1;
    int lastInked = -10;
    for (int x = 0; x < mask.width(); ++x) {
        if (CountInk(mask, QRect(x, 0, 1, mask.height())) == 0) {
            continue;
        }
        if (x - lastInked > 3) {
            if (start >= 0) {
                runs << QRect(start, 0, lastInked - start + 1, mask.height());
            }
            start = x;
        }
        lastInked = x;
    }
    if (start >= 0) {
        runs << QRect(start, 0, lastInked - start + 1, mask.height());
    }
    return runs;
}

// The smallest rectangle inside `area` that holds all of its ink.
QRect InkBounds(const QImage& mask, const QRect& area) {
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(mask.pixel(x, y)) != 0) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

} // namespace

class ProgramWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowAtDesignSizeCentred();
    void componentsDrawnWhereTheLayoutPutsThem();
    void chineseDrawnInAChineseFont();
    void secondCopyEndsAtOnce();
    void copyAfterKilledCopyStartsNormally();

private:
    // The window's picture once the fade-in is over.
    QImage WindowShot(quint64 window);
};

void ProgramWindowTest::initTestCase() {
    const QString missing = MissingWindowServices();
    if (!missing.isEmpty()) {
        QSKIP(qPrintable(missing));
    }
}

QImage ProgramWindowTest::WindowShot(quint64 window) {
    // The fade-in lasts about 1.3 s where a compositor shows it.
    QTest::qWait(1600);
    return Screenshot().copy(WindowGeometry(window));
}

void ProgramWindowTest::windowAtDesignSizeCentred() {
    ProgramCopy copy;
    QVERIFY(copy.isValid());
    const auto [process, window] = copy.startAndWaitForWindow();
    QVERIFY(window != 0);

    const QRect geometry = WindowGeometry(window);
    const QSize screen = ScreenSize();
    QCOMPARE(geometry.size(), kDesignSize);
    QCOMPARE(geometry.topLeft(), QPoint((screen.width() - kDesignSize.width()) / 2,
                                        (screen.height() - kDesignSize.height()) / 2));
}

void ProgramWindowTest::componentsDrawnWhereTheLayoutPutsThem() {
    ProgramCopy copy;
    QVERIFY(copy.isValid());
    const auto [process, window] = copy.startAndWaitForWindow();
    QVERIFY(window != 0);
    const QImage shot = WindowShot(window);
    QCOMPARE(shot.size(), kDesignSize);

    // Laid out for the design size, the panel closed. The red status line, the grey voice
    // caption.
    QVERIFY(CountColour(shot, {147, 5, 253, 24}, QColor(255, 0, 0), 60) > 30);
    QVERIFY(CountColour(shot, {165, 358, 94, 16}, QColor(0x5A, 0x5A, 0x5A), 30) > 10);
    // The text box: white, with the welcome text in dark ink at its top left.
    QVERIFY(CountColour(shot, {5, 36, 200, 300}, Qt::white, 0) > 200 * 300 / 2);
    QVERIFY(CountInk(InkMask(shot, {5, 36, 200, 30}), {0, 0, 200, 30}) > 50);
    // Buttons with their captions.
    for (const QRect& button :
         {QRect(11, 418, 145, 29), QRect(170, 418, 145, 29), QRect(11, 351, 142, 29),
          QRect(443, 418, 92, 29), QRect(473, 2, 66, 30), QRect(443, 388, 92, 20)}) {
        const QImage mask = InkMask(shot, button.adjusted(4, 4, -4, -4));
        QVERIFY2(
            CountInk(mask, mask.rect()) > 20,
            qPrintable(
                QStringLiteral("caption of the button at %1,%2").arg(button.x()).arg(button.y())));
    }
}

// A character without a glyph is drawn as a box, so a caption in a font without Chinese shows
// the same box for every character. Drawn in a Chinese font, the first and the last character of
// "开 始 朗 读" differ.
void ProgramWindowTest::chineseDrawnInAChineseFont() {
    const QStringList chineseFamilies =
        Run(QStringLiteral("fc-list"), {QStringLiteral(":lang=zh"), QStringLiteral("family")})
            .split(QRegularExpression(QStringLiteral("[,\\n]")), Qt::SkipEmptyParts);
    if (chineseFamilies.isEmpty()) {
        QSKIP("no Chinese font installed (fonts-wqy-microhei)");
    }
    for (const QStringList& wanted : {app::SongTiFamilies(), app::YaHeiFamilies()}) {
        const bool covered = std::any_of(wanted.begin(), wanted.end(), [&](const QString& family) {
            return chineseFamilies.contains(family);
        });
        QVERIFY2(covered, qPrintable(wanted.join(QStringLiteral(", "))));
    }

    ProgramCopy copy;
    QVERIFY(copy.isValid());
    const auto [process, window] = copy.startAndWaitForWindow();
    QVERIFY(window != 0);
    const QImage shot = WindowShot(window);

    const QImage caption = InkMask(shot, QRect(11, 418, 145, 29).adjusted(4, 5, -4, -5));
    const QList<QRect> characters = InkRuns(caption);
    QVERIFY2(characters.size() >= 4, qPrintable(QString::number(characters.size())));
    const QImage first = caption.copy(InkBounds(caption, characters.first()));
    const QImage last = caption.copy(InkBounds(caption, characters.last()));
    QVERIFY(!first.isNull() && !last.isNull());
    const bool differ = first.size() != last.size() ||
                        CountDifferences(first, last, first.rect()) > first.width() * 2;
    QVERIFY(differ);
}

void ProgramWindowTest::secondCopyEndsAtOnce() {
    ProgramCopy copy;
    QVERIFY(copy.isValid());
    const auto [first, firstWindow] = copy.startAndWaitForWindow();
    QVERIFY(firstWindow != 0);

    // It ends by itself, asking nothing of the user.
    QProcess* second = copy.start();
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);

    // The first copy runs on undisturbed, with its one window.
    QTest::qWait(300);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(WaitForWindow(first->processId(), 1000), firstWindow);
    QCOMPARE(WindowGeometry(firstWindow).size(), kDesignSize);
}

// The marker of a running copy goes with its process, however that ends.
void ProgramWindowTest::copyAfterKilledCopyStartsNormally() {
    ProgramCopy copy;
    QVERIFY(copy.isValid());
    const auto [first, firstWindow] = copy.startAndWaitForWindow();
    QVERIFY(firstWindow != 0);
    first->kill();
    QVERIFY(first->waitForFinished(5000));
    QCOMPARE(first->exitStatus(), QProcess::CrashExit);

    const auto [next, nextWindow] = copy.startAndWaitForWindow();
    QVERIFY(nextWindow != 0);
    QTest::qWait(500);
    QCOMPARE(next->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(ProgramWindowTest)
#include "ProgramWindowTest.moc"
