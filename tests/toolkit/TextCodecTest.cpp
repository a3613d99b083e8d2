// The text code page: GBK bytes for GBK characters, GB18030 forms for the rest, and the choice of
// encoding for text files.
#include "toolkit/TextCodec.h"

#include <QTest>

using namespace toolkit;

class TextCodecTest : public QObject {
    Q_OBJECT

private slots:
    void encodesAndDecodes_data();
    void encodesAndDecodes();
    void decodesOtherSequences_data();
    void decodesOtherSequences();
    void decodesTextFiles_data();
    void decodesTextFiles();
    void endsGbkTextAtItsTerminator_data();
    void endsGbkTextAtItsTerminator();
};

void TextCodecTest::encodesAndDecodes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ASCII with line break")
        << QStringLiteral("Hello, 1=2\r\n[x]") << QByteArray("Hello, 1=2\r\n[x]");
    QTest::newRow("中") << QStringLiteral("中") << QByteArray("\xD6\xD0");
    QTest::newRow("GBK sentence") << QStringLiteral("朗读速度：正常速度")
                                  << QByteArray("\xC0\xCA\xB6\xC1\xCB\xD9\xB6\xC8\xA3\xBA"
                                                "\xD5\xFD\xB3\xA3\xCB\xD9\xB6\xC8");
    QTest::newRow("GBK-only extension character 镕")
        << QStringLiteral("镕") << QByteArray("\xE9\x46");
    QTest::newRow("euro sign as in code page 936") << QStringLiteral("€") << QByteArray("\x80");
    QTest::newRow("emoji, four-byte form")
        << QStringLiteral("\U0001F600") << QByteArray("\x94\x39\xFC\x36");
    QTest::newRow("CJK extension B 𠀀, four-byte form")
        << QStringLiteral("\U00020000") << QByteArray("\x95\x32\x82\x36");
    QTest::newRow("BMP character GBK lacks (ḿ U+1E3F)")
        << QStringLiteral("\u1E3F") << QByteArray("\xA8\xBC");
    QTest::newRow("mixed") << QStringLiteral("a中\U0001F600b€")
                           << QByteArray("a\xD6\xD0\x94\x39\xFC\x36"
                                         "b\x80");
}

// The bytes are exact, and the text comes back unchanged.
void TextCodecTest::encodesAndDecodes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToAnsi(text).toHex(' '), bytes.toHex(' '));
    QCOMPARE(FromAnsi(bytes), text);
}

void TextCodecTest::decodesOtherSequences_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("GB18030 form of the euro sign") << QByteArray("\xA2\xE3") << QStringLiteral("€");
    QTest::newRow("lead byte cut off at the end")
        << QByteArray("a\xD6") << QStringLiteral("a\uFFFD");
    QTest::newRow("byte FF") << QByteArray("\xFF"
                                           "b")
                             << QStringLiteral("\uFFFDb");
    QTest::newRow("zero byte kept")
        << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + u'b');
}

// Bytes the encoder never writes still decode without losing the rest.
void TextCodecTest::decodesOtherSequences() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(FromAnsi(bytes), text);
}

void TextCodecTest::decodesTextFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const QString chinese = QStringLiteral("中文 text\r\n");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ASCII") << QByteArray("plain\r\n") << QStringLiteral("plain\r\n");
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + chinese.toUtf8() << chinese;
    QTest::newRow("UTF-8 BOM on ASCII") << QByteArray("\xEF\xBB\xBF"
                                                      "abc")
                                        << QStringLiteral("abc");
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
    QTest::newRow("GBK") << QByteArray("\xD6\xD0\xCE\xC4 text\r\n") << chinese;
    // D6 D0 C3 C0 happens to be no valid UTF-8: read as GBK "中美".
    QTest::newRow("GBK that is not UTF-8")
        << QByteArray("\xD6\xD0\xC3\xC0") << QStringLiteral("中美");
    // "中" and the first byte of "文": no longer UTF-8, so read as GBK (涓, then a user-defined
    // two-byte character).
    QTest::newRow("UTF-8 cut inside a character reads as GBK")
        << QByteArray("\xE4\xB8\xAD\xE6") << QStringLiteral("\u6D93\uE15F");
}

void TextCodecTest::decodesTextFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeTextFile(bytes), text);
}

// A GBK text file ends at 0x00 or 0x1A, or at a lead byte followed by 0x00; the second byte of a
// pair is never a terminator. Text in a Unicode encoding is not cut.
void TextCodecTest::endsGbkTextAtItsTerminator_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("0x1A after GBK") << QByteArray("\xD6\xD0"
                                                  "a\x1A"
                                                  "rest")
                                    << QStringLiteral("中a");
    QTest::newRow("0x1A first") << QByteArray("\x1A"
                                              "rest")
                                << QString();
    QTest::newRow("0x00 in ASCII") << QByteArray("ab\0cd", 5) << QStringLiteral("ab");
    QTest::newRow("0x00 after GBK") << QByteArray("\xD6\xD0\0\xCE\xC4", 5) << QStringLiteral("中");
    QTest::newRow("lead byte followed by 0x00")
        << QByteArray("\xD6\xD0\xCE\0\xCE\xC4", 6) << QStringLiteral("中");
    QTest::newRow("0x1A as the second byte of a pair") << QByteArray("\x81\x1A"
                                                                     "b\x1A"
                                                                     "c")
                                                       << QStringLiteral("\uFFFD\u001Ab");
    QTest::newRow("lead byte at the very end") << QByteArray("a\xD6") << QStringLiteral("a\uFFFD");
    QTest::newRow("euro sign at the very end") << QByteArray("a\x80") << QStringLiteral("a€");
    QTest::newRow("no terminator") << QByteArray("\xD6\xD0\xCE\xC4") << QStringLiteral("中文");
    QTest::newRow("UTF-8 with BOM keeps its zero byte")
        << QByteArray("\xEF\xBB\xBF"
                      "a\0b",
                      6)
        << QString(QStringLiteral("a") + QChar(0) + u'b');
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
