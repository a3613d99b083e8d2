// How the espeak-ng back-end cuts text for its voices: script runs of mixed Chinese and English,
// clause boundaries and their pauses, the rate scale, and the voice catalogue.
#include "speech/espeak/Clauses.h"
#include "speech/espeak/ScriptRuns.h"
#include "speech/espeak/SpeechRate.h"
#include "speech/espeak/VoiceCatalogue.h"

#include <QTest>

using speech::Script;
using speech::ScriptRun;

namespace {

// Runs written compactly: "H:" for a Han run, "O:" for any other, separated by "|".
QString Describe(const std::vector<ScriptRun>& runs) {
    // Each run becomes its "H:" or "O:" prefix followed by its text. An empty vector joins to an
    // empty string, which is what the "empty" row of scriptRuns expects.
    QStringList parts;
    for (const ScriptRun& run : runs) {
        parts.append((run.script == Script::Han ? QStringLiteral("H:") : QStringLiteral("O:")) +
                     run.text);
    }
    return parts.join(u'|');
}

// The text cut into clauses, separated by "|".
QString Clauses(const QString& text) {
    QStringList clauses;
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype end = speech::ClauseEnd(text, from);
        // Each clause starts where the previous one ended. A ClauseEnd result that does not move
        // past `from` would loop forever, so it is turned into a "stuck at N" string that fails
        // the comparison instead of hanging the test.
        if (end <= from) {
            return QStringLiteral("stuck at %1").arg(from);
        }
        clauses.append(text.mid(from, end - from));
        from = end;
    }
    // Empty text never enters the loop and yields an empty string.
    return clauses.join(u'|');
}

} // namespace

