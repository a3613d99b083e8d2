// Qt's own translations.
#include "toolkit/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace toolkit {

bool InstallQtTranslations(QCoreApplication& application) {
    return InstallQtTranslations(application, QLocale());
}

bool InstallQtTranslations(QCoreApplication& application, const QLocale& locale) {
    auto* translator = new QTranslator(&application);
    // "qtbase" holds the texts of the widgets and dialogs; "qtbase_zh_CN.qm" for Chinese.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace toolkit
