// The text code page: GBK bytes for GBK characters, GB18030 forms for the rest, and the choice of
// encoding for text files.
#include "toolkit/TextCodec.h"

#include <QSet>
#include <QStringList>
#include <QTest>

using namespace toolkit;

// QTest runs each test slot once for every row of the _data slot with the same name; each QFETCH
// must match a column's name and type exactly, or the test aborts.
class TextCodecTest : public QObject {
    Q_OBJECT

private slots:
    void encodesAndDecodes_data();
    void encodesAndDecodes();
    void decodesOtherSequences_data();
    void decodesOtherSequences();
    void everyCharacterRoundTrips();
    void decodesTextFiles_data();
    void decodesTextFiles();
    void decodesBrokenUtf8_data();
    void decodesBrokenUtf8();
    void endsGbkTextAtItsTerminator_data();
    void endsGbkTextAtItsTerminator();
};

// Every row is checked in both directions, so each one is a round trip: ToAnsi must produce
// exactly these bytes, and FromAnsi must give back exactly this text.
void TextCodecTest::encodesAndDecodes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // Empty text and empty bytes map to each other, and a null QString compares equal to an empty
    // decoded string.
    QTest::newRow("empty") << QString() << QByteArray();
    // Bytes below 0x80 stand for themselves, CR LF included, so plain ASCII passes through byte
    // for byte.
    QTest::newRow("ASCII with line break")
        << QStringLiteral("Hello, 1=2\r\n[x]") << QByteArray("Hello, 1=2\r\n[x]");
    QTest::newRow("中") << QStringLiteral("中") << QByteArray("\xD6\xD0");
    QTest::newRow("GBK sentence") << QStringLiteral("朗读速度：正常速度")
                                  << QByteArray("\xC0\xCA\xB6\xC1\xCB\xD9\xB6\xC8\xA3\xBA"
                                                "\xD5\xFD\xB3\xA3\xCB\xD9\xB6\xC8");
    // The second byte of this pair, 0x46, lies in the ASCII range, so after a lead byte the
    // decoder must take such a byte as part of the pair.
    QTest::newRow("GBK-only extension character 镕")
        << QStringLiteral("镕") << QByteArray("\xE9\x46");
    // Here 0x80 alone is the euro sign rather than a lead byte; decodesOtherSequences shows a
    // two-byte form that also decodes to it.
    QTest::newRow("euro sign as in code page 936") << QStringLiteral("€") << QByteArray("\x80");
    // In a QString this character is a surrogate pair, so the encoder must join the two halves and
    // write one four-byte form instead of encoding each half.
    QTest::newRow("emoji, four-byte form")
        << QStringLiteral("\U0001F600") << QByteArray("\x94\x39\xFC\x36");
    QTest::newRow("CJK extension B 𠀀, four-byte form")
        << QStringLiteral("\U00020000") << QByteArray("\x95\x32\x82\x36");
    // Not every character outside GBK takes four bytes: this one gets a two-byte code.
    QTest::newRow("BMP character GBK lacks (ḿ U+1E3F)")
        << QStringLiteral("\u1E3F") << QByteArray("\xA8\xBC");
    // Codes GBK left to user-defined characters now hold standard characters, which keep them.
    QTest::newRow("vertical comma U+FE10 at A6 D9")
        << QStringLiteral("\uFE10") << QByteArray("\xA6\xD9");
    QTest::newRow("ideograph U+9FB4 at FE 59")
        << QStringLiteral("\u9FB4") << QByteArray("\xFE\x59");
    // A character above U+FFFF that has a two-byte code; decodesOtherSequences shows that its
    // four-byte form also decodes to it, although the encoder writes only this pair.
    QTest::newRow("ideograph U+20087 at FE 51")
        << QStringLiteral("\U00020087") << QByteArray("\xFE\x51");
    // U+E000 keeps its two-byte code, unlike the private-use characters in the rows that follow.
    QTest::newRow("user-defined U+E000 at AA A1")
        << QStringLiteral("\uE000") << QByteArray("\xAA\xA1");
    // The private-use characters those codes stood for take four-byte codes.
    QTest::newRow("private-use U+E78D")
        << QStringLiteral("\uE78D") << QByteArray("\x84\x31\x82\x36");
    QTest::newRow("private-use U+E78E")
        << QStringLiteral("\uE78E") << QByteArray("\x84\x31\x82\x38");
    QTest::newRow("private-use U+E796")
        << QStringLiteral("\uE796") << QByteArray("\x84\x31\x83\x35");
    // U+E81E and U+E864 begin with 82 35 rather than 84 31, so the rows cover more than one
    // four-byte range.
    QTest::newRow("private-use U+E81E")
        << QStringLiteral("\uE81E") << QByteArray("\x82\x35\x90\x37");
    QTest::newRow("private-use U+E864")
        << QStringLiteral("\uE864") << QByteArray("\x82\x35\x91\x34");
    QTest::newRow("private-use U+E816")
        << QStringLiteral("\uE816") << QByteArray("\x84\x31\xA5\x30");
    QTest::newRow("private-use U+E855")
        << QStringLiteral("\uE855") << QByteArray("\x84\x31\xA5\x35");
    // A character in plane 14 checks that four-byte forms are worked out across the whole range
    // above U+FFFF, not only near the emoji.
    QTest::newRow("tag character U+E0001, four-byte form")
        << QStringLiteral("\U000E0001") << QByteArray("\xD3\x36\x95\x39");
    // Four supplementary characters give 16 bytes, each character's four-byte form in turn.
    QTest::newRow("tag sequence of a flag")
        << QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E007F")
        << QByteArray("\x94\x39\xC8\x32\xD3\x36\xA0\x31\xD3\x36\x9F\x36\xD3\x36\xA2\x35");
    // Widths of 2, 4, 2, 4 and 1 bytes follow one another, so a miscount of the bytes one
    // character uses would throw off every character after it.
    QTest::newRow("private-use and tag between GBK text")
        << QStringLiteral("中\uE78D文\U000E0020a")
        << QByteArray("\xD6\xD0\x84\x31\x82\x36\xCE\xC4\xD3\x36\x99\x30"
                      "a");
    // Five characters take 1 + 2 + 4 + 1 + 1 = 9 bytes.
    QTest::newRow("mixed") << QStringLiteral("a中\U0001F600b€")
                           << QByteArray("a\xD6\xD0\x94\x39\xFC\x36"
                                         "b\x80");
}

