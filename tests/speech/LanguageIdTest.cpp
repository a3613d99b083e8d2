// Locale names to the Windows language ids under which voices keep their descriptions.
#include "speech/LanguageId.h"
#include "speech/TextToSpeech.h"

#include <QTest>

using speech::LanguageIdForLocaleName;

// Checks how locale names and the locale environment variables turn into numeric Windows language
// ids.
class LanguageIdTest : public QObject {
    Q_OBJECT

private slots:
    void localeNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("zh_CN.UTF-8") << "zh_CN.UTF-8" << 0x0804;
        QTest::newRow("zh_TW.UTF-8") << "zh_TW.UTF-8" << 0x0404;
        QTest::newRow("zh_HK") << "zh_HK" << 0x0C04;
        QTest::newRow("zh_SG.GB2312") << "zh_SG.GB2312" << 0x1004;
        // A bare "zh", or "zh" with a territory not in the table, falls back to the id of zh_CN.
        QTest::newRow("zh only") << "zh" << 0x0804;
        QTest::newRow("zh, other territory") << "zh_US.UTF-8" << 0x0804;
        QTest::newRow("en_US.UTF-8") << "en_US.UTF-8" << 0x0409;
        // The codeset after "." and the modifier after "@" are ignored.
        QTest::newRow("en_GB with modifier") << "en_GB.UTF-8@euro" << 0x0809;
        // Qt's hyphenated form is read like the underscore form.
        QTest::newRow("Qt form en-AU") << "en-AU" << 0x0C09;
        QTest::newRow("de_DE") << "de_DE.UTF-8" << 0x0407;
        QTest::newRow("pt_BR") << "pt_BR" << 0x0416;
        QTest::newRow("fr_CA") << "fr_CA.UTF-8" << 0x0C0C;
        // C, C.UTF-8 and POSIX name no language and give the same id as en_US.
        QTest::newRow("C") << "C" << 0x0409;
        QTest::newRow("C.UTF-8") << "C.UTF-8" << 0x0409;
        QTest::newRow("POSIX") << "POSIX" << 0x0409;
        // An unknown language and an empty name also fall back to 0x0409.
        QTest::newRow("unknown language") << "xx_CN" << 0x0409;
        QTest::newRow("empty") << "" << 0x0409;
    }
    void localeNames() {
        QFETCH(QString, name);
        QFETCH(int, id);
        QCOMPARE(LanguageIdForLocaleName(name), id);
    }

    // The message locale decides: LC_ALL over LC_MESSAGES over LANG.
    void environmentOrder_data() {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcMessages");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<int>("id");
        QTest::newRow("LC_ALL first") << QByteArray("zh_TW.UTF-8") << QByteArray("en_GB.UTF-8")
                                      << QByteArray("zh_CN.UTF-8") << 0x0404;
        // An empty QByteArray in these rows means the variable is unset, through setOrUnset.
        QTest::newRow("then LC_MESSAGES")
            << QByteArray() << QByteArray("en_GB.UTF-8") << QByteArray("zh_CN.UTF-8") << 0x0809;
        QTest::newRow("then LANG")
            << QByteArray() << QByteArray() << QByteArray("zh_CN.UTF-8") << 0x0804;
    }
    void environmentOrder() {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcMessages);
        QFETCH(QByteArray, lang);
        QFETCH(int, id);
        // The guard records the three variables before they change and restores them in its
        // destructor, even when QCOMPARE fails and returns early. That keeps rows from leaking
        // into each other or into later tests.
        const EnvironmentGuard guard;
        setOrUnset("LC_ALL", lcAll);
        setOrUnset("LC_MESSAGES", lcMessages);
        setOrUnset("LANG", lang);
        QCOMPARE(speech::UserInterfaceLanguage(), id);
    }

private:
    static void setOrUnset(const char* name, const QByteArray& value) {
        // An empty value unsets the variable instead of setting it to an empty string.
        if (value.isEmpty()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }

    // Its members are captured at construction, before environmentOrder sets anything.
    struct EnvironmentGuard {
        QByteArray lcAll = qgetenv("LC_ALL");
        QByteArray lcMessages = qgetenv("LC_MESSAGES");
        QByteArray lang = qgetenv("LANG");
        ~EnvironmentGuard() {
            setOrUnset("LC_ALL", lcAll);
            setOrUnset("LC_MESSAGES", lcMessages);
            setOrUnset("LANG", lang);
        }
    };
};

QTEST_GUILESS_MAIN(LanguageIdTest)
#include "LanguageIdTest.moc"
