// Where the settings live: beside a portable copy, in the user's configuration folder for an
// installed program.
#include "toolkit/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace toolkit;

class SettingsDirectoryTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void chooses_data();
    void chooses();
    void portableCopyMakesNoConfigFolder();

private:
    // A program folder in the temporary folder, set up as a row describes it.
    QString MakeProgramFolder(const QString& layout);

    std::unique_ptr<QTemporaryDir> dir_;
};

void SettingsDirectoryTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void SettingsDirectoryTest::cleanup() {
    // A read-only folder must be writable again before it can be removed.
    QFile::setPermissions(dir_->filePath(QStringLiteral("program")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dir_.reset();
}

QString SettingsDirectoryTest::MakeProgramFolder(const QString& layout) {
    if (layout.startsWith(u'/'))
        return layout; // a folder of the system, used as it is
    const QString folder = dir_->filePath(QStringLiteral("program"));
    QDir().mkpath(folder);
    if (layout.contains(QStringLiteral("ini"))) {
        QFile ini(folder + QStringLiteral("/De-rur.ini"));
        ini.open(QIODevice::WriteOnly);
    }
    if (layout.contains(QStringLiteral("encounter")))
        QDir().mkpath(folder + QStringLiteral("/encounter"));
    if (layout.contains(QStringLiteral("link to /usr/bin"))) {
        QFile::link(QStringLiteral("/usr/bin"), dir_->filePath(QStringLiteral("bin")));
        return dir_->filePath(QStringLiteral("bin"));
    }
    if (layout.contains(QStringLiteral("read-only")))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    return folder;
}

void SettingsDirectoryTest::chooses_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("portable");
    QTest::addColumn<bool>("rootMayWrite"); // root may write to any folder: then portable

    QTest::newRow("writable folder: a portable copy") << "writable" << true << false;
    QTest::newRow("read-only folder: installed elsewhere") << "read-only" << false << true;
    QTest::newRow("read-only folder that holds De-rur.ini") << "read-only, ini" << true << false;
    QTest::newRow("read-only folder that holds encounter")
        << "read-only, encounter" << true << false;
    QTest::newRow("the system's program folder") << "/usr/bin" << false << false;
    QTest::newRow("a link to the system's program folder") << "link to /usr/bin" << false << false;
}

void SettingsDirectoryTest::chooses() {
    QFETCH(QString, layout);
    QFETCH(bool, portable);
    QFETCH(bool, rootMayWrite);
    if (rootMayWrite && ::geteuid() == 0)
        portable = true;

    const QString program = MakeProgramFolder(layout);
    const QString configHome = dir_->filePath(QStringLiteral("config"));
    QCOMPARE(ChooseSettingsDirectory(program, configHome),
             portable ? program : configHome + QStringLiteral("/lirvane"));
}

void SettingsDirectoryTest::portableCopyMakesNoConfigFolder() {
    // This test program runs from the build tree: a portable copy, whose folders stay as they
    // are; the configuration folder is not made for it.
    const QString configHome = dir_->filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    QCOMPARE(SettingsDirectory(), ProgramDirectory());
    QVERIFY(!QFile::exists(configHome));
}

QTEST_GUILESS_MAIN(SettingsDirectoryTest)
#include "SettingsDirectoryTest.moc"