// The bytes are exact, and the text comes back unchanged.
void TextCodecTest::encodesAndDecodes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Comparing spaced hex strings makes a failure print readable byte values instead of raw GBK
    // bytes.
    QCOMPARE(ToAnsi(text).toHex(' '), bytes.toHex(' '));
    QCOMPARE(FromAnsi(bytes), text);
}

// These rows are decoded only, because ToAnsi never writes these bytes.
void TextCodecTest::decodesOtherSequences_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // ToAnsi writes 0x80 for the euro sign, yet these two bytes decode to it too; since two byte
    // forms give one character, this row cannot be a round trip.
    QTest::newRow("GB18030 form of the euro sign") << QByteArray("\xA2\xE3") << QStringLiteral("€");
    // A lead byte with nothing after it becomes one U+FFFD, and the ASCII before it is kept.
    QTest::newRow("lead byte cut off at the end")
        << QByteArray("a\xD6") << QStringLiteral("a\uFFFD");
    // 0xFF starts no pair: it alone is replaced, and b is read as ASCII rather than taken as a
    // trail byte.
    QTest::newRow("byte FF") << QByteArray("\xFF"
                                           "b")
                             << QStringLiteral("\uFFFDb");
    QTest::newRow("four-byte form of U+20087")
        << QByteArray("\x95\x32\x90\x31") << QStringLiteral("\U00020087");
    // Traced: 84 becomes U+FFFD, 0x31 is read back as the character 1, and the lone 82 becomes
    // U+FFFD; the decoder falls back one byte at a time instead of dropping all three.
    QTest::newRow("private-use code cut off at the end")
        << QByteArray("\x84\x31\x82") << QStringLiteral("\uFFFD1\uFFFD");
    // A four-byte form that has the right shape but holds no character is not taken whole; it
    // gives the same pattern of U+FFFD, 1, U+FFFD, 6.
    QTest::newRow("unused four-byte code after the private-use ones")
        << QByteArray("\x84\x31\xA5\x36") << QStringLiteral("\uFFFD1\uFFFD6");
    // FromAnsi treats a zero byte as ordinary text; the length 3 is needed because without it the
    // literal would stop at the zero.
    QTest::newRow("zero byte kept")
        << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + u'b');
}

// Bytes the encoder never writes still decode without losing the rest.
void TextCodecTest::decodesOtherSequences() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(FromAnsi(bytes), text);
}

// Every Unicode scalar value, alone and in one text, comes back unchanged, and no two characters
// share their bytes.
void TextCodecTest::everyCharacterRoundTrips() {
    // All the characters are also joined into one string, so errors that appear only between
    // neighbouring characters are caught too.
    QString all;
    QSet<QByteArray> seen;
    QStringList lost;
    // Covers 0 to 0x10FFFF, which is 1,114,112 code points; skipping the 2,048 surrogates leaves
    // 1,112,064 characters, and the loop ends when c reaches 0x110000.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // A lone surrogate is not a scalar value and cannot be made into valid text.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString character = QString::fromUcs4(&c, 1);
        all += character;
        const QByteArray bytes = ToAnsi(character);
        // A character is lost if its bytes decode to anything else, or if an earlier character
        // already produced the same bytes.
        if (FromAnsi(bytes) != character || seen.contains(bytes))
            lost += QStringLiteral("U+%1").arg(quint32(c), 4, 16, QLatin1Char('0')).toUpper();
        seen.insert(bytes);
    }
    // Comparing at most ten names against an empty string makes a failure list the first lost
    // characters instead of only giving a count.
    QCOMPARE(lost.mid(0, 10).join(u' '), QString());
    QCOMPARE(lost.size(), 0);
    // QVERIFY prints no values, so a failure here does not dump a string of over a million
    // characters.
    QVERIFY(FromAnsi(ToAnsi(all)) == all);
}

