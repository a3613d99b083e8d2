// Locale names to Windows language ids.
#include "speech/LanguageId.h"

#include "speech/TextToSpeech.h"

#include <QLocale>
#include <QStringList>

#include <optional>

namespace speech {
namespace {

constexpr quint16 kEnglishUnitedStates = 0x0409;

struct LanguageIdEntry {
    const char* language;
    const char* territory; // "" is the language's main id for any other territory
    quint16 id;
};

constexpr LanguageIdEntry kLanguageIds[] = {
    {"zh", "CN", 0x0804}, {"zh", "TW", 0x0404}, {"zh", "HK", 0x0C04}, {"zh", "SG", 0x1004},
    {"zh", "MO", 0x1404}, {"zh", "", 0x0804},   {"en", "US", 0x0409}, {"en", "GB", 0x0809},
    {"en", "AU", 0x0C09}, {"en", "CA", 0x1009}, {"en", "NZ", 0x1409}, {"en", "IE", 0x1809},
    {"en", "ZA", 0x1C09}, {"en", "IN", 0x4009}, {"en", "SG", 0x4809}, {"en", "", 0x0409},
    {"ja", "", 0x0411},   {"ko", "", 0x0412},   {"de", "", 0x0407},   {"fr", "CA", 0x0C0C},
    {"fr", "", 0x040C},   {"es", "MX", 0x080A}, {"es", "", 0x0C0A},   {"it", "", 0x0410},
    {"ru", "", 0x0419},   {"pt", "BR", 0x0416}, {"pt", "", 0x0816},
};

} // namespace

quint16 LanguageIdForLocaleName(const QString& localeName) {
    // "zh_CN.UTF-8@modifier": drop the code set and the modifier, then split language and
    // territory (Qt writes "zh-CN" in some places, so accept both separators).
    QString name = localeName.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QStringList parts = name.split(QLatin1Char('_'));
    const QString language = parts.value(0).toLower();
    const QString territory = parts.size() > 1 ? parts.last().toUpper() : QString();

    std::optional<quint16> languageOnly;
    for (const LanguageIdEntry& entry : kLanguageIds) {
        if (language != QLatin1String(entry.language)) {
            continue;
        }
        if (territory == QLatin1String(entry.territory)) {
            return entry.id;
        }
        if (entry.territory[0] == '\0') {
            languageOnly = entry.id;
        }
    }
    return languageOnly.value_or(kEnglishUnitedStates);
}

quint16 UserInterfaceLanguage() {
    // The message locale decides the language of the user interface, as for gettext.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            return LanguageIdForLocaleName(value);
        }
    }
    return LanguageIdForLocaleName(QLocale::system().name());
}

} // namespace speech
