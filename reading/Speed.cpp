// The reading-speed slider.
#include "reading/Speed.h"

#include "reading/Captions.h"
#include "speech/TextToSpeech.h"
#include "toolkit/Blank.h"
#include "toolkit/Components.h"
#include "toolkit/IniFile.h"

#include <algorithm>
#include <limits>

namespace reading {

namespace {

// The slowest rate the speech object takes.
constexpr int kSlowestRate = -10;

// Full-width digits, signs and the ideographic space read as their half-width forms.
QChar HalfWidth(QChar c) {
    if (c == QChar(0x3000))
        return u' ';
    // 0xFF10 to 0xFF19 are the full-width digits, 0xFF0B is '+' and 0xFF0D is '-'; subtracting
    // 0xFEE0 gives the half-width form, e.g. 0xFF15 becomes 0x35, '5'.
    if ((c >= QChar(0xFF10) && c <= QChar(0xFF19)) || c == QChar(0xFF0B) || c == QChar(0xFF0D))
        return QChar(c.unicode() - 0xFEE0);
    return c;
}

} // namespace

QString SettingsFile(const QString& programDirectory) {
    return programDirectory + QStringLiteral("/De-rur.ini");
}

int RateForPosition(int position) {
    const int offset = position - kSpeedCentre;
    // Above the centre: position 50 gives offset 25 and 25 / 3 = 8; position 27 gives 2 / 3 = 0.
    if (offset > 0)
        return offset / 3;
    // Division truncates toward zero, so position 20 gives -5 / 2 = -2; positions 1 to 5 give -12
    // to -10, and the floor holds them all at -10.
    return std::max(offset / 2, kSlowestRate);
}

QString SpeedOffsetCaption(int position) {
    // The difference is a whole number, so %.13g prints it without decimals, e.g. position 22
    // gives "-3".
    return kSpeedCaptionPrefix + QString::asprintf("%.13g", double(position - kSpeedCentre));
}

int ParseProfileInteger(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && toolkit::IsBlank(HalfWidth(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (HalfWidth(text[i]) == u'+' || HalfWidth(text[i]) == u'-')) {
        negative = HalfWidth(text[i]) == u'-';
        ++i;
    }
    // The limit is the magnitude the sign allows: 2147483648 when negative, so the int minimum
    // itself parses.
    const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                     : std::numeric_limits<int>::max();
    long long value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = HalfWidth(text[i]);
        if (c < u'0' || c > u'9')
            break;
        // Clamping at each digit keeps value from overflowing on long digit runs; "99999999999"
        // stops at 2147483647.
        value = std::min(value * 10 + (c.unicode() - u'0'), limit);
    }
    return static_cast<int>(negative ? -value : value);
}

void SpeedChanged(toolkit::SliderBar& 速度, toolkit::Label& 标签1, speech::ETextToSpeech& speech,
                  const QString& settingsFile) {
    const int position = 速度.position();
    // The position is stored on every change, before the rate is set.
    toolkit::WriteProfileString(kSpeedSection, kSpeedKey, QString::number(position), settingsFile);
    speech.SetRate(RateForPosition(position));
    标签1.setCaption(SpeedOffsetCaption(position));
    // Comparing the shown caption with the centre's caption replaces "朗读速度：0" with the
    // normal-speed caption.
    if (标签1.caption() == SpeedOffsetCaption(kSpeedCentre))
        标签1.setCaption(kNormalSpeedCaption);
}

void RestoreSpeed(toolkit::SliderBar& 速度, const QString& settingsFile) {
    const QString stored =
        toolkit::GetProfileString(kSpeedSection, kSpeedKey, QString(), settingsFile);
    // The empty default passed above parses to 0.
    速度.setPosition(ParseProfileInteger(stored));
}

} // namespace reading
