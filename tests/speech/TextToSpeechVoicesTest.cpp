// The speech object's life cycle and voices: the voice list, selecting a voice by its
// description and the default-voice rule, against the fake speech service.
#include "fakes/FakeSpeechService.h"
#include "speech/TextToSpeech.h"

#include <QTest>

using fakes::FakeSpeechService;
using speech::ETextToSpeech;
using speech::VoiceToken;
using Tokens = std::vector<VoiceToken>;

// Drives ETextToSpeech against a FakeSpeechService that is rebuilt before every test, so the
// fake's tokens, failure switches and recorded calls start empty each time. Each test fills the
// fake's tokens or flags, builds the speech object with TestLanguage as its language source and
// calls Create. It then checks either the returned value or what the fake's current voice recorded
// in setVoiceCalls, rate and rateCalls. Token lists travel through QTest data columns, which is
// why Tokens is registered as a metatype here.
Q_DECLARE_METATYPE(Tokens)

namespace {

// Global so a data row can change the language seen through TestLanguage; init puts it back to
// 0x0804 because listVoices overwrites it.
quint16 gLanguage = 0x0804;
// Handed to ETextToSpeech as its user-interface language source and returns whatever gLanguage
// holds when it is called.
quint16 TestLanguage() {
    return gLanguage;
}

// A readable token whose only description sits under the empty key, which the rows treat as the
// fallback when no language entry matches.
VoiceToken Voice(const QString& id, const QString& defaultDescription) {
    return {id, {{QString(), defaultDescription}}, true};
}
// Keys are the language id in upper-case hex without leading zeros, so 0x0804 is "804", plus ""
// for the fallback.
VoiceToken Voice(const QString& id, const QMap<QString, QString>& descriptions) {
    return {id, descriptions, true};
}
// Same shape as Voice but with the third field false; rows expect such a token to list as an empty
// string and to be skipped by selection and by the default-voice rule.
VoiceToken Unreadable(const QString& id, const QString& defaultDescription) {
    return {id, {{QString(), defaultDescription}}, false};
}

} // namespace

class TextToSpeechVoicesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so counters such as voicesCreated start at zero.
    void init() {
        gLanguage = 0x0804;
        service = std::make_unique<FakeSpeechService>();
    }

    void listVoices_data() {
        QTest::addColumn<Tokens>("tokens");
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expected");
        const VoiceToken bilingual =
            Voice("zh", QMap<QString, QString>{{"804", "中文女声"}, {"", "Chinese female"}});
        QTest::newRow("under the language id")
            << Tokens{bilingual} << 0x0804 << QStringList{"中文女声"};
        QTest::newRow("default when the language is missing")
            << Tokens{bilingual} << 0x0409 << QStringList{"Chinese female"};
        // 0x0C04 formats as "C04": "c04" differs in case and "0C04" has a leading zero, so only
        // "粤语" may be picked.
        QTest::newRow("upper-case hex without leading zeros")
            << Tokens{Voice("yue", {{"c04", "lower"}, {"0C04", "padded"}, {"C04", "粤语"}})}
            << 0x0C04 << QStringList{"粤语"};
        // An empty entry for the language still wins over the fallback.
        QTest::newRow("empty description under the language id")
            << Tokens{Voice("x", {{"804", ""}, {"", "default"}})} << 0x0804 << QStringList{""};
        // The list stays index-aligned with the service's tokens: a token with no description
        // gives "" instead of being dropped.
        QTest::newRow("no description keeps its place")
            << Tokens{Voice("a", "A"), Voice("b", QMap<QString, QString>{}), Voice("c", "C")}
            << 0x0804 << QStringList{"A", "", "C"};
        QTest::newRow("unreadable keeps its place")
            << Tokens{Voice("a", "A"), Unreadable("b", "B"), Voice("c", "C")} << 0x0804
            << QStringList{"A", "", "C"};
        // Nothing is sorted and duplicate descriptions are kept.
        QTest::newRow("service order kept")
            << Tokens{Voice("z", "Zeta"), Voice("a", "Alpha"), Voice("z2", "Zeta")} << 0x0409
            << QStringList{"Zeta", "Alpha", "Zeta"};
        QTest::newRow("no voices") << Tokens{} << 0x0804 << QStringList{};
    }
    void listVoices() {
        QFETCH(Tokens, tokens);
        QFETCH(int, language);
        QFETCH(QStringList, expected);
        service->tokens = tokens;
        // Set before the speech object is built, so the language is in place whenever it is read.
        gLanguage = static_cast<quint16>(language);
        ETextToSpeech tts(*service, TestLanguage);
        tts.Create();
        QCOMPARE(tts.ListVoices(), expected);
    }

    void listVoicesEmptyWhenEnumerationFails() {
        service->addVoice("a", "A");
        ETextToSpeech tts(*service, TestLanguage);
        tts.Create();
        // Switched on after Create, so only the enumeration done by ListVoices fails, not the
        // creation.
        service->enumerationFails = true;
        QCOMPARE(tts.ListVoices(), QStringList{});
    }

    void selectVoice_data() {
        QTest::addColumn<Tokens>("tokens");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("setVoiceCalls");
        const Tokens ab{Voice("a", "Alpha"), Voice("b", "Beta")};
        QTest::newRow("exact match") << ab << "Beta" << true << QStringList{"b"};
        // Matching is exact: the case, prefix and trailing-space rows all fail and make no
        // setVoice call.
        QTest::newRow("letter case differs") << ab << "beta" << false << QStringList{};
        QTest::newRow("prefix only") << ab << "Bet" << false << QStringList{};
        QTest::newRow("trailing space") << ab << "Beta " << false << QStringList{};
        // The first match in service order wins: "a" before "b".
        QTest::newRow("first of two equal")
            << Tokens{Voice("x", "Other"), Voice("a", "Same"), Voice("b", "Same")} << "Same" << true
            << QStringList{"a"};
        QTest::newRow("unreadable skipped") << Tokens{Unreadable("u", "Beta"), Voice("b", "Beta")}
                                            << "Beta" << true << QStringList{"b"};
        // Searching for "" matches the token whose description is empty but not the token that has
        // none.
        QTest::newRow("token without a description skipped")
            << Tokens{Voice("n", QMap<QString, QString>{}), Voice("e", "")} << "" << true
            << QStringList{"e"};
        // Only the 0x0804 description "中文" is compared, so the fallback "Chinese" does not match.
        QTest::newRow("compared in the user-interface language")
            << Tokens{Voice("zh", QMap<QString, QString>{{"804", "中文"}, {"", "Chinese"}})}
            << "Chinese" << false << QStringList{};
        QTest::newRow("no voices") << Tokens{} << "Alpha" << false << QStringList{};
    }
    void selectVoice() {
        QFETCH(Tokens, tokens);
        QFETCH(QString, description);
        QFETCH(bool, result);
        QFETCH(QStringList, setVoiceCalls);
        service->tokens = tokens;
        ETextToSpeech tts(*service, TestLanguage);
        tts.Create();
        // Create may already have applied the default-voice rule (the "zh" row matches it), so its
        // calls are cleared to leave only what SelectVoice did.
        service->voice()->setVoiceCalls.clear();
        QCOMPARE(tts.SelectVoice(description), result);
        QCOMPARE(service->voice()->setVoiceCalls, setVoiceCalls);
    }

    void selectVoiceFailures() {
        service->addVoice("a", "Alpha");
        ETextToSpeech tts(*service, TestLanguage);
        tts.Create();
        // A failed enumeration gives false without trying to set a voice; the second half shows a
        // failing setVoice also gives false though the description matches.
        service->enumerationFails = true;
        QVERIFY(!tts.SelectVoice("Alpha"));
        QCOMPARE(service->voice()->setVoiceCalls, QStringList{});
        service->enumerationFails = false;
        service->setVoiceFails = true;
        QVERIFY(!tts.SelectVoice("Alpha"));
    }

    void defaultVoiceRule_data() {
        QTest::addColumn<Tokens>("tokens");
        QTest::addColumn<QStringList>("setVoiceCalls");
        // Rows expect a match when the description contains "Chinese" in any letter case, or "中文",
        // anywhere in the text.
        QTest::newRow("CHINESE in upper case")
            << Tokens{Voice("en", "English"), Voice("li", "Lili - CHINESE (Simplified)")}
            << QStringList{"li"};
        QTest::newRow("中文") << Tokens{Voice("en", "English"), Voice("pu", "普通话 中文女声")}
                              << QStringList{"pu"};
        // Only one voice is set: the first match in service order, "a", although "b" matches too.
        QTest::newRow("first of several")
            << Tokens{Voice("en", "English"), Voice("a", "Chinese A"), Voice("b", "中文 B")}
            << QStringList{"a"};
        QTest::newRow("unreadable skipped")
            << Tokens{Unreadable("u", "Chinese"), Voice("c", "chinese")} << QStringList{"c"};
        QTest::newRow("none: service default stays")
            << Tokens{Voice("en", "English"), Voice("de", "Deutsch")} << QStringList{};
        // Under 0x0804 the description is "普通话", which holds neither word, so no voice is set even
        // though the fallback says "Chinese".
        QTest::newRow("description in the user-interface language decides")
            << Tokens{Voice("zh", QMap<QString, QString>{{"804", "普通话"}, {"", "Chinese"}})}
            << QStringList{};
        QTest::newRow("no voices") << Tokens{} << QStringList{};
    }
    void defaultVoiceRule() {
        QFETCH(Tokens, tokens);
        QFETCH(QStringList, setVoiceCalls);
        service->tokens = tokens;
        ETextToSpeech tts(*service, TestLanguage);
        tts.Create();
        QVERIFY(tts.IsCreated());
        QCOMPARE(service->voice()->setVoiceCalls, setVoiceCalls);
    }

    void createWithoutVoiceList() {
        // Set before Create: creation still succeeds without a voice list and no voice is set.
        service->enumerationFails = true;
        ETextToSpeech tts(*service, TestLanguage);
        tts.Create();
        QVERIFY(tts.IsCreated());
        QCOMPARE(service->voice()->setVoiceCalls, QStringList{});
    }

    void createTwiceKeepsTheVoice() {
        ETextToSpeech tts(*service, TestLanguage);
        tts.Create();
        QVERIFY(tts.SetRate(4));
        // A second Create on a created object does nothing: the fake counts one voice and the rate
        // 4 survives.
        tts.Create();
        QCOMPARE(service->voicesCreated(), 1);
        QCOMPARE(service->voice()->rate(), 4);
    }

    void failedCreateLeavesTheObjectEmpty() {
        service->createVoiceFails = true;
        ETextToSpeech tts(*service, TestLanguage);
        tts.Create();
        QVERIFY(!tts.IsCreated());
        service->createVoiceFails = false;
        // Recreate also works from the empty state a failed Create leaves.
        tts.Recreate();
        QVERIFY(tts.IsCreated());
    }

    // A fresh voice: default rate and output, the default-voice rule applied again.
    void recreateResetsTheVoice() {
        service->addVoice("en", "English");
        service->addVoice("zh", "Chinese");
        ETextToSpeech tts(*service, TestLanguage);
        tts.Create();
        QVERIFY(tts.SelectVoice("English"));
        QVERIFY(tts.SetRate(-7));
        tts.Recreate();
        // A second voice was built; its rate is 0 with no rate calls, so the -7 is not carried
        // over, and its only setVoice call is "zh" from the default-voice rule, not the earlier
        // "English" selection.
        QCOMPARE(service->voicesCreated(), 2);
        QCOMPARE(service->voice()->rate(), 0);
        QCOMPARE(service->voice()->rateCalls, std::vector<int>{});
        QCOMPARE(service->voice()->setVoiceCalls, QStringList{"zh"});
    }

    void destroyReleasesTheVoice() {
        ETextToSpeech tts(*service, TestLanguage);
        tts.Create();
        tts.Destroy();
        QVERIFY(!tts.IsCreated());
        // After Destroy the fake holds no voice; the second Destroy on an empty object must leave
        // it empty too.
        QCOMPARE(service->voice(), nullptr);
        tts.Destroy();
        QVERIFY(!tts.IsCreated());
    }

private:
    // Replaced in init, so each test and row gets its own fake.
    std::unique_ptr<FakeSpeechService> service;
};

QTEST_GUILESS_MAIN(TextToSpeechVoicesTest)
#include "TextToSpeechVoicesTest.moc"
