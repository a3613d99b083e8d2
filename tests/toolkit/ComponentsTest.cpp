// Form components: which writes and which user actions raise events, and what the properties read.
#include "toolkit/Components.h"
#include "support/LongText.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>

#include <climits>
#include <ctime>

using namespace toolkit;

namespace {

using testing::Repeated;

// Processor time of this thread in milliseconds: not inflated by other work on the machine.
double ThreadMilliseconds() {
    // CLOCK_THREAD_CPUTIME_ID counts only processor time used by the calling thread, so sleeping
    // and other processes add nothing.
    return testing::ProcessorMilliseconds(CLOCK_THREAD_CPUTIME_ID);
}

// What the user does to the text box in one step.
enum class Edit { Type, Return, ShiftReturn, Backspace, Delete, Paste, Cut, Undo, Drop };

// Does `edit` to `box` at its cursor, as the user would: with the keyboard, or for Drop by
// dropping `dropped`.
void Perform(EditBox& box, Edit edit, const QString& dropped = QString()) {
    // Every edit except Drop is a key click sent to the box itself. It therefore goes through the
    // widget's own key handling and shortcuts (Ctrl+V, Ctrl+X, Ctrl+Z) instead of calling its
    // editing methods.
    switch (edit) {
    case Edit::Type:
        QTest::keyClick(&box, Qt::Key_X);
        break;
    case Edit::Return:
        QTest::keyClick(&box, Qt::Key_Return);
        break;
    case Edit::ShiftReturn:
        QTest::keyClick(&box, Qt::Key_Return, Qt::ShiftModifier);
        break;
    case Edit::Backspace:
        QTest::keyClick(&box, Qt::Key_Backspace);
        break;
    case Edit::Delete:
        QTest::keyClick(&box, Qt::Key_Delete);
        break;
    case Edit::Paste:
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        break;
    case Edit::Cut:
        QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
        break;
    case Edit::Undo:
        QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
        break;
    case Edit::Drop: {
        // The drag enter comes before the drop, as in a real drag. Both events are aimed at the
        // cursor's rectangle on the viewport, so the text lands where the cursor is.
        QMimeData data;
        data.setText(dropped);
        const QPoint at = box.cursorRect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box.viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box.viewport(), &drop);
        break;
    }
    }
}

} // namespace

// Registering Edit as a metatype lets it be a column type in the _data tables through
// QTest::addColumn<Edit>.
Q_DECLARE_METATYPE(Edit)

class ComponentsTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs each slot once for every row that its matching _data slot adds.
    void editBoxSetContentRaisesOnce_data();
    void editBoxSetContentRaisesOnce();
    void editBoxUserEditRaisesOnce_data();
    void editBoxUserEditRaisesOnce();
    void editBoxTypingRaisesOncePerKey();
    void editBoxFormattingRaisesNothing();
    void editBoxTakesFocusAndPassesTab();
    void editBoxLongLinesRoundTrip_data();
    void editBoxLongLinesRoundTrip();
    void editBoxEditsAtPieceEdge_data();
    void editBoxEditsAtPieceEdge();
    void editBoxLongLineCostGrowsLinearly();

    void buttonKeepsCaption();

    void statusLineSpeaksEachCaption_data();
    void statusLineSpeaksEachCaption();

    void comboBoxSelectionClamps_data();
    void comboBoxSelectionClamps();
    void comboBoxAppendKeepsSelection();

    void sliderBarWrittenPosition_data();
    void sliderBarWrittenPosition();
    void sliderBarUserKeyStep_data();
    void sliderBarUserKeyStep();
    void sliderBarMouseStepsAndRelease();
    void sliderBarAccessibleValue_data();
    void sliderBarAccessibleValue();

    void timerInterval();
    void timerSameIntervalKeepsRunningTimer();
};

// --- EditBox ---

