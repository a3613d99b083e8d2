// GBK text with GB18030 forms for the rest, over the C library's iconv.
//
// Encoding: every character that GBK (code page 936) holds keeps its GBK bytes; the euro sign is
// therefore the single byte 0x80, as on Windows. Every other character takes its GB18030 form
// (two or four bytes), so nothing typed is lost.
// Decoding: GB18030, which agrees with GBK on every GBK sequence, plus the single byte 0x80 read
// as the euro sign. The GB18030 form of the euro sign (A2 E3) also reads as the euro sign.
// A byte that starts no valid character reads as U+FFFD.
#include "toolkit/TextCodec.h"

#include <QStringDecoder>
#include <QSysInfo>

#include <cerrno>
#include <iconv.h>

namespace toolkit {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kEuroSign = 0x20AC;

// One iconv conversion descriptor, opened on first use and kept for the thread.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of [*in, *in + *inLeft) as it can into out, appending. Returns errno of
    // the stop (0 when everything was converted).
    int convert(const char** in, size_t* inLeft, QByteArray& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (*inLeft > 0) {
            char buffer[4096];
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t result = iconv(cd_, const_cast<char**>(in), inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
            if (result == static_cast<size_t>(-1) && errno != E2BIG)
                return errno;
        }
        return 0;
    }

private:
    iconv_t cd_;
};

// QString holds UTF-16 in the machine's byte order.
constexpr const char* kUtf16 =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

Converter& GbkEncoder() {
    thread_local Converter converter("GBK", kUtf16);
    return converter;
}

Converter& Gb18030Encoder() {
    thread_local Converter converter("GB18030", kUtf16);
    return converter;
}

Converter& Gb18030Decoder() {
    thread_local Converter converter(kUtf16, "GB18030");
    return converter;
}

} // namespace

QByteArray ToAnsi(const QString& text) {
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const char* in = reinterpret_cast<const char*>(units);
    size_t left = static_cast<size_t>(text.size()) * sizeof(char16_t);
    QByteArray out;
    out.reserve(text.size() * 2);
    while (left > 0) {
        if (GbkEncoder().convert(&in, &left, out) == 0)
            break;
        // GBK lacks the next character (one UTF-16 unit, or a surrogate pair): its GB18030 form.
        const auto* unit = reinterpret_cast<const char16_t*>(in);
        size_t unitBytes = sizeof(char16_t);
        if (QChar::isHighSurrogate(unit[0]) && left >= 2 * sizeof(char16_t) &&
            QChar::isLowSurrogate(unit[1]))
            unitBytes = 2 * sizeof(char16_t);
        const char* unitIn = in;
        size_t unitLeft = unitBytes;
        QByteArray converted;
        if (Gb18030Encoder().convert(&unitIn, &unitLeft, converted) == 0)
            out.append(converted);
        else
            out.append('?'); // an unpaired surrogate: no character to keep
        in += unitBytes;
        left -= unitBytes;
    }
    return out;
}

QString FromAnsi(const QByteArray& bytes) {
    const char* in = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    QByteArray utf16;
    utf16.reserve(bytes.size() * 2);
    while (left > 0) {
        if (Gb18030Decoder().convert(&in, &left, utf16) == 0)
            break;
        const char16_t replacement =
            static_cast<unsigned char>(*in) == 0x80 ? kEuroSign : kReplacement;
        utf16.append(reinterpret_cast<const char*>(&replacement), sizeof replacement);
        ++in;
        --left;
    }
    return QString(reinterpret_cast<const QChar*>(utf16.constData()),
                   utf16.size() / static_cast<qsizetype>(sizeof(char16_t)));
}

namespace {

// --- Telling UTF-8 from GBK ---

// How many bytes of well-formed multi-byte UTF-8 characters a text must hold per broken sequence
// to count as UTF-8. GBK Chinese text read as UTF-8 has about one broken sequence per character
// and only a few valid bytes (some GBK characters happen to form a two-byte UTF-8 character), so
// a text above this ratio is UTF-8 with a few damaged characters, not GBK.
constexpr qsizetype kUtf8Evidence = 4;

// The UTF-8 sequence that starts at `at`: its length when it is well formed, else the length of
// its longest well-formed beginning (at least one byte, the "maximal subpart" that one
// replacement character stands for).
struct Utf8Sequence {
    qsizetype length = 1;
    bool valid = false;
    bool cutByEnd = false; // a well-formed beginning that the end of the data cut off
};

Utf8Sequence Utf8SequenceAt(QByteArrayView bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {1, true, false};
    qsizetype needed = 0;
    unsigned char low = 0x80; // range of the second byte; later bytes are always 80..BF
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return {1, false, false};
    }
    for (qsizetype i = 1; i < needed; ++i) {
        if (at + i >= bytes.size())
            return {i, false, true};
        const unsigned char next = byte(at + i);
        const bool fits = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        if (!fits)
            return {i, false, false};
    }
    return {needed, true, false};
}

struct Utf8Census {
    qsizetype validBytes = 0;      // in well-formed multi-byte sequences
    qsizetype brokenSequences = 0; // except a last character cut off by the end
};

Utf8Census CountUtf8(QByteArrayView bytes) {
    Utf8Census census;
    for (qsizetype at = 0; at < bytes.size();) {
        const Utf8Sequence sequence = Utf8SequenceAt(bytes, at);
        if (sequence.valid) {
            if (sequence.length > 1)
                census.validBytes += sequence.length;
        } else if (!sequence.cutByEnd) {
            ++census.brokenSequences;
        }
        at += sequence.length;
    }
    return census;
}

// UTF-8 with one U+FFFD for each broken sequence; every well-formed character is kept.
QString DecodeUtf8Replacing(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    qsizetype runStart = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const Utf8Sequence sequence = Utf8SequenceAt(bytes, at);
        if (!sequence.valid) {
            text += QString::fromUtf8(bytes.sliced(runStart, at - runStart));
            text += QChar(kReplacement);
            runStart = at + sequence.length;
        }
        at += sequence.length;
    }
    text += QString::fromUtf8(bytes.sliced(runStart));
    return text;
}

} // namespace

QString DecodeTextFile(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    const Utf8Census census = CountUtf8(bytes);
    if (census.validBytes > 0 && census.validBytes >= kUtf8Evidence * census.brokenSequences)
        return DecodeUtf8Replacing(bytes);
    return FromAnsi(bytes);
}

} // namespace toolkit
