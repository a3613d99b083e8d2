// Private-profile ini files with the Windows reading rules, written line-preserving and atomically.
//
// Reading: the first "key=value" line whose key matches, in a section whose "[name]" matches,
// both without regard to case and surrounding blanks; lines before the first section, comments
// (";") and lines without "=" are not entries. The value is trimmed and loses one pair of
// matching surrounding quotes (" or '). Trailing blanks of the default are dropped.
//
// The read limit counts bytes of the value's GBK form, as the byte buffer of the original did,
// and never cuts a double-byte (or four-byte) character in half: the character that does not fit
// whole is left out.
//
// Writing changes one line, or adds one or two, and keeps every other byte of the file; lines
// added use the file's own line ending ("\r\n" for a new file). The new file replaces the old in
// one step (QSaveFile), so a failed write leaves the old file whole.
#include "toolkit/IniFile.h"

#include "toolkit/Blank.h"
#include "toolkit/TextCodec.h"

#include <QFile>
#include <QSaveFile>

#include <optional>
#include <vector>

namespace toolkit {
namespace {

// Blanks as the byte-oriented original knew them: the full-width space is text, not a blank.
QString TrimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString TrimTrailingBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    return text.left(end);
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Line {
    enum class Kind { Other, Section, Entry };

    Line(QByteArray rawText, QByteArray lineEnding)
        : raw(std::move(rawText)), ending(std::move(lineEnding)) {}

    QByteArray raw; // without its line ending
    QByteArray ending;
    Kind kind = Kind::Other;
    QString name;            // section or key name, trimmed
    QString value;           // trimmed, quotes still on
    qsizetype equalsAt = -1; // byte offset of the '=' in raw ('=' is never part of a GBK character)
};

Line ParseLine(QByteArray raw, QByteArray ending, bool firstLine) {
    Line line(std::move(raw), std::move(ending));
    QByteArrayView bytes = line.raw;
    if (firstLine && bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const QString text = TrimBlanks(FromAnsi(bytes.toByteArray()));
    if (text.startsWith(u';'))
        return line;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        line.kind = Line::Kind::Section;
        line.name = TrimBlanks(close < 0 ? text.mid(1) : text.mid(1, close - 1));
        return line;
    }
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return line;
    line.kind = Line::Kind::Entry;
    line.name = TrimBlanks(text.left(equals));
    line.value = TrimBlanks(text.mid(equals + 1));
    line.equalsAt = line.raw.indexOf('=');
    return line;
}

std::vector<Line> SplitLines(const QByteArray& content) {
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype newline = content.indexOf('\n', start);
        const qsizetype end = newline < 0 ? content.size() : newline;
        QByteArray raw = content.mid(start, end - start);
        QByteArray ending;
        if (newline >= 0) {
            ending = "\n";
            if (raw.endsWith('\r')) {
                raw.chop(1);
                ending = "\r\n";
            }
        }
        lines.push_back(ParseLine(std::move(raw), std::move(ending), lines.empty()));
        start = end + 1;
    }
    return lines;
}

// Where a key is, or would go.
struct Place {
    std::optional<size_t> entry;      // the first matching entry
    std::optional<size_t> sectionEnd; // last header or entry line of the first matching section
};

Place Find(const std::vector<Line>& lines, const QString& section, const QString& key) {
    Place place;
    bool inSection = false;
    bool inFirstSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.kind == Line::Kind::Section) {
            inSection = SameName(line.name, section);
            inFirstSection = inSection && !place.sectionEnd;
            if (inFirstSection)
                place.sectionEnd = i;
        } else if (line.kind == Line::Kind::Entry && inSection) {
            if (SameName(line.name, key))
                return Place{i, place.sectionEnd};
            if (inFirstSection)
                place.sectionEnd = i;
        }
    }
    return place;
}

