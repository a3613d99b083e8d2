// GBK text with GB18030 forms for the rest, over the C library's iconv.
//
// Encoding: every character that GBK (code page 936) holds keeps its GBK bytes; the euro sign is
// therefore the single byte 0x80, as on Windows. Every other character takes its GB18030 form
// (two or four bytes), so nothing typed is lost.
// Decoding: GB18030, which agrees with GBK on every GBK sequence, plus the single byte 0x80 read
// as the euro sign. The GB18030 form of the euro sign (A2 E3) also reads as the euro sign.
// A byte that starts no valid character reads as U+FFFD.
//
// Two groups of characters need more than iconv gives:
// - The tag characters U+E0000-U+E007F, which iconv drops without a word when the target code
//   page lacks them: they take their GB18030 form.
// - 24 private-use characters. GBK put 24 ideographs and vertical forms that Unicode had not yet
//   encoded at two-byte codes mapped to U+E78D-U+E864. iconv reads those codes as the standard
//   characters encoded since (A6 D9 is U+FE10, FE 51 is U+20087) and gives the private-use
//   characters no code at all. As in GB18030-2022, the 18 whose standard character lies in the
//   Basic Multilingual Plane take the four-byte code that GB18030-2005 gave that character
//   (U+E78D is 84 31 82 36). The other six have no code that a standard decoder does not read as
//   another character, so they take the first six four-byte codes after the one of U+FFFF
//   (84 31 A5 30 to 84 31 A5 35), which no character uses.
#include "toolkit/TextCodec.h"

#include <QStringDecoder>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <vector>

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

// The encoders read code points (glibc's wchar_t is UCS-4 in the machine's byte order): with a
// single conversion step, iconv stops at a character the code page lacks without converting its
// input a second time, which from UTF-16 costs time in proportion to the rest of the text.
static_assert(sizeof(wchar_t) == sizeof(char32_t));

Converter& GbkEncoder() {
    thread_local Converter converter("GBK", "WCHAR_T");
    return converter;
}

Converter& Gb18030Encoder() {
    thread_local Converter converter("GB18030", "WCHAR_T");
    return converter;
}

Converter& Gb18030Decoder() {
    thread_local Converter converter(kUtf16, "GB18030");
    return converter;
}

// A private-use character iconv cannot carry, and its four-byte code.
struct PrivateUseCode {
    char16_t character;
    char bytes[4];
};

constexpr PrivateUseCode kPrivateUseCodes[] = {
    // Vertical forms U+FE10-U+FE19 at A6 D9-A6 DF, A6 EC, A6 ED, A6 F3.
    {0xE78D, {'\x84', '\x31', '\x82', '\x36'}},
    {0xE78E, {'\x84', '\x31', '\x82', '\x38'}},
    {0xE78F, {'\x84', '\x31', '\x82', '\x37'}},
    {0xE790, {'\x84', '\x31', '\x82', '\x39'}},
    {0xE791, {'\x84', '\x31', '\x83', '\x30'}},
    {0xE792, {'\x84', '\x31', '\x83', '\x31'}},
    {0xE793, {'\x84', '\x31', '\x83', '\x32'}},
    {0xE794, {'\x84', '\x31', '\x83', '\x33'}},
    {0xE795, {'\x84', '\x31', '\x83', '\x34'}},
    {0xE796, {'\x84', '\x31', '\x83', '\x35'}},
    // Ideographs U+9FB4-U+9FBB at FE 59, FE 61, FE 66, FE 67, FE 6D, FE 7E, FE 90, FE A0.
    {0xE81E, {'\x82', '\x35', '\x90', '\x37'}},
    {0xE826, {'\x82', '\x35', '\x90', '\x38'}},
    {0xE82B, {'\x82', '\x35', '\x90', '\x39'}},
    {0xE82C, {'\x82', '\x35', '\x91', '\x30'}},
    {0xE832, {'\x82', '\x35', '\x91', '\x31'}},
    {0xE843, {'\x82', '\x35', '\x91', '\x32'}},
    {0xE854, {'\x82', '\x35', '\x91', '\x33'}},
    {0xE864, {'\x82', '\x35', '\x91', '\x34'}},
    // Ideographs outside the Basic Multilingual Plane at FE 51, FE 52, FE 53, FE 6C, FE 76, FE 91.
    {0xE816, {'\x84', '\x31', '\xA5', '\x30'}},
    {0xE817, {'\x84', '\x31', '\xA5', '\x31'}},
    {0xE818, {'\x84', '\x31', '\xA5', '\x32'}},
    {0xE831, {'\x84', '\x31', '\xA5', '\x33'}},
    {0xE83B, {'\x84', '\x31', '\xA5', '\x34'}},
    {0xE855, {'\x84', '\x31', '\xA5', '\x35'}},
};

