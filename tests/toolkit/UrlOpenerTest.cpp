// The desktop's URL opener hands the address, unchanged, to xdg-open; here a stand-in for xdg-open
// on PATH notes what it was given. Runs on the X server of the test services: the headless
// platform opens no URLs.
#include "toolkit/UrlOpener.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Before the application connects to the display.
static const bool hasDisplay = [] {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return false;
    }
    return true;
}();

class UrlOpenerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void addressReachesTheOpener_data();
    void addressReachesTheOpener();

private:
    QTemporaryDir folder_;
};

void UrlOpenerTest::initTestCase() {
    if (!hasDisplay) {
        QSKIP("no X server (run under scripts/with-test-services.sh)");
    }
    QVERIFY(folder_.isValid());
    QFile opener(folder_.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\n"
                 "printf '%s\\n' \"$@\" > \"$LIRVANE_TEST_OPENED.part\"\n"
                 "mv \"$LIRVANE_TEST_OPENED.part\" \"$LIRVANE_TEST_OPENED\"\n");
    opener.close();
    QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Found before any browser the machine has; what it runs in its turn is inherited.
    qputenv("PATH", QFile::encodeName(folder_.path()) + ':' + qgetenv("PATH"));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
}

void UrlOpenerTest::addressReachesTheOpener_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("home page") << QStringLiteral("https://lirvane.github.io/");
    QTest::newRow("query and fragment") << QStringLiteral("https://example.org/a?b=1&c=2#d");
    QTest::newRow("non-ASCII path") << QStringLiteral("https://example.org/朗读 文本");
}

void UrlOpenerTest::addressReachesTheOpener() {
    QFETCH(QString, address);
    const QString opened = folder_.filePath(QString::fromLatin1(QTest::currentDataTag()));
    qputenv("LIRVANE_TEST_OPENED", QFile::encodeName(opened));

    toolkit::DesktopUrlOpener opener;
    opener.Open(QUrl(address));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(opened), 15000);
    QFile file(opened);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> arguments = file.readAll().trimmed().split('\n');
    QCOMPARE(arguments.size(), 1);
    QCOMPARE(QUrl::fromEncoded(arguments.first()), QUrl(address));
}

QTEST_MAIN(UrlOpenerTest)
#include "UrlOpenerTest.moc"
