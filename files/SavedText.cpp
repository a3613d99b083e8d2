// The saved copy of the text box.
#include "files/SavedText.h"

#include "toolkit/Blank.h"
#include "toolkit/Components.h"
#include "toolkit/IniFile.h"
#include "toolkit/TextCodec.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace files {

namespace {

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The number at the start of `piece` as C's atof reads it in decimal: blanks, sign, digits,
// decimal point, digits, exponent, as far as they form a number; 0 when there is none.
double LeadingNumber(QStringView piece) {
    qsizetype i = 0;
    while (i < piece.size() && toolkit::IsBlank(piece[i]))
        ++i;
    QByteArray number;
    if (i < piece.size() && (piece[i] == u'+' || piece[i] == u'-')) {
        if (piece[i] == u'-')
            number += '-';
        ++i;
    }
    qsizetype digits = 0;
    for (; i < piece.size() && IsDigit(piece[i]); ++i, ++digits)
        number += char(piece[i].unicode());
    if (i < piece.size() && piece[i] == u'.') {
        number += '.';
        for (++i; i < piece.size() && IsDigit(piece[i]); ++i, ++digits)
            number += char(piece[i].unicode());
    }
    if (digits == 0)
        return 0;
    if (i < piece.size() && (piece[i] == u'e' || piece[i] == u'E')) {
        qsizetype j = i + 1;
        QByteArray exponent = "e";
        if (j < piece.size() && (piece[j] == u'+' || piece[j] == u'-'))
            exponent += char(piece[j++].unicode());
        if (j < piece.size() && IsDigit(piece[j])) {
            for (; j < piece.size() && IsDigit(piece[j]); ++j)
                exponent += char(piece[j].unicode());
            number += exponent;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    return error == std::errc() ? value : 0;
}

// The low 8 bits of the number truncated toward zero.
char LowByte(double number) {
    if (!std::isfinite(number))
        return 0;
    double low = std::fmod(std::trunc(number), 256.0);
    if (low < 0)
        low += 256.0;
    return char(static_cast<unsigned char>(low));
}

// The byte a piece of a stored value stands for.
char PieceByte(QStringView piece) {
    // The pieces EncodeSavedText writes, one to three digits, without the general reading.
    if (!piece.isEmpty() && piece.size() <= 3 &&
        std::all_of(piece.begin(), piece.end(), [](QChar c) { return IsDigit(c); })) {
        int number = 0;
        for (const QChar c : piece)
            number = number * 10 + (c.unicode() - u'0');
        return char(static_cast<unsigned char>(number & 0xFF));
    }
    return LowByte(LeadingNumber(piece));
}

} // namespace

QString SavedTextFile(const QString& programDirectory) {
    return programDirectory + QStringLiteral("/encounter/qmt.ini");
}

QString EncodeSavedText(const QString& text) {
    const QByteArray bytes = toolkit::ToAnsi(text);
    QString value;
    value.reserve(bytes.size() * 4);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            value += u',';
        value += QString::number(static_cast<unsigned char>(bytes[i]));
    }
    return value;
}

QString DecodeSavedText(const QString& value) {
    // One piece per ","; a piece that would start at the very end (after a final ",", or in the
    // empty value) is none. A long text has millions of pieces: they are read in place.
    QByteArray bytes;
    bytes.reserve(value.size() / 2);
    const QStringView rest(value);
    for (qsizetype start = 0; start < rest.size();) {
        qsizetype end = rest.indexOf(u',', start);
        if (end < 0)
            end = rest.size();
        const char byte = PieceByte(rest.sliced(start, end - start));
        if (byte == 0)
            break;
        bytes += byte;
        start = end + 1;
    }
    return toolkit::FromAnsi(bytes);
}

void SaveText(const QString& text, const QString& savedTextFile) {
    toolkit::WriteProfileString(kSavedTextSection, kSavedTextKey, EncodeSavedText(text),
                                savedTextFile);
}

void ClearText(toolkit::EditBox& 文本, const QString& savedTextFile) {
    SaveText(文本.content(), savedTextFile);
    文本.setContent(QString());
    文本.setFocus();
}

void RestoreText(toolkit::EditBox& 文本, const QString& savedTextFile) {
    // The whole value: a long text takes four characters per byte.
    const QString value =
        toolkit::GetProfileStringWhole(kSavedTextSection, kSavedTextKey, QString(), savedTextFile);
    文本.setContent(DecodeSavedText(value));
}

} // namespace files
