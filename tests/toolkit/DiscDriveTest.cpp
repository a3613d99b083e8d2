// The door commands of the optical drive on devices that are not drives: each ends at once with
// its reason, and nothing but a block device is ever sent a command.
#include "toolkit/DiscDrive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using toolkit::DiscDrive;
using toolkit::LinuxDiscDrive;

Q_DECLARE_METATYPE(DiscDrive::Result)

class DiscDriveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultDeviceIsTheDefaultOpticalDrive();
    void notADrive_data();
    void notADrive();

private:
    QTemporaryDir folder_;
};

void DiscDriveTest::initTestCase() {
    QVERIFY(folder_.isValid());
    QFile file(folder_.filePath(QStringLiteral("regular")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a drive");
    file.close();
    QVERIFY(QDir(folder_.path()).mkdir(QStringLiteral("folder")));
    // Opened for reading without O_NONBLOCK, a pipe nobody writes to blocks for ever.
    QCOMPARE(
        ::mkfifo(QFile::encodeName(folder_.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
}

void DiscDriveTest::defaultDeviceIsTheDefaultOpticalDrive() {
    QCOMPARE(LinuxDiscDrive().device(), QStringLiteral("/dev/cdrom"));
}

void DiscDriveTest::notADrive_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<DiscDrive::Result>("expected");
    QTest::newRow("no such device")
        << folder_.filePath(QStringLiteral("cdrom")) << DiscDrive::Result::NoDrive;
    QTest::newRow("inside a missing folder")
        << folder_.filePath(QStringLiteral("none/cdrom")) << DiscDrive::Result::NoDrive;
    QTest::newRow("empty name") << QString() << DiscDrive::Result::NoDrive;
    QTest::newRow("regular file") << folder_.filePath(QStringLiteral("regular"))
                                  << DiscDrive::Result::Refused;
    QTest::newRow("folder") << folder_.filePath(QStringLiteral("folder"))
                            << DiscDrive::Result::Refused;
    QTest::newRow("pipe without a writer")
        << folder_.filePath(QStringLiteral("pipe")) << DiscDrive::Result::Refused;
    QTest::newRow("character device") << QStringLiteral("/dev/null") << DiscDrive::Result::Refused;
}

void DiscDriveTest::notADrive() {
    QFETCH(QString, device);
    QFETCH(DiscDrive::Result, expected);
    LinuxDiscDrive drive(device);
    QCOMPARE(drive.OpenTray(), expected);
    QCOMPARE(drive.CloseTray(), expected);
    // Nothing was written to the file the drive was asked about.
    if (QFileInfo(device).isFile()) {
        QFile file(device);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not a drive"));
    }
}

QTEST_GUILESS_MAIN(DiscDriveTest)
#include "DiscDriveTest.moc"
