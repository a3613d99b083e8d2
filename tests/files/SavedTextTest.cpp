// The saved copy of the text box: its encoding, the ini round trip, clear and restore.
#include "files/SavedText.h"
#include "toolkit/Components.h"
#include "toolkit/IniFile.h"
#include "toolkit/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Each test function runs against its own ini file, qmt.ini inside an "encounter" subfolder of a
// fresh temporary folder, so nothing stored by one test reaches the next.
class SavedTextTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function. Replacing dir_ deletes the previous temporary folder with
    // its files. The subfolder is created here because saving into a missing folder writes nothing
    // (see missingFolderWritesNothing).
    void init();

    void encodingRoundTrip_data();
    void encodingRoundTrip();

    void longTextComesBackWholeAfterClearAndRestore();
    void everyCharacterComesBack();
    void charactersOutsideGbkComeBackAfterClearAndRestore_data();
    void charactersOutsideGbkComeBackAfterClearAndRestore();
    void fileOfAnEarlierVersionRestores();
    void restoreWithNothingStoredEmptiesTheBox_data();
    void restoreWithNothingStoredEmptiesTheBox();
    void restoreDoesNotSaveTheReplacedContent();
    void clearStoresEmptiesAndFocuses();
    void missingFolderWritesNothing();

private:
    QString storedValue() const {
        return toolkit::GetProfileStringWhole(files::kSavedTextSection, files::kSavedTextKey,
                                              QStringLiteral("<none>"), file_);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString file_;
};

void SavedTextTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("encounter")));
    file_ = dir_->filePath(QStringLiteral("encounter/qmt.ini"));
}

// `text` is null for values that only come from damaged files. `bytes` is what the value decodes
// to.
void SavedTextTest::encodingRoundTrip_data() {
    // text is the box content, value is the stored string, and bytes is what value decodes to
    // before FromAnsi turns it back into text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("bytes");

    // The value is the text's ANSI bytes written as comma-separated decimals: "ab" becomes 97 and
    // 98, so "97,98".
    QTest::newRow("latin") << QStringLiteral("ab") << QStringLiteral("97,98") << QByteArray("ab");
    QTest::newRow("chinese") << QStringLiteral("中") << QStringLiteral("214,208")
                             << QByteArray("\xD6\xD0");
    QTest::newRow("mixed") << QStringLiteral("中文 English")
                           << QStringLiteral("214,208,206,196,32,69,110,103,108,105,115,104")
                           << QByteArray("\xD6\xD0\xCE\xC4 English");
    QTest::newRow("line break") << QStringLiteral("a\r\nb") << QStringLiteral("97,13,10,98")
                                << QByteArray("a\r\nb");
    QTest::newRow("ini syntax") << QStringLiteral("[LOVE]\r\nqmt=x;\"")
                                << QStringLiteral(
                                       "91,76,79,86,69,93,13,10,113,109,116,61,120,59,34")
                                << QByteArray("[LOVE]\r\nqmt=x;\"");
    // A character outside GBK takes four bytes and still makes the round trip.
    QTest::newRow("outside GBK") << QStringLiteral("😀") << QStringLiteral("148,57,252,54")
                                 << QByteArray("\x94\x39\xFC\x36");
    // An empty text stores an empty value, which decodes to no bytes.
    QTest::newRow("empty") << QString("") << QString("") << QByteArray();

    // A null QString, unlike the empty row above, tells encodingRoundTrip to skip the encode check
    // and to write value straight into the file.
    const QString damaged;
    // An empty piece ends decoding: "97,,98" keeps only "a", a trailing comma loses nothing, and a
    // leading one leaves nothing.
    QTest::newRow("doubled comma ends the text")
        << damaged << QStringLiteral("97,,98") << QByteArray("a");
    QTest::newRow("trailing comma dropped")
        << damaged << QStringLiteral("97,98,") << QByteArray("ab");
    QTest::newRow("leading empty piece") << damaged << QStringLiteral(",97") << QByteArray();
    // Only each number's low 8 bits are kept: 300 gives 300 - 256 = 44 (0x2C), -1 gives 0xFF, and
    // 321 gives 321 - 256 = 65 (0x41, "A").
    QTest::newRow("low 8 bits") << damaged << QStringLiteral("300,-1,321")
                                << QByteArray("\x2C\xFF\x41");
    // Pieces are read as leading numbers. For example, 6.5e1 is 65 ("A") and .5e2 is 50 ("2").
    // 65.9 truncates to 65, and -190.9 truncates to -190, whose low 8 bits are 66 ("B").
    QTest::newRow("leading blanks")
        << damaged << QStringLiteral("65, 66,\t67") << QByteArray("ABC");
    QTest::newRow("exponent") << damaged << QStringLiteral("6.5e1,.5e2") << QByteArray("A2");
    QTest::newRow("trailing letters") << damaged << QStringLiteral("65abc,66e") << QByteArray("AB");
    QTest::newRow("truncated toward zero")
        << damaged << QStringLiteral("65.9,+66,-190.9") << QByteArray("ABB");
    // A piece with no number, including "0x41", ends the text there. An overflowing 1e999 does the
    // same after "A".
    QTest::newRow("no number ends the text")
        << damaged << QStringLiteral("65,abc,66") << QByteArray("A");
    QTest::newRow("hex is no number") << damaged << QStringLiteral("0x41") << QByteArray();
    QTest::newRow("huge numbers") << damaged << QStringLiteral("65,1e999") << QByteArray("A");
}

