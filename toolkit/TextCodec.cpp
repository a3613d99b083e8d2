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

QByteArray GbkTextBeforeTerminator(const QByteArray& bytes) {
    const auto size = bytes.size();
    for (qsizetype at = 0; at < size; ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == 0x00 || byte == 0x1A)
            return bytes.left(at);
        if (byte >= 0x80 && at + 1 < size) {
            // A lead byte: it and the next byte are one character, unless the next byte is zero,
            // which ends the text before the lead byte.
            if (bytes[at + 1] == '\0')
                return bytes.left(at);
            ++at;
        }
    }
    return bytes;
}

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
    bool ascii = true;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    return FromAnsi(GbkTextBeforeTerminator(bytes));
}

} // namespace toolkit
