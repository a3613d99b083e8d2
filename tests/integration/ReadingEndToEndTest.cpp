// Lirvane end to end: real clicks on the real window, real espeak-ng speech on the PulseAudio null
// sink, the ini files beside the program, and the close request.
#include "RealProgram.h"

#include "app/StartupSequence.h"
#include "files/SavedText.h"
#include "reading/Speed.h"
#include "toolkit/IniFile.h"

#include <QElapsedTimer>
#include <QTest>

using namespace integration;

namespace {

// Loud enough to be speech, quiet enough to be silence (levels of 16-bit samples).
constexpr double kSpeechLevel = 300;
constexpr double kSilenceLevel = 30;

// Waits up to `timeout` ms for sound above kSpeechLevel.
bool HearsSpeech(SinkRecorder& recorder, int timeout) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeout) {
        recorder.Listen(50);
        if (recorder.RecentLevel(100) > kSpeechLevel) {
            return true;
        }
    }
    return false;
}

// The loudest 100 ms over the next `milliseconds`.
double LoudestOver(SinkRecorder& recorder, int milliseconds) {
    double loudest = 0;
    for (int listened = 0; listened < milliseconds; listened += 100) {
        recorder.Listen(100);
        loudest = std::max(loudest, recorder.RecentLevel(100));
    }
    return loudest;
}

} // namespace

class ReadingEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsAloudAndStops();
    void speedSliderStoresItsPosition();
    void closeSilencesAndEndsAboutTwoSecondsLater();
};

void ReadingEndToEndTest::initTestCase() {
    for (const QString& missing : {MissingWindowServices(), MissingSoundServices()}) {
        if (!missing.isEmpty()) {
            QSKIP(qPrintable(missing));
        }
    }
}

void ReadingEndToEndTest::readsAloudAndStops() {
    ProgramCopy copy;
    QVERIFY(copy.isValid());
    const auto [process, window] = copy.startAndWaitForWindow();
    QVERIFY(window != 0);
    SinkRecorder recorder;
    QVERIFY(recorder.isRecording());
    QVERIFY(LoudestOver(recorder, 500) < kSilenceLevel);

    Click(window, k朗读);
    QVERIFY(HearsSpeech(recorder, 10000));
    // The text that is being read is stored beside the program.
    QCOMPARE(toolkit::GetProfileStringWhole(QStringLiteral("LOVE"), QStringLiteral("qmt"),
                                            QString(),
                                            copy.file(QStringLiteral("encounter/qmt.ini"))),
             files::EncodeSavedText(app::WelcomeText()));

    QVERIFY(HearsSpeech(recorder, 3000));
    Click(window, k停止);
    recorder.Listen(500);
    const double afterStop = LoudestOver(recorder, 2500);
    QVERIFY2(afterStop < kSilenceLevel, qPrintable(QString::number(afterStop)));
    QCOMPARE(process->state(), QProcess::Running);
}

void ReadingEndToEndTest::speedSliderStoresItsPosition() {
    ProgramCopy copy;
    QVERIFY(copy.isValid());
    const auto [process, window] = copy.startAndWaitForWindow();
    QVERIFY(window != 0);
    // Without "De-rur.ini" the start leaves it alone.
    QTest::qWait(300);
    QVERIFY(!QFile::exists(copy.file(QStringLiteral("De-rur.ini"))));

    Focus(window);
    Click(window, k速度);
    PressKey(QStringLiteral("End"));
    PressKey(QStringLiteral("Left"));
    QTRY_COMPARE(toolkit::GetProfileString(reading::kSpeedSection, reading::kSpeedKey, QString(),
                                           copy.file(QStringLiteral("De-rur.ini"))),
                 QStringLiteral("49"));
}

void ReadingEndToEndTest::closeSilencesAndEndsAboutTwoSecondsLater() {
    ProgramCopy copy;
    QVERIFY(copy.isValid());
    const auto [process, window] = copy.startAndWaitForWindow();
    QVERIFY(window != 0);
    SinkRecorder recorder;
    Click(window, k朗读);
    QVERIFY(HearsSpeech(recorder, 10000));
    QVERIFY(HearsSpeech(recorder, 3000));

    QElapsedTimer sinceRequest;
    sinceRequest.start();
    QVERIFY(RequestClose(window));
    recorder.Listen(500);
    const double afterClose = LoudestOver(recorder, 1000);
    QVERIFY2(afterClose < kSilenceLevel, qPrintable(QString::number(afterClose)));

    QVERIFY(process->waitForFinished(8000));
    const qint64 closedAfter = sinceRequest.elapsed();
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    // The window fades out for about two seconds before the program ends.
    QVERIFY2(closedAfter >= 1900, qPrintable(QString::number(closedAfter)));

    // The marker went with the program: the next start is a first copy again.
    QVERIFY(copy.startAndWaitForWindow().window != 0);
}

QTEST_GUILESS_MAIN(ReadingEndToEndTest)
#include "ReadingEndToEndTest.moc"
