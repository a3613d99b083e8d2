// Private-profile ini files with the Windows reading rules, written line-preserving and atomically.
//
// Reading: the first "key=value" line whose key matches, in a section whose "[name]" matches,
// both without regard to case and surrounding blanks; lines before the first section, comments
// (";") and lines without "=" are not entries. The value is trimmed and loses one pair of
// matching surrounding quotes (" or '). Trailing blanks of the default are dropped. A line ends
// at "\r\n", "\n" or a lone "\r".
//
// Encoding: GBK, unless the file starts with a byte-order mark: UTF-16 (little or big endian),
// or UTF-8 when the rest is valid UTF-8. Such a file is read in its encoding and written back in
// it, byte-order mark included; a new file is GBK.
//
// The read limit counts bytes of the value's GBK form, as the byte buffer of the original did,
// and never cuts a double-byte (or four-byte) character in half: the character that does not fit
// whole is left out.
//
// Writing changes one line, or adds one or two, and keeps every other byte of the file; lines
// added use the file's own line ending ("\r\n" for a new file). A file without any write
// permission in its mode is read-only and never rewritten, even for root.
//
// Saving: the new content goes into "<file>.<process id>.tmp" beside the file, takes the old
// file's mode (and, where allowed, its owner), is flushed to disk and then renamed over the old
// file, so a failed write leaves the old file whole. A save cut short (the process killed) leaves
// its temporary file behind; every later read or write of the file removes the temporary files of
// processes that no longer run.
#include "toolkit/IniFile.h"

#include "toolkit/Blank.h"
#include "toolkit/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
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
    // Neither byte occurs inside a GBK or GB18030 character.
    while (start < content.size()) {
        qsizetype end = start;
        while (end < content.size() && content[end] != '\r' && content[end] != '\n')
            ++end;
        qsizetype endingSize = 0;
        if (end < content.size()) {
            const bool crlf =
                content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n';
            endingSize = crlf ? 2 : 1;
        }
        lines.push_back(ParseLine(content.mid(start, end - start), content.mid(end, endingSize),
                                  lines.empty()));
        start = end + endingSize;
    }
    return lines;
}

// The encodings a file can have; the lines are handled in GBK whatever the file's encoding.
enum class FileEncoding { Gbk, Utf8, Utf16LE, Utf16BE };

struct FileText {
    FileEncoding encoding = FileEncoding::Gbk;
    QByteArray gbk; // the content without byte-order mark, in GBK
};

QString FromUtf16(QByteArrayView bytes, bool littleEndian) {
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        text += QChar(littleEndian ? char16_t(first | second << 8) : char16_t(first << 8 | second));
    }
    return text;
}

QByteArray ToUtf16(const QString& text, bool littleEndian) {
    QStringEncoder encoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return encoder.encode(text);
}

FileText DecodeFile(const QByteArray& content) {
    const QByteArrayView bytes = content;
    if (bytes.startsWith("\xFF\xFE"))
        return {FileEncoding::Utf16LE, ToAnsi(FromUtf16(bytes.sliced(2), true))};
    if (bytes.startsWith("\xFE\xFF"))
        return {FileEncoding::Utf16BE, ToAnsi(FromUtf16(bytes.sliced(2), false))};
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes.sliced(3));
        if (!utf8.hasError())
            return {FileEncoding::Utf8, ToAnsi(text)};
    }
    return {FileEncoding::Gbk, content};
}

QByteArray EncodeFile(FileEncoding encoding, const QByteArray& gbk) {
    switch (encoding) {
    case FileEncoding::Gbk:
        break;
    case FileEncoding::Utf8:
        return "\xEF\xBB\xBF" + FromAnsi(gbk).toUtf8();
    case FileEncoding::Utf16LE:
        return "\xFF\xFE" + ToUtf16(FromAnsi(gbk), true);
    case FileEncoding::Utf16BE:
        return "\xFE\xFF" + ToUtf16(FromAnsi(gbk), false);
    }
    return gbk;
}

// --- Saving ---

const QString kTemporarySuffix = QStringLiteral(".tmp");

// "<file>.<pid>.tmp"
QString TemporaryFileOf(const QString& file, qint64 pid) {
    return file + u'.' + QString::number(pid) + kTemporarySuffix;
}

bool ProcessRuns(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

// The process id in the name of a temporary file of `prefix` ("<file>."), or 0.
qint64 SavingProcessOf(const QString& name, const QString& prefix) {
    if (!name.startsWith(prefix) || !name.endsWith(kTemporarySuffix))
        return 0;
    const QStringView digits = QStringView(name).sliced(prefix.size(), name.size() - prefix.size() -
                                                                           kTemporarySuffix.size());
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    return digits.toLongLong();
}

// The file a save replaces: a link is followed, so the file it points to is replaced.
QString SavedFile(const QString& file) {
    const QFileInfo info(file);
    return info.isSymLink() && info.exists() ? info.canonicalFilePath() : file;
}

// Removes the temporary files that saves of `file` cut short by the end of their process left.
void RemoveInterruptedSaves(const QString& file) {
    const QFileInfo info(file);
    const QString prefix = info.fileName() + u'.';
    QDir folder = info.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const qint64 pid = SavingProcessOf(name, prefix);
        if (pid > 0 && !ProcessRuns(pid))
            folder.remove(name);
    }
}

// Read-only by its mode: no write permission for anyone (chmod a-w). Checked on the mode itself,
// since root may write any file.
bool IsReadOnly(const struct stat& info) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool WriteWhole(int fd, const QByteArray& content) {
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t written =
            ::write(fd, content.constData() + done, static_cast<size_t>(content.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Puts `content` in place of `file` in one step. `old` is the existing file's status, if any.
bool ReplaceFile(const QString& file, const QByteArray& content, const struct stat* old) {
    // Writers in one process take turns, so the process's temporary file is its own.
    static std::mutex saving;
    const std::lock_guard lock(saving);

    const QByteArray path = QFile::encodeName(file);
    const QByteArray temporary = QFile::encodeName(TemporaryFileOf(file, ::getpid()));
    int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Left by an earlier process with the same id.
        ::unlink(temporary.constData());
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0)
        return false;
    bool written = WriteWhole(fd, content);
    if (written && old) {
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
            // Only root may hand the file over; everyone else's new file stays their own.
            [[maybe_unused]] const int handedOver = ::fchown(fd, old->st_uid, old->st_gid);
        }
        written = ::fchmod(fd, old->st_mode & 07777) == 0;
    }
    written = written && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (written && ::rename(temporary.constData(), path.constData()) == 0)
        return true;
    ::unlink(temporary.constData());
    return false;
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
    RemoveInterruptedSaves(SavedFile(file));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::vector<Line> lines = SplitLines(DecodeFile(in.readAll()).gbk);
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

    const QString target = SavedFile(file);
    RemoveInterruptedSaves(target);

    struct stat old {};
    const bool existed = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    FileText text;
    if (existed) {
        QFile in(target);
        // Renaming over a file the process may not write would work in a writable folder.
        if (!S_ISREG(old.st_mode) || IsReadOnly(old) ||
            ::access(QFile::encodeName(target).constData(), W_OK) != 0 ||
            !in.open(QIODevice::ReadOnly))
            return false;
        text = DecodeFile(in.readAll());
        in.close();
    }

    std::vector<Line> lines = SplitLines(text.gbk);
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

    return ReplaceFile(target, EncodeFile(text.encoding, Join(lines)), existed ? &old : nullptr);
}

} // namespace toolkit
