// Qt's own texts (the buttons of message boxes, the file dialogs) in the user's language.
#pragma once

class QCoreApplication;
class QLocale;

namespace toolkit {

// Loads Qt's translation for `locale` (the user's, by default) from Qt's translations folder and
// installs it in `application`, which keeps it. False when there is none for that language
// (English needs none) or it cannot be read; Qt's English texts stay then.
bool InstallQtTranslations(QCoreApplication& application);
bool InstallQtTranslations(QCoreApplication& application, const QLocale& locale);

} // namespace toolkit