void SavedTextTest::encodingRoundTrip() {
    QFETCH(QString, text);
    QFETCH(QString, value);
    QFETCH(QByteArray, bytes);
    // The expected text is what FromAnsi makes of the bytes, so damaged rows compare against
    // whatever those bytes decode to.
    const QString decoded = toolkit::FromAnsi(bytes);

    if (!text.isNull())
        QCOMPARE(files::EncodeSavedText(text), value);
    QCOMPARE(files::DecodeSavedText(value), decoded);

    // Through the ini file and the text box.
    toolkit::EditBox box;
    // Damaged values cannot come from SaveText, so they are written into the file directly.
    if (text.isNull()) {
        QVERIFY(toolkit::WriteProfileString(files::kSavedTextSection, files::kSavedTextKey, value,
                                            file_));
    } else {
        files::SaveText(text, file_);
        QCOMPARE(storedValue(), value);
    }
    // Preloading the box proves that RestoreText replaces its content, even for rows that restore
    // an empty text.
    box.setContent(QStringLiteral("replaced"));
    files::RestoreText(box, file_);
    QCOMPARE(box.content(), text.isNull() ? decoded : text);
}

// The line is repeated until it holds at least 20000 characters and is then cut to exactly 20000.
// The size check comes before the full compare, so a shortened result fails with the two sizes
// rather than two huge strings.
void SavedTextTest::longTextComesBackWholeAfterClearAndRestore() {
    QString text;
    const QString line = QStringLiteral("朗读测试中文文本，第%1行。\r\n");
    for (int i = 0; text.size() < 20000; ++i)
        text += line.arg(i);
    text.truncate(20000);
    toolkit::EditBox box;
    box.setContent(text);

    // ClearText stores the box content before emptying the box, so the restore below has the whole
    // text to bring back.
    files::ClearText(box, file_);
    QCOMPARE(box.content(), QString());
    files::RestoreText(box, file_);

    QCOMPARE(box.content().size(), text.size());
    QCOMPARE(box.content(), text);
}

// Every Unicode scalar value but U+0000 (the stored value ends the text at a zero byte) is kept
// and read back through the file.
void SavedTextTest::everyCharacterComesBack() {
    // Surrogates D800 to DFFF are skipped because they are not scalar values. fromUcs4 turns each
    // code point above FFFF into a surrogate pair.
    QString all;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF)
            all += QString::fromUcs4(&c, 1);
    }

    files::SaveText(all, file_);
    // The stored value is decoded without a box, so only the encoding and the ini file are tested.
    const QString restored = files::DecodeSavedText(storedValue());

    // The loop finds the first differing code unit. The next line compares four units from there
    // as UCS-4, so a failure prints the characters at fault. The size compare then catches a
    // restored text that is only a prefix of the original.
    qsizetype differs = 0;
    while (differs < std::min(all.size(), restored.size()) && all[differs] == restored[differs])
        ++differs;
    QCOMPARE(restored.mid(differs, 4).toUcs4(), all.mid(differs, 4).toUcs4());
    QCOMPARE(restored.size(), all.size());
}