// DecodeTextFile chooses the encoding itself: a byte-order mark decides it and is removed, and
// without a mark these rows fix which byte patterns are read as UTF-8 and which as GBK.
void TextCodecTest::decodesTextFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const QString chinese = QStringLiteral("中文 text\r\n");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ASCII") << QByteArray("plain\r\n") << QStringLiteral("plain\r\n");
    // The three-byte mark is dropped; it does not appear as U+FEFF in the text.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + chinese.toUtf8() << chinese;
    QTest::newRow("UTF-8 BOM on ASCII") << QByteArray("\xEF\xBB\xBF"
                                                      "abc")
                                        << QStringLiteral("abc");
    // Each UTF-16 input is built from the text's own code units, low byte first after FF FE and
    // high byte first after FE FF; every character here is in the BMP, so each is one unit.
    QByteArray le("\xFF\xFE");
    QByteArray be("\xFE\xFF");
    for (const QChar c : chinese) {
        le += char(c.unicode() & 0xFF);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xFF);
    }
    QTest::newRow("UTF-16LE with BOM") << le << chinese;
    QTest::newRow("UTF-16BE with BOM") << be << chinese;
    QTest::newRow("UTF-8 without BOM") << chinese.toUtf8() << chinese;
    // ASCII alone cannot decide the encoding; the GBK pairs are not UTF-8, so the whole file is
    // read as GBK, its ASCII included.
    QTest::newRow("GBK") << QByteArray("\xD6\xD0\xCE\xC4 text\r\n") << chinese;
    // D6 D0 C3 C0 happens to be no valid UTF-8: read as GBK "中美".
    QTest::newRow("GBK that is not UTF-8")
        << QByteArray("\xD6\xD0\xC3\xC0") << QStringLiteral("中美");
    // The input is made with ToAnsi, so this row relies on the encoder rows being right;
    // full-width punctuation must not be taken for UTF-8.
    QTest::newRow("GBK sentence with full-width punctuation")
        << ToAnsi(QStringLiteral("欢迎使用Lirvane！程序即将开始朗读，请稍候。。"))
        << QStringLiteral("欢迎使用Lirvane！程序即将开始朗读，请稍候。。");
    // CE B3 is also the UTF-8 form of γ, but D6 D0 is no UTF-8: one coincidence is no evidence.
    QTest::newRow("GBK whose first character is also UTF-8")
        << QByteArray("\xCE\xB3\xD6\xD0") << QStringLiteral("纬中");
    // A GBK file cut inside a pair is still read as GBK: the first pair decodes, and only the lead
    // byte left dangling becomes U+FFFD.
    QTest::newRow("GBK cut inside its last character")
        << QByteArray("\xD6\xD0\xCE") << QStringLiteral("中\uFFFD");
}