// Each foo_data slot fills a table of named rows, and QtTest runs the slot of the same name once
// per row, reading the columns with QFETCH.
class EspeakTextTest : public QObject {
    Q_OBJECT

private slots:
    void scriptRuns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("runs");
        // The full-width exclamation mark after the Latin word joins the Other run and comes back
        // as an ASCII "!" with a trailing space. Punctuation takes the script of the text before
        // it and is rewritten for the Other voice.
        QTest::newRow("greeting") << "欢迎使用Lirvane！程序即将开始朗读"
                                  << "H:欢迎使用|O:Lirvane! |H:程序即将开始朗读";
        QTest::newRow("only chinese") << "你好，世界。"
                                      << "H:你好，世界。";
        QTest::newRow("only english") << "Hello, world."
                                      << "O:Hello, world.";
        QTest::newRow("empty") << ""
                               << "";
        // Digits and full-width punctuation among Chinese characters stay inside the Han run
        // unchanged.
        QTest::newRow("digits in chinese") << "共有3个人，2024年"
                                           << "H:共有3个人，2024年";
        // Digits after Latin letters stay with the Other run, and its full-width comma becomes ",
        // ".
        QTest::newRow("digits after english") << "Windows 10，很好。"
                                              << "O:Windows 10, |H:很好。";
        // Leading digits have no script of their own and take the script of the first letter after
        // them.
        QTest::newRow("leading digits join the first letters") << "3个苹果"
                                                               << "H:3个苹果";
        // The curly quotes around Latin text stay with the Other run and, unlike full-width marks,
        // are not rewritten.
        QTest::newRow("leading punctuation") << "“Hello”他说"
                                             << "O:“Hello”|H:他说";
        // With no letters to decide by, the whole text falls back to a Han run.
        QTest::newRow("no letters at all") << "123。"
                                           << "H:123。";
        QTest::newRow("english sentence inside chinese")
            << "他说：This is fine. 然后走了。"
            << "H:他说：|O:This is fine. |H:然后走了。";
        // Full-width Latin letters are narrowed to ASCII. The opening book-title mark after them
        // becomes an ASCII quote in the Other run, while the closing one stays with the Han run it
        // follows.
        QTest::newRow("full-width letters and marks") << "ＡＢＣ《书》"
                                                      << "O:ABC\"|H:书》";
        // The enumeration comma after a Latin letter is rewritten as ", " in the Other run.
        QTest::newRow("enumeration comma") << "A、B和C"
                                           << "O:A, B|H:和|O:C";
        QTest::newRow("ideographic full stop") << "OK。好"
                                               << "O:OK. |H:好";
        // A Han character outside the basic plane takes two UTF-16 units and still counts as Han.
        QTest::newRow("han beyond the basic plane") << "𠀀字abc"
                                                    << "H:𠀀字|O:abc";
        // The iteration mark is not a Han ideograph itself but stays in the Han run.
        QTest::newRow("iteration mark") << "人々"
                                        << "H:人々";
    }
    void scriptRuns() {
        QFETCH(QString, text);
        QFETCH(QString, runs);
        QCOMPARE(Describe(speech::SplitScriptRuns(text)), runs);
    }

    void clauses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clauses");
        // Full-width comma and full stop each end a clause and stay with it. Trailing text without
        // a mark becomes the last clause.
        QTest::newRow("chinese") << "兰叶春葳蕤，桂华秋皎洁。欣欣此生意"
                                 << "兰叶春葳蕤，|桂华秋皎洁。|欣欣此生意";
        // In English the space after the comma or full stop stays with the earlier clause, so the
        // next one starts at a letter.
        QTest::newRow("english") << "Hello there, world. Bye!"
                                 << "Hello there, |world. |Bye!";
        // A full stop or comma between digits does not end a clause.
        QTest::newRow("numbers stay whole") << "Pi is 3.14 and 1,000 more"
                                            << "Pi is 3.14 and 1,000 more";
        // The full-width colon ends a clause. The closing quote after the full stop stays with
        // that clause instead of starting the next one.
        QTest::newRow("closing quotes stay") << "他说：“好。”然后"
                                             << "他说：|“好。”|然后";
        // A run of ending marks stays together in one clause.
        QTest::newRow("repeated marks") << "真的？！好"
                                        << "真的？！|好";
        QTest::newRow("line break is no clause") << "a line\nwrapped here"
                                                 << "a line\nwrapped here";
        // A blank line ends a clause, and both line breaks stay with the clause before it.
        QTest::newRow("paragraph") << "first\n\nsecond"
                                   << "first\n\n|second";
        // A full stop followed directly by a Chinese character ends the clause even without a
        // space.
        QTest::newRow("english then chinese") << "OK.好"
                                              << "OK.|好";
        QTest::newRow("empty") << ""
                               << "";
    }
    void clauses() {
        QFETCH(QString, text);
        QFETCH(QString, clauses);
        QCOMPARE(Clauses(text), clauses);
    }

    // Text without punctuation is cut near the length limit, at a space or after a Chinese
    // character, never inside a word or a surrogate pair.
    void longClausesAreCut_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cutAfter");
        QTest::newRow("words") << QString("word ").repeated(100) << "word ";
        QTest::newRow("chinese") << QString("字").repeated(400) << "字";
        QTest::newRow("wide chinese") << QString("𠀀").repeated(200) << "𠀀";
    }
    void longClausesAreCut() {
        QFETCH(QString, text);
        QFETCH(QString, cutAfter);
        qsizetype from = 0;
        int pieces = 0;
        while (from < text.size()) {
            const qsizetype end = speech::ClauseEnd(text, from);
            // A piece may be at most one UTF-16 unit longer than kMaxClauseLength.
            QVERIFY(end - from <= speech::kMaxClauseLength + 1);
            // The text is cutAfter repeated, so a cut in the middle of a word, or between the two
            // halves of "𠀀", would leave text.left(end) ending in something other than cutAfter.
            // The failure message shows the offending piece.
            QVERIFY2(end == text.size() || text.left(end).endsWith(cutAfter),
                     qPrintable(text.mid(from, end - from)));
            from = end;
            ++pieces;
        }
        // The texts are 500, 400 and 400 UTF-16 units long, so more than one piece proves that
        // cutting happened at all.
        QVERIFY(pieces > 1);
    }

    // A single word longer than the limit is not cut.
    void longWordStaysWhole() {
        const QString text = QString("x").repeated(500) + " tail";
        // 501 is just past the space after the 500 x's: the word is not split at the limit, and
        // the cut waits for the first space, which stays with the clause.
        QCOMPARE(speech::ClauseEnd(text, 0), 501);
    }

    void endsWithPause_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pause");
        QTest::newRow("word") << "欢迎使用" << false;
        QTest::newRow("exclamation") << "Lirvane! " << true;
        QTest::newRow("chinese comma") << "兰叶春葳蕤，" << true;
        // A closing quote after a stop still counts as ending in a pause, matching how clauses
        // keep that quote.
        QTest::newRow("quote after stop") << "“好。”" << true;
        QTest::newRow("paragraph") << "first\n\n" << true;
        // A single line break is no pause, just as it is no clause boundary.
        QTest::newRow("line break") << "first\n" << false;
        QTest::newRow("empty") << "" << false;
    }
    void endsWithPause() {
        QFETCH(QString, text);
        QFETCH(bool, pause);
        QCOMPARE(speech::EndsWithPause(text), pause);
    }

    void wordsPerMinute_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("wordsPerMinute");
        // The rate scale runs from -10 to 10. Its two ends and 0 map to 80, 175 and 449 words per
        // minute.
        QTest::newRow("slowest") << -10 << 80;
        QTest::newRow("normal") << 0 << 175;
        QTest::newRow("fastest") << 10 << 449;
        // Rates outside the scale are clamped to its ends instead of extrapolated.
        QTest::newRow("beyond the slow end") << -11 << 80;
        QTest::newRow("beyond the fast end") << 11 << 449;
    }
    void wordsPerMinute() {
        QFETCH(int, rate);
        QFETCH(int, wordsPerMinute);
        QCOMPARE(speech::WordsPerMinute(rate), wordsPerMinute);
    }

    // Every step asks for more words per minute than the one before, within each voice's range.
    void rateStepsRise() {
        // The two-argument WordsPerMinute maps the same scale onto each voice's own range.
        for (const speech::CatalogueVoice& voice : speech::VoiceCatalogue()) {
            const speech::RateRange range = voice.rates;
            // The scale's ends must land exactly on the range's ends.
            QCOMPARE(speech::WordsPerMinute(speech::kSlowestRate, range), range.slowest);
            QCOMPARE(speech::WordsPerMinute(speech::kFastestRate, range), range.fastest);
            for (int rate = speech::kSlowestRate; rate < speech::kFastestRate; ++rate) {
                // Between the ends the mapping must rise strictly, so no two neighbouring rates
                // give the same speed. The failure message names the voice id and the rate.
                QVERIFY2(speech::WordsPerMinute(rate, range) <
                             speech::WordsPerMinute(rate + 1, range),
                         qPrintable(voice.id + ' ' + QString::number(rate)));
            }
        }
    }

    // Chinese voices come first and the first of them reads mixed text; its descriptions carry
    // the words that make it the default voice.
    void catalogueLeadsWithTheMixedChineseVoice() {
        const auto& catalogue = speech::VoiceCatalogue();
        // At least four voices are expected.
        QVERIFY(catalogue.size() >= 4);
        const speech::CatalogueVoice& first = catalogue.front();
        // A non-empty englishVoice is what lets the first voice read the English parts of mixed
        // text.
        QVERIFY(!first.englishVoice.isEmpty());
        QVERIFY(first.chineseDescription.contains("中文"));
        QVERIFY(first.englishDescription.contains("Chinese"));
        // Finds the first voice described as English.
        const auto english = std::find_if(catalogue.begin(), catalogue.end(), [](const auto& v) {
            return v.englishDescription.startsWith("English");
        });
        QVERIFY(english != catalogue.end());
        // Every voice from that one to the end must also be English, so the English voices form
        // the tail and the Chinese ones all come before.
        QVERIFY(std::all_of(english, catalogue.end(), [](const auto& v) {
            return v.englishDescription.startsWith("English");
        }));
        // Never the voice that reads tone numbers aloud.
        QVERIFY(std::none_of(catalogue.begin(), catalogue.end(),
                             [](const auto& v) { return v.voice == "sit/cmn"; }));
    }

    void tokenDescriptions() {
        // The description keys are hex language ids without a prefix, "804" and "409", the same
        // ids LanguageIdTest expects for zh_CN and en_US.
        const speech::VoiceToken token = speech::TokenOf(speech::VoiceCatalogue().front());
        QCOMPARE(token.descriptions.value("804"),
                 speech::VoiceCatalogue().front().chineseDescription);
        QCOMPARE(token.descriptions.value("409"),
                 speech::VoiceCatalogue().front().englishDescription);
        // The empty key, used when no language matches, falls back to the English description.
        QCOMPARE(token.descriptions.value(""), speech::VoiceCatalogue().front().englishDescription);
        QVERIFY(token.readable);
    }

    // Only voices whose espeak-ng data is installed are offered, in catalogue order; the mixed
    // voice needs both of its voices.
    void onlyInstalledVoices_data() {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("offered");
        // With everything installed, all five voices come in catalogue order. "sit/cmn" is
        // installed but never offered as a voice of its own.
        QTest::newRow("everything")
            << QStringList{"gmw/en", "gmw/en-US", "sit/cmn-Latn-pinyin", "sit/yue", "sit/cmn"}
            << QStringList{"cmn-mixed", "cmn-latn-pinyin", "yue", "en-us", "en-gb"};
        // Without "gmw/en-US", both en-us and the mixed voice are left out, while the pinyin voice
        // and en-gb, whose data is listed, stay.
        QTest::newRow("no american english") << QStringList{"sit/cmn-Latn-pinyin", "gmw/en"}
                                             << QStringList{"cmn-latn-pinyin", "en-gb"};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }
    void onlyInstalledVoices() {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, offered);
        QStringList ids;
        for (const auto& voice : speech::InstalledVoices(installed)) {
            ids.append(voice.id);
        }
        QCOMPARE(ids, offered);
    }
};

// Provides main without a GUI application. The .moc include is needed because the Q_OBJECT class
// is defined in this .cpp.
QTEST_GUILESS_MAIN(EspeakTextTest)
#include "EspeakTextTest.moc"