void ComponentsTest::editBoxSetContentRaisesOnce_data() {
    // The columns are the text in the box before, the text written, and what content() must return
    // afterwards.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");

    QTest::newRow("new text") << ""
                              << "abc"
                              << "abc";
    QTest::newRow("same text") << "abc"
                               << "abc"
                               << "abc";
    QTest::newRow("empty to empty") << ""
                                    << ""
                                    << "";
    // These rows show that line breaks written as CRLF, LF or a lone CR are all read back as CRLF.
    // An empty line between two breaks survives.
    QTest::newRow("CRLF round trip") << ""
                                     << "a\r\nb\r\n\r\nc\r\n"
                                     << "a\r\nb\r\n\r\nc\r\n";
    QTest::newRow("LF becomes CRLF") << "x"
                                     << "a\nb\n"
                                     << "a\r\nb\r\n";
    QTest::newRow("lone CR becomes CRLF") << "x"
                                          << "a\rb"
                                          << "a\r\nb";
    QTest::newRow("Chinese and no-break space kept") << ""
                                                     << "中文\u00A0text\U0001F600"
                                                     << "中文\u00A0text\U0001F600";
}

// Every write raises exactly one event, after the text is in place, even when nothing changes.
void ComponentsTest::editBoxSetContentRaisesOnce() {
    QFETCH(QString, before);
    QFETCH(QString, written);
    QFETCH(QString, read);
    EditBox box;
    // The starting text is written before the handler is connected, so only the write under test
    // is counted.
    box.setContent(before);
    QStringList seen;
    // The handler reads content() at the moment of the event. A recorded value equal to the
    // written text therefore proves that the event comes after the text is in place.
    connect(&box, &EditBox::contentChanged, &box, [&] { seen << box.content(); });

    box.setContent(written);
    QCOMPARE(seen, QStringList{read});
    QCOMPARE(box.content(), read);
}

void ComponentsTest::editBoxUserEditRaisesOnce_data() {
    // selectFrom and selectTo are document positions, in which a line break counts as one
    // character. In "a\r\nb", the range 0..3 covers a, the break and b, and position 2 is the
    // start of "b". Equal ends mean a plain cursor.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("selectFrom");
    QTest::addColumn<int>("selectTo");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("after");

    QTest::newRow("type at the end") << "ab" << 2 << 2 << Edit::Type << "abx";
    QTest::newRow("type over a selection") << "abc" << 0 << 3 << Edit::Type << "x";
    QTest::newRow("type over a same-length selection") << "abc" << 1 << 2 << Edit::Type << "axc";
    QTest::newRow("Enter inserts a line break") << "ab" << 1 << 1 << Edit::Return << "a\r\nb";
    QTest::newRow("Shift+Enter inserts a line break")
        << "ab" << 1 << 1 << Edit::ShiftReturn << "a\r\nb";
    QTest::newRow("backspace") << "ab" << 2 << 2 << Edit::Backspace << "a";
    QTest::newRow("backspace joins lines") << "a\r\nb" << 2 << 2 << Edit::Backspace << "ab";
    QTest::newRow("delete") << "ab" << 0 << 0 << Edit::Delete << "b";
    QTest::newRow("delete everything selected") << "a\r\nb" << 0 << 3 << Edit::Delete << "";
    // The clipboard holds "p\r\nq", so pasting at 1 in "ab" gives "ap\r\nqb".
    QTest::newRow("paste") << "ab" << 1 << 1 << Edit::Paste << "ap\r\nqb";
    QTest::newRow("paste over a selection") << "abc" << 0 << 3 << Edit::Paste << "p\r\nq";
    QTest::newRow("cut") << "abc" << 0 << 2 << Edit::Cut << "c";
    // The test body pastes over the selection before it starts listening. The single event
    // recorded is therefore the undo, which restores "abc".
    QTest::newRow("undo of a paste over a selection") << "abc" << 0 << 3 << Edit::Undo << "abc";
    QTest::newRow("drop") << "ab" << 1 << 1 << Edit::Drop << "ap\r\nqb";
}