void SavedTextTest::charactersOutsideGbkComeBackAfterClearAndRestore_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("private-use characters GBK once gave ideographs")
        << QStringLiteral("\uE78D\uE78E\uE796\uE816\uE81E\uE855\uE864");
    QTest::newRow("the ideographs themselves")
        << QStringLiteral("\uFE10\u9FB4\U00020087\U000241FE");
    QTest::newRow("tag characters of a flag")
        << QStringLiteral("旗\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067"
                          "\U000E007F。");
    QTest::newRow("user-defined area") << QStringLiteral("\uE000\uE5E5\uE765");
}

void SavedTextTest::charactersOutsideGbkComeBackAfterClearAndRestore() {
    QFETCH(QString, text);
    toolkit::EditBox box;
    box.setContent(text);

    files::ClearText(box, file_);
    files::RestoreText(box, file_);

    // The comparison is done as UCS-4 so that a failing row reports code points.
    QCOMPARE(box.content().toUcs4(), text.toUcs4());
}

// The file is written by hand in the stored layout: section LOVE, key qmt, CRLF line ends. Bytes
// 214 and 208 come back as 中, as in the "chinese" row.
void SavedTextTest::fileOfAnEarlierVersionRestores() {
    QFile file(file_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[LOVE]\r\nqmt=214,208,13,10,97\r\n");
    file.close();
    toolkit::EditBox box;

    files::RestoreText(box, file_);

    QCOMPARE(box.content(), QStringLiteral("中\r\na"));
}

void SavedTextTest::restoreWithNothingStoredEmptiesTheBox_data() {
    // A null byte array means no file is written. The other rows write a file that holds nothing
    // usable under LOVE and qmt.
    QTest::addColumn<QByteArray>("fileContent"); // null: no file
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("no section") << QByteArray("[QMT]\r\nQMT=30\r\n");
    QTest::newRow("no key") << QByteArray("[LOVE]\r\nother=97\r\n");
    QTest::newRow("empty value") << QByteArray("[LOVE]\r\nqmt=\r\n");
}

// Every row must leave the box empty rather than keep its old text.
void SavedTextTest::restoreWithNothingStoredEmptiesTheBox() {
    QFETCH(QByteArray, fileContent);
    if (!fileContent.isNull()) {
        QFile file(file_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileContent);
    }
    toolkit::EditBox box;
    box.setContent(QStringLiteral("text in the box"));

    files::RestoreText(box, file_);

    QCOMPARE(box.content(), QString());
}

// Restoring must not store what it replaces. The second restore shows that "ab" is still the
// stored value after "xyz" was in the box.
void SavedTextTest::restoreDoesNotSaveTheReplacedContent() {
    files::SaveText(QStringLiteral("ab"), file_);
    toolkit::EditBox box;
    box.setContent(QStringLiteral("xyz"));

    files::RestoreText(box, file_);
    QCOMPARE(box.content(), QStringLiteral("ab"));
    QCOMPARE(storedValue(), QStringLiteral("97,98"));

    box.setContent(QStringLiteral("xyz"));
    files::RestoreText(box, file_);
    QCOMPARE(box.content(), QStringLiteral("ab"));
}

// Focus needs a shown, active window. The other box takes focus first, so hasFocus below proves
// that ClearText moved the focus.
void SavedTextTest::clearStoresEmptiesAndFocuses() {
    QWidget window;
    auto* other = new toolkit::EditBox(&window);
    auto* box = new toolkit::EditBox(&window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    box->setContent(QStringLiteral("中a"));

    files::ClearText(*box, file_);

    // The content was stored before clearing: 中 as 214,208 and "a" as 97.
    QCOMPARE(storedValue(), QStringLiteral("214,208,97"));
    QCOMPARE(box->content(), QString());
    QVERIFY(box->hasFocus());
}

// The folder "elsewhere" is never created. The box is still emptied, but neither the folder nor
// the file appears.
void SavedTextTest::missingFolderWritesNothing() {
    const QString folder = dir_->filePath(QStringLiteral("elsewhere"));
    const QString file = folder + QStringLiteral("/qmt.ini");
    toolkit::EditBox box;
    box.setContent(QStringLiteral("ab"));

    files::SaveText(QStringLiteral("ab"), file);
    files::ClearText(box, file);

    QCOMPARE(box.content(), QString());
    QVERIFY(!QFileInfo::exists(folder));
}

QTEST_MAIN(SavedTextTest)
#include "SavedTextTest.moc"