const PrivateUseCode* CodeOfCharacter(char32_t character) {
    if (character < 0xE78D || character > 0xE864)
        return nullptr;
    for (const PrivateUseCode& code : kPrivateUseCodes) {
        if (code.character == character)
            return &code;
    }
    return nullptr;
}

// The private-use code that the `left` bytes at `in` start with, if any.
const PrivateUseCode* CodeAt(const char* in, size_t left) {
    if (left < 4)
        return nullptr;
    for (const PrivateUseCode& code : kPrivateUseCodes) {
        if (std::memcmp(code.bytes, in, 4) == 0)
            return &code;
    }
    return nullptr;
}

bool IsTagCharacter(char32_t character) {
    return character >= 0xE0000 && character <= 0xE007F;
}

// Appends the GB18030 form of `character`, or "?" for an unpaired surrogate.
void AppendGb18030Form(char32_t character, QByteArray& out) {
    const char* in = reinterpret_cast<const char*>(&character);
    size_t left = sizeof character;
    QByteArray converted;
    if (Gb18030Encoder().convert(&in, &left, converted) == 0)
        out.append(converted);
    else
        out.append('?'); // an unpaired surrogate: no character to keep
}

// Appends the bytes of `count` code points that hold no tag and no private-use character of the
// table: GBK where GBK has the character, its GB18030 form elsewhere.
void AppendConverted(const char32_t* characters, size_t count, QByteArray& out) {
    const char* in = reinterpret_cast<const char*>(characters);
    size_t left = count * sizeof(char32_t);
    while (left > 0) {
        if (GbkEncoder().convert(&in, &left, out) == 0)
            break;
        AppendGb18030Form(*reinterpret_cast<const char32_t*>(in), out);
        in += sizeof(char32_t);
        left -= sizeof(char32_t);
    }
}

// Appends the bytes of a block of code points.
void AppendBlock(const std::vector<char32_t>& block, QByteArray& out) {
    size_t start = 0; // the first code point not yet converted
    for (size_t i = 0; i < block.size(); ++i) {
        const PrivateUseCode* code = CodeOfCharacter(block[i]);
        if (!code && !IsTagCharacter(block[i]))
            continue;
        AppendConverted(block.data() + start, i - start, out);
        if (code)
            out.append(code->bytes, 4);
        else
            AppendGb18030Form(block[i], out);
        start = i + 1;
    }
    AppendConverted(block.data() + start, block.size() - start, out);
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
    // Block by block of code points; an unpaired surrogate stays as its own value, which no code
    // page holds.
    constexpr qsizetype kBlockSize = 16384;
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    QByteArray out;
    out.reserve(size * 2);
    std::vector<char32_t> block;
    block.reserve(kBlockSize);
    for (qsizetype i = 0; i < size; ++i) {
        char32_t character = units[i];
        if (QChar::isHighSurrogate(units[i]) && i + 1 < size &&
            QChar::isLowSurrogate(units[i + 1])) {
            character = QChar::surrogateToUcs4(units[i], units[i + 1]);
            ++i;
        }
        block.push_back(character);
        if (qsizetype(block.size()) == kBlockSize) {
            AppendBlock(block, out);
            block.clear();
        }
    }
    AppendBlock(block, out);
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
        char16_t character = kReplacement;
        size_t taken = 1;
        if (const PrivateUseCode* code = CodeAt(in, left)) {
            character = code->character;
            taken = 4;
        } else if (static_cast<unsigned char>(*in) == 0x80) {
            character = kEuroSign;
        }
        utf16.append(reinterpret_cast<const char*>(&character), sizeof character);
        in += taken;
        left -= taken;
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
    return FromAnsi(GbkTextBeforeTerminator(bytes));
}

} // namespace toolkit
