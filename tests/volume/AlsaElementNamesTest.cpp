// The ALSA back-end's reading of simple-mixer element names as component types, on the names that
// sound cards and the sound servers' plugins use.
#include "volume/alsa/AlsaMixer.h"

#include <QTest>

namespace component = volume::component;

class AlsaElementNamesTest : public QObject {
    Q_OBJECT

private slots:
    void componentTypes_data();
    void componentTypes();
};

void AlsaElementNamesTest::componentTypes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("type");

    const auto row = [](const char* name, quint32 type) {
        QTest::newRow(name) << QString::fromUtf8(name) << type;
    };
    row("PCM", component::kWaveOut);
    row("Wave", component::kWaveOut);
    row("Line", component::kLine);
    row("Line Boost", component::kLine);
    row("Mic", component::kMicrophone);
    row("Front Mic", component::kMicrophone);
    row("Internal Mic Boost", component::kMicrophone);
    row("Synth", component::kSynthesizer);
    row("CD", component::kCompactDisc);
    row("Phone", component::kTelephone);
    row("PC Speaker", component::kPcSpeaker);
    row("Beep", component::kPcSpeaker);
    row("Aux", component::kAuxiliary);
    row("IEC958", component::kDigital);
    row("IEC958 Default PCM", component::kDigital);
    row("Analog", component::kAnalog);
    // Not one of the source kinds: words inside other words do not count.
    row("Headphone", component::kUndefinedSource);
    row("Master", component::kUndefinedSource);
    row("Capture", component::kUndefinedSource);
    row("Speaker", component::kUndefinedSource);
    row("Microphonics", component::kUndefinedSource);
}

void AlsaElementNamesTest::componentTypes() {
    QFETCH(QString, name);
    QFETCH(quint32, type);
    QCOMPARE(volume::SourceTypeForElementName(name), type);
}

QTEST_MAIN(AlsaElementNamesTest)
#include "AlsaElementNamesTest.moc"