QString WithoutQuotes(const QString& value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// Bytes taken by the GBK/GB18030 character starting at `at`.
qsizetype CharacterBytes(const QByteArray& bytes, qsizetype at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead <= 0x80 || lead == 0xFF || at + 1 >= bytes.size())
        return 1;
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return second >= 0x30 && second <= 0x39 ? 4 : 2;
}

QString LimitToBuffer(const QString& value, int bufferSize) {
    if (bufferSize <= 1)
        return QString();
    const QByteArray bytes = ToAnsi(value);
    const qsizetype limit = bufferSize - 1;
    if (bytes.size() <= limit)
        return value;
    qsizetype end = 0;
    while (end < bytes.size()) {
        const qsizetype next = end + CharacterBytes(bytes, end);
        if (next > limit)
            break;
        end = next;
    }
    return FromAnsi(bytes.left(end));
}

std::optional<QString> ReadValue(const QString& section, const QString& key, const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::vector<Line> lines = SplitLines(in.readAll());
    const Place place = Find(lines, TrimBlanks(section), TrimBlanks(key));
    if (!place.entry)
        return std::nullopt;
    return WithoutQuotes(lines[*place.entry].value);
}

QByteArray LineEndingOf(const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (!line.ending.isEmpty())
            return line.ending;
    }
    return "\r\n";
}

QByteArray Join(const std::vector<Line>& lines) {
    QByteArray out;
    for (const Line& line : lines)
        out += line.raw + line.ending;
    return out;
}

bool HasLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

QString GetProfileString(const QString& section, const QString& key, const QString& defaultValue,
                         const QString& file, int bufferSize) {
    return LimitToBuffer(GetProfileStringWhole(section, key, defaultValue, file), bufferSize);
}

QString GetProfileStringWhole(const QString& section, const QString& key,
                              const QString& defaultValue, const QString& file) {
    return ReadValue(section, key, file).value_or(TrimTrailingBlanks(defaultValue));
}

bool WriteProfileString(const QString& section, const QString& key, const QString& value,
                        const QString& file) {
    const QString sectionName = TrimBlanks(section);
    const QString keyName = TrimBlanks(key);
    // Names and values that the file format cannot hold as one line are refused.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        sectionName.contains(u']') || keyName.contains(u'=') || keyName.startsWith(u'[') ||
        keyName.startsWith(u';'))
        return false;

    QByteArray old;
    QFile in(file);
    const bool existed = in.exists();
    if (existed) {
        if (!in.open(QIODevice::ReadOnly))
            return false;
        old = in.readAll();
        in.close();
    }

    std::vector<Line> lines = SplitLines(old);
    const QByteArray ending = LineEndingOf(lines);
    const QByteArray entry = ToAnsi(keyName) + '=' + ToAnsi(value);
    const Place place = Find(lines, sectionName, keyName);
    if (place.entry) {
        Line& line = lines[*place.entry];
        if (line.value == TrimBlanks(value))
            return true; // already there: the file stays untouched
        // The key and the blanks around "=" stay as the file has them.
        qsizetype valueAt = line.equalsAt + 1;
        while (valueAt < line.raw.size() && (line.raw[valueAt] == ' ' || line.raw[valueAt] == '\t'))
            ++valueAt;
        line.raw = line.raw.left(valueAt) + ToAnsi(value);
    } else {
        const size_t at = place.sectionEnd ? *place.sectionEnd + 1 : lines.size();
        if (at > 0 && lines[at - 1].ending.isEmpty())
            lines[at - 1].ending = ending;
        std::vector<Line> added;
        if (!place.sectionEnd)
            added.emplace_back('[' + ToAnsi(sectionName) + ']', ending);
        added.emplace_back(entry, ending);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    }

    // Unbuffered, so that a short write (full disk, size limit) shows in write()'s count: with a
    // buffer, QSaveFile::commit() would not notice it and put a truncated file in place.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray content = Join(lines);
    if (out.write(content) != content.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace toolkit
