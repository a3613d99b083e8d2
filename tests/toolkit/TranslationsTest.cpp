// Qt's own texts follow the user's language: the buttons of message boxes and file dialogs.
#include "toolkit/Translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void standardButtons_data();
    void standardButtons();
};

// The installed column is what InstallQtTranslations must return: false for English, where the
// buttons keep Qt's built-in texts.
void TranslationsTest::standardButtons_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("cancel");

    QTest::newRow("Chinese (China)")
        << QStringLiteral("zh_CN") << true << QStringLiteral("确定") << QStringLiteral("取消");
    QTest::newRow("Chinese (Taiwan)")
        << QStringLiteral("zh_TW") << true << QStringLiteral("確定") << QStringLiteral("取消");
    QTest::newRow("German") << QStringLiteral("de_DE") << true << QStringLiteral("OK")
                            << QStringLiteral("Abbrechen");
    QTest::newRow("English") << QStringLiteral("en_US") << false << QStringLiteral("OK")
                             << QStringLiteral("Cancel");
}

void TranslationsTest::standardButtons() {
    QFETCH(QString, locale);
    QFETCH(bool, installed);
    QFETCH(QString, ok);
    QFETCH(QString, cancel);
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Only the zh_CN file is checked, and it stands for the whole set: every row that expects an
    // install is skipped when that file is absent.
    if (installed && !QFile::exists(translations + QStringLiteral("/qtbase_zh_CN.qm")))
        QSKIP("Qt's translations are not installed (Debian package qt6-translations-l10n)");

    QCOMPARE(toolkit::InstallQtTranslations(*qApp, QLocale(locale)), installed);

    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    // Button texts may carry an & before the shortcut letter; removing it leaves only the visible
    // words to compare.
    QCOMPARE(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), ok);
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), cancel);

    // Every QTranslator child of qApp is removed and deleted, so a translator left by this row
    // cannot change the next row's buttons.
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

QTEST_MAIN(TranslationsTest)
#include "TranslationsTest.moc"