// One user action, one event: never two, even when it both removes and inserts text.
void ComponentsTest::editBoxUserEditRaisesOnce() {
    QFETCH(QString, before);
    QFETCH(int, selectFrom);
    QFETCH(int, selectTo);
    QFETCH(Edit, edit);
    QFETCH(QString, after);
    EditBox box;
    box.setContent(before);
    QTextCursor cursor = box.textCursor();
    cursor.setPosition(selectFrom);
    cursor.setPosition(selectTo, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
    // The clipboard is filled before each edit so that the Paste rows and the paste-then-undo
    // setup have known text.
    QApplication::clipboard()->setText(QStringLiteral("p\r\nq"));
    if (edit == Edit::Undo)
        box.paste();
    QStringList seen;
    // The handler is connected only after the selection and any setup paste, so exactly the one
    // action under test is recorded.
    connect(&box, &EditBox::contentChanged, &box, [&] { seen << box.content(); });
    Perform(box, edit, QStringLiteral("p\r\nq"));
    QCOMPARE(seen, QStringList{after});
}

void ComponentsTest::editBoxTypingRaisesOncePerKey() {
    EditBox box;
    QSignalSpy changes(&box, &EditBox::contentChanged);

    // keyClicks sends one key press per character, so five letters must give five separate events
    // rather than being merged.
    QTest::keyClicks(&box, QStringLiteral("hello"));
    QCOMPARE(changes.count(), 5);
    QCOMPARE(box.content(), QStringLiteral("hello"));
}

void ComponentsTest::editBoxFormattingRaisesNothing() {
    EditBox box;
    box.setContent(QStringLiteral("abc\r\ndef"));
    QSignalSpy changes(&box, &EditBox::contentChanged);

    // Making the whole document bold changes its formatting but not its text, so no event may
    // follow.
    QTextCursor cursor(box.document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(bold);
    QCOMPARE(changes.count(), 0);

    // A later edit still counts once, so the text seen before the formatting was kept right.
    cursor.setPosition(1);
    cursor.insertText(QStringLiteral("x"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(box.content(), QStringLiteral("axbc\r\ndef"));
}

void ComponentsTest::editBoxTakesFocusAndPassesTab() {
    // The box and the button are siblings in one window, with the button next in tab order. The
    // window must be exposed before focus can be given.
    QWidget window;
    auto* box = new EditBox(&window);
    auto* button = new Button(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->setFocus();
    QVERIFY(box->hasFocus());

    // Tab has to move focus to the button instead of inserting a tab character, so the content
    // stays empty.
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY(button->hasFocus());
    QCOMPARE(box->content(), QString());
}

// Lines of any length come back exactly as they were put in, through content() and through
// copying; on screen no row of the document holds more than the longest shown line.
void ComponentsTest::editBoxLongLinesRoundTrip_data() {
    QTest::addColumn<QString>("text");

    // The long rows cross kLongestShownLine several times. The exactly-longest and one-beyond rows
    // test the boundary itself. The last row repeats 200,000 lines that are each a little longer
    // than that limit.
    constexpr int longest = EditBox::kLongestShownLine;
    const QString letters = Repeated(QStringLiteral("abcdefghij"), 3 * longest + 7);
    const QString words = Repeated(QStringLiteral("reading aloud "), 3 * longest + 7);
    QTest::newRow("letters without a blank") << letters;
    QTest::newRow("words with blanks") << words;
    QTest::newRow("Chinese") << Repeated(QStringLiteral("欢迎使用程序即将开始朗读"), 2 * longest);
    QTest::newRow("exactly the longest shown line") << Repeated(QStringLiteral("ab"), longest);
    QTest::newRow("one beyond the longest shown line")
        << Repeated(QStringLiteral("ab"), longest + 1);
    QTest::newRow("emoji pairs across every edge")
        << QStringLiteral("a") + Repeated(QStringLiteral("\U0001F600"), 2 * longest + 3);
    QTest::newRow("blank just after an edge")
        << Repeated(QStringLiteral("x"), longest) + QStringLiteral(" ") + letters;
    QTest::newRow("long lines between short ones and empty lines")
        << QStringLiteral("short\r\n") + letters + QStringLiteral("\r\n\r\n") + words +
               QStringLiteral("\r\nend\r\n");
    QTest::newRow("many long lines") << Repeated(letters.left(longest + 11) + "\r\n", 200'000);
}

void ComponentsTest::editBoxLongLinesRoundTrip() {
    QFETCH(QString, text);
    EditBox box;
    box.setContent(text);
    // The size is compared first. The texts themselves are then compared with QVERIFY, because
    // QCOMPARE would print texts this long on failure.
    QCOMPARE(box.content().size(), text.size());
    QVERIFY(box.content() == text);

    const auto rowsAtMostLongest = [&] {
        // block.length() includes the block's closing separator, so length minus 1 is the number
        // of characters shown in that row.
        for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
            if (block.length() - 1 > EditBox::kLongestShownLine)
                return false;
        }
        return true;
    };
    QVERIFY(rowsAtMostLongest());

    box.selectAll();
    box.copy();
    // The clipboard receives LF line breaks from the copy, so the expected copied text has every
    // CRLF replaced by LF.
    QString copied = text;
    copied.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QVERIFY(QApplication::clipboard()->text() == copied);

    // Cutting everything and pasting it back gives the same text again.
    box.cut();
    QCOMPARE(box.content(), QString());
    box.paste();
    QVERIFY(box.content() == text);
    QVERIFY(rowsAtMostLongest());
}

// At the edge between two shown pieces of one long line (the line has no blank, so the edge is
// after the longest shown line's length), every edit acts on the text as if there were no edge.
void ComponentsTest::editBoxEditsAtPieceEdge_data() {
    QTest::addColumn<int>("left");  // Left presses from the end of the text
    QTest::addColumn<int>("right"); // Right presses after them
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("after");

    constexpr int edge = EditBox::kLongestShownLine;
    // The first line has edge+50 characters, followed by a line break and "next". The piece edge
    // is therefore at text position edge.
    const QString text = Repeated(QStringLiteral("abcdefghij"), edge + 50) + "\r\nnext";
    const auto removed = [&](int at, int count) { return QString(text).remove(at, count); };
    const auto inserted = [&](int at, const QString& what) {
        return QString(text).insert(at, what);
    };
    // From the end, 4 steps over "next", 1 over the line break and 50 lead to the edge (position
    // `edge` of the text).
    const int toEdge = 4 + 1 + 50;
    // With the cursor at the edge, Backspace removes the character at edge-1, the last of the
    // first piece. Delete removes the character at edge, the first of the second piece.
    QTest::newRow("backspace at the edge")
        << toEdge << 0 << Edit::Backspace << removed(edge - 1, 1);
    QTest::newRow("delete at the edge") << toEdge << 0 << Edit::Delete << removed(edge, 1);
    QTest::newRow("Enter at the edge") << toEdge << 0 << Edit::Return << inserted(edge, "\r\n");
    QTest::newRow("type at the edge") << toEdge << 0 << Edit::Type << inserted(edge, "x");
    QTest::newRow("paste at the edge") << toEdge << 0 << Edit::Paste << inserted(edge, "p\r\nq");
    // toEdge+1 Left presses put the cursor at edge-1, so Backspace removes position edge-2. This
    // shows that a single Left crossed the edge.
    QTest::newRow("one step left crosses the edge")
        << toEdge + 1 << 0 << Edit::Backspace << removed(edge - 2, 1);
    QTest::newRow("delete before the edge") << toEdge + 1 << 1 << Edit::Delete << removed(edge, 1);
    // Here the cursor goes left to edge-1 and then right twice to edge+1. Backspace then removes
    // position edge, so one Right press also crosses the edge in a single step.
    QTest::newRow("one step right crosses the edge")
        << toEdge + 1 << 2 << Edit::Backspace << removed(edge, 1);
    // Ten presses fewer from the end leave the cursor at edge+10, inside the second piece.
    QTest::newRow("Enter inside the second piece")
        << toEdge - 10 << 0 << Edit::Return << inserted(edge + 10, "\r\n");
    QTest::newRow("undo of a backspace at the edge") << toEdge << 0 << Edit::Undo << text;
    // The cursor starts at edge-3, and six Shift+Right presses select edge-3..edge+2 across the
    // edge. The cut must remove exactly those six characters.
    QTest::newRow("cut across the edge") << toEdge + 3 << 0 << Edit::Cut << removed(edge - 3, 6);
}

void ComponentsTest::editBoxEditsAtPieceEdge() {
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(Edit, edit);
    QFETCH(QString, after);
    EditBox box;
    // This is the same text that the data rows are computed from.
    box.setContent(Repeated(QStringLiteral("abcdefghij"), EditBox::kLongestShownLine + 50) +
                   "\r\nnext");
    // The cursor is moved with real arrow keys from the end, so it crosses piece edges through the
    // widget's own cursor movement.
    box.moveCursor(QTextCursor::End);
    for (int i = 0; i < left; ++i)
        QTest::keyClick(&box, Qt::Key_Left);
    for (int i = 0; i < right; ++i)
        QTest::keyClick(&box, Qt::Key_Right);
    // The clipboard uses a plain LF here. The expected content still has CRLF, because content()
    // reads every break as CRLF.
    QApplication::clipboard()->setText(QStringLiteral("p\nq"));

    switch (edit) {
    case Edit::Undo:
        // A Backspace at the edge comes first, so Ctrl+Z must bring back the original text
        // exactly.
        QTest::keyClick(&box, Qt::Key_Backspace);
        Perform(box, edit);
        break;
    case Edit::Cut:
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
        Perform(box, edit);
        // The clipboard must hold the six selected characters with no break or separator at the
        // piece edge.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hijabc"));
        break;
    case Edit::ShiftReturn:
    case Edit::Drop:
        QFAIL("no such edit here");
    default:
        Perform(box, edit);
    }
    // On failure the message gives only the first index where the texts differ, since the texts
    // are too long to print.
    QVERIFY2(box.content() == after,
             qPrintable(QStringLiteral("differs from position %1")
                            .arg(std::mismatch(after.cbegin(), after.cend(), box.content().cbegin(),
                                               box.content().cend())
                                     .first -
                                 after.cbegin())));
}

// A long line without a blank costs the text box about as much as a short text: putting in four
// times the characters costs nowhere near sixteen times the time, as a layout of the whole line
// (which grows with the square of its length) would. Both are measured in this run, as processor
// time, the cheapest of three tries.
void ComponentsTest::editBoxLongLineCostGrowsLinearly() {
    EditBox box;
    // The box is sized and shown so that repaint really lays out and paints the visible part.
    box.resize(534, 326);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const auto cost = [&](qsizetype characters) {
        const QString text = Repeated(QStringLiteral("abcdefghij"), characters);
        double cheapest = 1e9;
        for (int i = 0; i < 3; ++i) {
            // Each try clears the box first, so every measurement is a write into an empty box
            // followed by a paint.
            box.setContent(QString());
            box.repaint();
            const double start = ThreadMilliseconds();
            box.setContent(text);
            box.repaint();
            cheapest = std::min(cheapest, ThreadMilliseconds() - start);
        }
        return cheapest;
    };
    // The large text has four times the characters of the small one. The bound 6*small+5 is far
    // below the sixteen-fold a square-law layout would need. For example, if small is 10 ms, large
    // must be under 65 ms, where a square law would give about 160. The extra 5 ms allows for
    // clock resolution when small is close to zero.
    const double small = cost(50'000);
    const double large = cost(200'000);
    QVERIFY2(large < 6 * small + 5,
             qPrintable(
                 QStringLiteral("50,000 characters: %1 ms, 200,000: %2 ms").arg(small).arg(large)));
}

// --- Button ---

void ComponentsTest::buttonKeepsCaption() {
    Button button;
    // caption() keeps the CRLF exactly as written, while the shown text() has LF. StrongFocus
    // means the button takes focus by both Tab and click.
    button.setCaption(QStringLiteral("附加功能\r\n→→→→"));
    QCOMPARE(button.caption(), QStringLiteral("附加功能\r\n→→→→"));
    QCOMPARE(button.text(), QStringLiteral("附加功能\n→→→→"));
    QCOMPARE(button.focusPolicy(), Qt::StrongFocus);
}

// --- Label as a status line ---

// A screen reader finds the status line by its role and reads the caption of the moment as its
// name, whether or not it was already listening when the line was made. (That each new caption
// reaches the reader as an event is seen on the accessibility bus, in the integration tests.)
void ComponentsTest::statusLineSpeaksEachCaption_data() {
    QTest::addColumn<bool>("listeningBefore");
    // In the "already listening" row the accessible interface is created while the line is still a
    // plain label. setStatusLine must then change the role of that existing interface.
    QTest::newRow("reader starts after the line is made") << false;
    QTest::newRow("reader already listening") << true;
}

void ComponentsTest::statusLineSpeaksEachCaption() {
    QFETCH(bool, listeningBefore);
    QWidget window;
    auto* line = new Label(&window);
    line->setCaption(QStringLiteral("请输入需要阅读的文字"));
    if (listeningBefore) {
        // Made with the plain label's role.
        QCOMPARE(QAccessible::queryAccessibleInterface(line)->role(), QAccessible::StaticText);
    }
    line->setStatusLine(true);
    window.show();

    // The interface is looked up again after the switch, and its role and name must reflect the
    // status-line state.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(line);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::StatusBar);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("请输入需要阅读的文字"));
    for (const QString& caption : {QStringLiteral("正在朗读中……"), QStringLiteral("朗读完毕！")}) {
        // Each new caption must be readable as the name straight after setCaption, with no event
        // loop turn in between.
        line->setCaption(caption);
        QCOMPARE(QAccessible::queryAccessibleInterface(line)->text(QAccessible::Name), caption);
    }
}

// --- ComboBox ---

void ComponentsTest::comboBoxSelectionClamps_data() {
    // The rows show the clamping rules. Above the last index clamps to the last item. Anything
    // below -1 clamps to -1, meaning no selection. An empty list always gives -1, even for 0.
    // INT_MAX and INT_MIN check that the clamp does not overflow.
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("read");

    QTest::newRow("first") << 3 << 0 << 0;
    QTest::newRow("last") << 3 << 2 << 2;
    QTest::newRow("one beyond the last") << 3 << 3 << 2;
    QTest::newRow("far beyond the last") << 3 << INT_MAX << 2;
    QTest::newRow("none") << 3 << -1 << -1;
    QTest::newRow("below -1") << 3 << -2 << -1;
    QTest::newRow("far below -1") << 3 << INT_MIN << -1;
    QTest::newRow("empty list, 0") << 0 << 0 << -1;
    QTest::newRow("empty list, 5") << 0 << 5 << -1;
}

void ComponentsTest::comboBoxSelectionClamps() {
    QFETCH(int, items);
    QFETCH(int, written);
    QFETCH(int, read);
    ComboBox box;
    for (int i = 0; i < items; ++i)
        box.appendItem(QStringLiteral("voice %1").arg(i));
    // The box starts with item 1 selected when there are at least two items. A write such as 0 is
    // therefore a real change. The spies are attached afterwards, so this setup is not counted.
    box.setSelection(items > 1 ? 1 : -1);
    QSignalSpy indexChanges(&box, &QComboBox::currentIndexChanged);
    QSignalSpy textChanges(&box, &QComboBox::currentTextChanged);

    box.setSelection(written);
    QCOMPARE(box.selection(), read);
    // For -1, itemTextAt must give an empty string.
    QCOMPARE(box.itemTextAt(read), read < 0 ? QString() : QStringLiteral("voice %1").arg(read));
    // A program write to the selection raises neither of QComboBox's change signals, even when the
    // index really moves.
    QCOMPARE(indexChanges.count(), 0);
    QCOMPARE(textChanges.count(), 0);
}

void ComponentsTest::comboBoxAppendKeepsSelection() {
    ComboBox box;
    QSignalSpy indexChanges(&box, &QComboBox::currentIndexChanged);

    // Appending to an empty list selects nothing, and appending later keeps the current selection.
    // itemTextAt one past the end gives an empty string.
    box.appendItem(QStringLiteral("a"));
    box.appendItem(QStringLiteral("b"));
    QCOMPARE(box.selection(), -1);
    box.setSelection(1);
    box.appendItem(QStringLiteral("c"));
    QCOMPARE(box.selection(), 1);
    QCOMPARE(box.itemTextAt(2), QStringLiteral("c"));
    QCOMPARE(box.itemTextAt(3), QString());
    QCOMPARE(indexChanges.count(), 0);
    QVERIFY(!box.isEditable());
}

// --- SliderBar (set up as the speed slider: 1..50, page 5) ---

namespace {

void MakeSpeedSlider(SliderBar& slider) {
    // This is the speed-slider setup every slider test starts from: range 1..50, page 5, single
    // step 1, position 25.
    slider.setRange(1, 50);
    slider.setPageStep(5);
    slider.setSingleStep(1);
    slider.setPosition(25);
}

} // namespace

void ComponentsTest::sliderBarWrittenPosition_data() {
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("thumb");

    // position() keeps what was written, limited to 0..32767 (40000 reads 32767 and -5 reads 0).
    // The thumb, value(), is clamped into 1..50, so the two can differ.
    QTest::newRow("0") << 0 << 0 << 1;
    QTest::newRow("1") << 1 << 1 << 1;
    QTest::newRow("25") << 25 << 25 << 25;
    QTest::newRow("60") << 60 << 60 << 50;
    QTest::newRow("32767") << 32767 << 32767 << 50;
    QTest::newRow("40000") << 40000 << 32767 << 50;
    QTest::newRow("-5") << -5 << 0 << 1;
}

void ComponentsTest::sliderBarWrittenPosition() {
    QFETCH(int, written);
    QFETCH(int, read);
    QFETCH(int, thumb);
    SliderBar slider;
    MakeSpeedSlider(slider);
    // Both the component's event and QSlider's valueChanged are watched. A written position raises
    // neither, even when the thumb moves, for example from 25 to 1.
    QSignalSpy changes(&slider, &SliderBar::positionChanged);
    QSignalSpy valueChanges(&slider, &QSlider::valueChanged);

    slider.setPosition(written);
    QCOMPARE(slider.position(), read);
    QCOMPARE(slider.value(), thumb);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(valueChanges.count(), 0);
}

void ComponentsTest::sliderBarUserKeyStep_data() {
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("read");

    // Every key press must raise exactly one event, even when the thumb cannot move, as in Left at
    // 1 or Right at 50. The step is taken from the thumb rather than from the stored position:
    // from a written 99 the thumb is at 50, so Left gives 49. From a written 0 the thumb is at 1,
    // so Left leaves 1, and the stored position becomes 1.
    QTest::newRow("Right") << 25 << int(Qt::Key_Right) << 26;
    QTest::newRow("Left") << 25 << int(Qt::Key_Left) << 24;
    QTest::newRow("Page Up") << 25 << int(Qt::Key_PageUp) << 30;
    QTest::newRow("Page Down") << 25 << int(Qt::Key_PageDown) << 20;
    QTest::newRow("Home") << 25 << int(Qt::Key_Home) << 1;
    QTest::newRow("End") << 25 << int(Qt::Key_End) << 50;
    QTest::newRow("Left at the minimum") << 1 << int(Qt::Key_Left) << 1;
    QTest::newRow("Home at the minimum") << 1 << int(Qt::Key_Home) << 1;
    QTest::newRow("Right at the maximum") << 50 << int(Qt::Key_Right) << 50;
    QTest::newRow("Left from written 0 (thumb at 1)") << 0 << int(Qt::Key_Left) << 1;
    QTest::newRow("Right from written 60 (thumb at 50)") << 60 << int(Qt::Key_Right) << 50;
    QTest::newRow("Left from written 99 (thumb at 50)") << 99 << int(Qt::Key_Left) << 49;
}

// Each key step stores the real thumb position, then raises one event that already sees it.
void ComponentsTest::sliderBarUserKeyStep() {
    QFETCH(int, written);
    QFETCH(int, key);
    QFETCH(int, read);
    SliderBar slider;
    MakeSpeedSlider(slider);
    slider.setPosition(written);
    QList<int> seen;
    // The handler reads position() at the event, so the recorded value proves that the position is
    // stored before the event is raised.
    connect(&slider, &SliderBar::positionChanged, &slider, [&] { seen << slider.position(); });

    QTest::keyClick(&slider, Qt::Key(key));
    QCOMPARE(seen, QList<int>{read});
    QCOMPARE(slider.position(), read);
    QCOMPARE(slider.value(), read);
}

void ComponentsTest::sliderBarMouseStepsAndRelease() {
    SliderBar slider;
    MakeSpeedSlider(slider);
    // The width gives the thumb room to travel. The handle's centre is then computed from the
    // current style, so the press lands on the thumb whatever the style draws.
    slider.resize(359, 25);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QList<int> seen;
    connect(&slider, &SliderBar::positionChanged, &slider, [&] { seen << slider.position(); });

    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    const QPoint handle =
        slider.style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
            .center();

    // Dragging the thumb to the right: each move that changes the position is one step.
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, handle);
    // Events raised by the press itself are counted apart, so the checks below look only at the
    // moves.
    const int pressEvents = int(seen.size());
    // There are five moves of 20 px to the right, and at least three must raise an event. The last
    // event must have seen the final position, which equals the thumb.
    for (int dx = 20; dx <= 100; dx += 20)
        QTest::mouseMove(&slider, handle + QPoint(dx, 0));
    QVERIFY(seen.size() >= pressEvents + 3);
    QCOMPARE(slider.position(), seen.last());
    QVERIFY(slider.position() > 25);
    QCOMPARE(slider.position(), slider.value());

    // Letting go ends the interaction without another event.
    const int beforeRelease = int(seen.size());
    // The release happens at the last moved point and must add no event.
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, handle + QPoint(100, 0));
    QCOMPARE(seen.size(), beforeRelease);
}

// A screen reader sets the value through the accessibility interface (AT-SPI Value): the same
// event as a user step, with the new position stored.
void ComponentsTest::sliderBarAccessibleValue_data() {
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("set");
    QTest::addColumn<QList<int>>("seen");
    QTest::addColumn<int>("read");

    // The seen column lists the events expected. Setting 70 clamps to 50 with one event. Setting
    // the value where the thumb already is, 25, raises none. From a written 99 the thumb is at 50,
    // so setting 49 is a real move.
    QTest::newRow("10 from the middle") << 25 << 10 << QList<int>{10} << 10;
    QTest::newRow("the minimum") << 25 << 1 << QList<int>{1} << 1;
    QTest::newRow("beyond the maximum") << 25 << 70 << QList<int>{50} << 50;
    QTest::newRow("49 from written 99 (thumb at 50)") << 99 << 49 << QList<int>{49} << 49;
    QTest::newRow("where the thumb is") << 25 << 25 << QList<int>{} << 25;
}

void ComponentsTest::sliderBarAccessibleValue() {
    QFETCH(int, written);
    QFETCH(int, set);
    QFETCH(QList<int>, seen);
    QFETCH(int, read);
    SliderBar slider;
    MakeSpeedSlider(slider);
    slider.setPosition(written);
    slider.show();
    QList<int> events;
    connect(&slider, &SliderBar::positionChanged, &slider, [&] { events << slider.position(); });
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&slider);
    // The slider must expose AT-SPI's Value through a value interface, or the write below has
    // nothing to go through.
    QVERIFY(accessible != nullptr && accessible->valueInterface() != nullptr);

    accessible->valueInterface()->setCurrentValue(set);

    QCOMPARE(events, seen);
    QCOMPARE(slider.position(), read);
    QCOMPARE(slider.value(), read);
}

// --- Timer ---

void ComponentsTest::timerInterval() {
    // A new Timer has interval 0 and does not tick. QTRY_VERIFY keeps processing events until
    // three 10 ms ticks have arrived.
    Timer timer;
    QSignalSpy ticks(&timer, &Timer::tick);
    QCOMPARE(timer.interval(), 0);

    timer.setInterval(10);
    QCOMPARE(timer.interval(), 10);
    QTRY_VERIFY(ticks.count() >= 3);

    // A negative interval reads back as 0 and stops the ticking. No tick may arrive during the
    // following 50 ms.
    timer.setInterval(-5);
    QCOMPARE(timer.interval(), 0);
    const qsizetype stoppedAt = ticks.count();
    QTest::qWait(50);
    QCOMPARE(ticks.count(), stoppedAt);

    timer.setInterval(10);
    QTRY_VERIFY(ticks.count() > stoppedAt);
    timer.setInterval(0);
    QCOMPARE(timer.interval(), 0);
    // An interval of 0 must leave the inner QTimer stopped, not running with a zero period.
    QVERIFY(!timer.findChild<QTimer*>()->isActive());
}

// Writing the interval it already has does not restart the period; a new value does.
void ComponentsTest::timerSameIntervalKeepsRunningTimer() {
    Timer timer;
    const QTimer* inner = timer.findChild<QTimer*>();
    QVERIFY(inner != nullptr);
    // The interval is 10 s. After waiting 200 ms, writing the same value again must leave at most
    // 9850 ms remaining; a restart would show about 10000.
    timer.setInterval(10000);
    QTest::qWait(200);

    timer.setInterval(10000);
    QVERIFY(inner->isActive());
    QCOMPARE(inner->interval(), 10000);
    QVERIFY(inner->remainingTime() <= 9850);

    // A new value restarts the period, so more than 10000 ms remain, more than the old period
    // could still have had.
    timer.setInterval(20000);
    QCOMPARE(inner->interval(), 20000);
    QVERIFY(inner->remainingTime() > 10000); // more than the old period had left
}

// QTEST_MAIN makes a full QApplication, which these widget tests need for windows, focus, the
// clipboard and accessibility.
QTEST_MAIN(ComponentsTest)
#include "ComponentsTest.moc"