// UTF-8 with a few broken sequences stays UTF-8: only the broken bytes are replaced, one U+FFFD
// for each broken sequence.
void TextCodecTest::decodesBrokenUtf8_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // The long sentence puts plenty of valid multi-byte UTF-8 around each fault; the short rows
    // build 中 and 文 from their bytes.
    const QString sentence = QStringLiteral("程序即将开始朗读，请稍候。");
    const QByteArray utf8 = sentence.toUtf8();
    const QByteArray zhong("\xE4\xB8\xAD"); // 中
    const QByteArray wen("\xE6\x96\x87");   // 文
    // The two bytes left of a cut sequence give a single U+FFFD, not one for each byte.
    QTest::newRow("last character cut after two of three bytes")
        << zhong + wen.left(2) << QStringLiteral("中\uFFFD");
    QTest::newRow("last character cut after its first byte")
        << zhong + wen.left(1) << QStringLiteral("中\uFFFD");
    QTest::newRow("emoji missing its last byte inside the text")
        << utf8 + "\xF0\x9F\x98" + utf8 << sentence + QStringLiteral("\uFFFD") + sentence;
    QTest::newRow("long text cut at the end")
        << utf8 + utf8 + wen.left(2) << sentence + sentence + QStringLiteral("\uFFFD");
    QTest::newRow("character missing its last byte inside the text")
        << zhong + wen.left(2) + zhong << QStringLiteral("中\uFFFD中");
    QTest::newRow("single bad byte FF")
        << utf8 + "\xFF" + utf8 << sentence + QStringLiteral("\uFFFD") + sentence;
    QTest::newRow("stray continuation byte")
        << zhong + "\x80" + wen << QStringLiteral("中\uFFFD文");
    QTest::newRow("Latin-1 byte among UTF-8")
        << QByteArray("caf\xE9 ") + utf8 << QStringLiteral("caf\uFFFD ") + sentence;
    // C0 can never start a valid sequence, so C0 and AF are each a broken sequence of their own,
    // which gives two U+FFFD.
    QTest::newRow("overlong slash")
        << utf8 + "\xC0\xAF" + utf8 << sentence + QStringLiteral("\uFFFD\uFFFD") + sentence;
    // After ED only 80..9F may follow, so A0 breaks the sequence at once; ED, A0 and 80 each
    // become one U+FFFD.
    QTest::newRow("encoded surrogate")
        << utf8 + "\xED\xA0\x80" << sentence + QStringLiteral("\uFFFD\uFFFD\uFFFD");
    // After F4 only 80..8F may follow, so 90 breaks the sequence, and all four bytes are replaced
    // one by one.
    QTest::newRow("above U+10FFFF")
        << utf8 + "\xF4\x90\x80\x80" + utf8 << sentence + QString(4, QChar(0xFFFD)) + sentence;
    // A bad byte at the very start must not send the file to GBK.
    QTest::newRow("broken bytes at the start")
        << QByteArray("\xFF") + utf8 << QStringLiteral("\uFFFD") + sentence;
}

void TextCodecTest::decodesBrokenUtf8() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeTextFile(bytes), text);
}

void TextCodecTest::decodesTextFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeTextFile(bytes), text);
}

// A GBK text file ends at 0x00 or 0x1A, or at a lead byte followed by 0x00; the second byte of a
// pair is never a terminator. Text in a Unicode encoding is not cut.
void TextCodecTest::endsGbkTextAtItsTerminator_data() {
    // These rows go through DecodeTextFile, so the encoding is chosen first and only GBK text is
    // cut.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // The text ends at 0x1A, and everything after it is dropped as well.
    QTest::newRow("0x1A after GBK") << QByteArray("\xD6\xD0"
                                                  "a\x1A"
                                                  "rest")
                                    << QStringLiteral("中a");
    // A terminator as the first byte gives empty text.
    QTest::newRow("0x1A first") << QByteArray("\x1A"
                                              "rest")
                                << QString();
    QTest::newRow("0x00 in ASCII") << QByteArray("ab\0cd", 5) << QStringLiteral("ab");
    QTest::newRow("0x00 after GBK") << QByteArray("\xD6\xD0\0\xCE\xC4", 5) << QStringLiteral("中");
    // A lead byte followed by 0x00 is dropped together with the zero, not replaced with U+FFFD; a
    // lead byte at the very end is replaced instead (row below).
    QTest::newRow("lead byte followed by 0x00")
        << QByteArray("\xD6\xD0\xCE\0\xCE\xC4", 6) << QStringLiteral("中");
    // Traced: 81 1A is no valid pair, so 81 becomes U+FFFD and 0x1A is kept as the character
    // U+001A; b follows, then the next 0x1A stands alone and ends the text, so c is lost.
    QTest::newRow("0x1A as the second byte of a pair") << QByteArray("\x81\x1A"
                                                                     "b\x1A"
                                                                     "c")
                                                       << QStringLiteral("\uFFFD\u001Ab");
    QTest::newRow("lead byte at the very end") << QByteArray("a\xD6") << QStringLiteral("a\uFFFD");
    // 0x80 is a whole character, the euro sign, so at the end it is not treated as a cut-off lead
    // byte.
    QTest::newRow("euro sign at the very end") << QByteArray("a\x80") << QStringLiteral("a€");
    QTest::newRow("no terminator") << QByteArray("\xD6\xD0\xCE\xC4") << QStringLiteral("中文");
    QTest::newRow("UTF-8 with BOM keeps its zero byte")
        << QByteArray("\xEF\xBB\xBF"
                      "a\0b",
                      6)
        << QString(QStringLiteral("a") + QChar(0) + u'b');
    // Under a UTF-16LE mark the zero bytes are the high halves of code units, and 0x1A decodes to
    // U+001A instead of ending the text.
    QTest::newRow("UTF-16LE keeps its zero bytes") << QByteArray("\xFF\xFE"
                                                                 "a\0\x1A\0",
                                                                 6)
                                                   << QStringLiteral("a\u001A");
}

void TextCodecTest::endsGbkTextAtItsTerminator() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeTextFile(bytes), text);
}

QTEST_GUILESS_MAIN(TextCodecTest)
#include "TextCodecTest.moc"
