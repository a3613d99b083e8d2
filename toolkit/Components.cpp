// Form components over Qt widgets.
#include "toolkit/Components.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace toolkit {
namespace {

constexpr QChar kParagraphSeparator = QChar::ParagraphSeparator;
constexpr QChar kLineSeparator = QChar::LineSeparator;

// Block format property of a piece of a long line: the block goes on the line of the one before.
constexpr int kContinuesLine = QTextFormat::UserProperty + 1;

bool ContinuesLine(const QTextBlock& block) {
    return block.isValid() && block.blockFormat().boolProperty(kContinuesLine);
}

QTextBlockFormat PieceFormat() {
    QTextBlockFormat format;
    format.setProperty(kContinuesLine, true);
    return format;
}

// The characters that start a new block when a text goes into the document ("\r\n" counts once);
// the last two are the document's frame marks.
bool IsBlockBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == kParagraphSeparator || c == QChar(0xFDD0) ||
           c == QChar(0xFDD1);
}

// Where the piece of a line that starts at `start` ends, when the line goes on for more than the
// longest shown line: after the last blank of the piece's last tenth, else at the longest length
// (never between the two halves of a surrogate pair).
qsizetype PieceEnd(QStringView line, qsizetype start) {
    const qsizetype longest = start + EditBox::kLongestShownLine;
    for (qsizetype end = longest; end > longest - EditBox::kLongestShownLine / 10; --end) {
        if (line[end - 1].isSpace())
            return end;
    }
    return line[longest - 1].isHighSurrogate() ? longest - 1 : longest;
}

// Calls piece(text, continuesLine) for each shown piece of `text` in order; continuesLine is false
// for the first piece of every line.
template <typename Piece> void ForEachShownPiece(QStringView text, Piece piece) {
    qsizetype lineStart = 0;
    while (true) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && !IsBlockBreak(text[lineEnd]))
            ++lineEnd;
        const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
        qsizetype start = 0;
        bool continues = false;
        while (line.size() - start > EditBox::kLongestShownLine) {
            const qsizetype end = PieceEnd(line, start);
            piece(line.sliced(start, end - start), continues);
            continues = true;
            start = end;
        }
        piece(line.sliced(start), continues);
        if (lineEnd == text.size())
            return;
        const bool crlf =
            text[lineEnd] == u'\r' && lineEnd + 1 < text.size() && text[lineEnd + 1] == u'\n';
        lineStart = lineEnd + (crlf ? 2 : 1);
    }
}

// A character step of the keyboard, which crosses the edge between two pieces in one step.
bool IsCharacterStep(QKeyEvent* event) {
    return event == QKeySequence::MoveToNextChar || event == QKeySequence::MoveToPreviousChar ||
           event == QKeySequence::SelectNextChar || event == QKeySequence::SelectPreviousChar;
}

} // namespace

// --- EditBox ---

EditBox::EditBox(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control, so the keyboard can leave the box.
    setTabChangesFocus(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(document(), &QTextDocument::contentsChange, this, &EditBox::noteDocumentChange);
    connect(document(), &QTextDocument::contentsChanged, this, &EditBox::finishDocumentChange);
}

QString EditBox::content() const {
    return contentBetween(0, document()->characterCount() - 1);
}

void EditBox::setContent(const QString& text) {
    // The text with every line break as "\n" and long lines in pieces; the numbers of the blocks
    // that continue a line.
    QString shown;
    shown.reserve(text.size() + text.size() / kLongestShownLine + 1);
    std::vector<int> pieces;
    int block = -1;
    ForEachShownPiece(text, [&](QStringView piece, bool continuesLine) {
        if (++block > 0)
            shown += u'\n';
        if (continuesLine)
            pieces.push_back(block);
        shown += piece;
    });
    settingContent_ = true;
    setPlainText(shown);
    if (!pieces.empty()) {
        // Marking the pieces is part of putting the text in, not an edit to undo.
        const bool undo = document()->isUndoRedoEnabled();
        document()->setUndoRedoEnabled(false);
        for (const int number : pieces)
            QTextCursor(document()->findBlockByNumber(number)).setBlockFormat(PieceFormat());
        document()->setUndoRedoEnabled(undo);
    }
    settingContent_ = false;
    seenText_ = documentText(0, document()->characterCount() - 1);
    textDiffers_ = false;
    emit contentChanged();
}

QString EditBox::contentBetween(int from, int to) const {
    QString text;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        // The break before this block lies at position() - 1, inside the range when after from.
        if (block.position() > from && !ContinuesLine(block))
            text += QStringLiteral("\r\n");
        const int start = std::max(from, block.position());
        const int end = std::min(to, block.position() + block.length() - 1);
        if (end > start)
            text += block.text().mid(start - block.position(), end - start);
    }
    text.replace(kLineSeparator, QStringLiteral("\r\n"));
    return text;
}

void EditBox::insertLines(QTextCursor& cursor, QStringView text) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    bool first = true;
    ForEachShownPiece(text, [&](QStringView piece, bool continuesLine) {
        // The new block takes the format given here; the block before the cursor keeps its own.
        if (!first)
            cursor.insertBlock(continuesLine ? PieceFormat() : QTextBlockFormat());
        first = false;
        cursor.insertText(piece.toString());
    });
    cursor.endEditBlock();
}

void EditBox::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QTextCursor cursor = textCursor();
    if (event == QKeySequence::InsertParagraphSeparator) {
        // A real line break, also inside a piece of a long line.
        cursor.insertBlock(QTextBlockFormat());
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return;
    }
    const bool backspace =
        event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    if (!cursor.hasSelection()) {
        // At the edge of two pieces, delete the character beyond the edge, not the edge.
        if (backspace && cursor.atBlockStart() && ContinuesLine(cursor.block())) {
            cursor.movePosition(QTextCursor::PreviousCharacter);
            setTextCursor(cursor);
        } else if (event == QKeySequence::Delete && cursor.atBlockEnd() &&
                   ContinuesLine(cursor.block().next())) {
            cursor.movePosition(QTextCursor::NextCharacter);
            setTextCursor(cursor);
        }
    }
    const int before = textCursor().position();
    QPlainTextEdit::keyPressEvent(event);
    const int after = textCursor().position();
    if (IsCharacterStep(event) && std::abs(after - before) == 1) {
        const QTextBlock block = document()->findBlock(std::max(before, after));
        if (block.position() == std::max(before, after) && ContinuesLine(block))
            QPlainTextEdit::keyPressEvent(event); // that step only crossed the edge
    }
}

QMimeData* EditBox::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    QString text = contentBetween(cursor.selectionStart(), cursor.selectionEnd());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto* mimeData = new QMimeData;
    mimeData->setText(text);
    return mimeData;
}

void EditBox::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || source == nullptr || !source->hasText())
        return;
    QTextCursor cursor = textCursor();
    insertLines(cursor, source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
}

QString EditBox::documentText(int from, int to) const {
    if (to <= from)
        return QString();
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// The document reports each finished edit as one changed range; a range whose text is the same
// as before was only reformatted.
void EditBox::noteDocumentChange(int from, int charsRemoved, int charsAdded) {
    if (settingContent_)
        return;
    // Positions count the document's final paragraph break, which seenText_ leaves out.
    const int newLength = document()->characterCount() - 1;
    const int oldLength = static_cast<int>(seenText_.size());
    const int oldEnd = std::min(from + charsRemoved, oldLength);
    const int newEnd = std::min(from + charsAdded, newLength);
    if (from < 0 || from > oldEnd || from > newEnd || oldLength - oldEnd != newLength - newEnd) {
        // A range that does not fit what was seen: compare the whole text.
        const QString now = documentText(0, newLength);
        textDiffers_ = textDiffers_ || now != seenText_;
        seenText_ = now;
        return;
    }
    const QString added = documentText(from, newEnd);
    if (QStringView(seenText_).mid(from, oldEnd - from) != added) {
        seenText_.replace(from, oldEnd - from, added);
        textDiffers_ = true;
    }
}

void EditBox::finishDocumentChange() {
    if (settingContent_ || !textDiffers_)
        return;
    textDiffers_ = false;
    emit contentChanged();
}

// --- Button, Label, GroupBox ---

Button::Button(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
}

void Button::setCaption(const QString& caption) {
    caption_ = caption;
    QString shown = caption;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setText(shown);
}

Label::Label(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void Label::setCaption(const QString& caption) {
    caption_ = caption;
    // QLabel raises the name-change event that screen readers hear.
    setText(caption);
}

namespace {

// What a screen reader sees of a status line.
class StatusLineAccessible : public QAccessibleWidget {
public:
    explicit StatusLineAccessible(Label* label)
        : QAccessibleWidget(label, QAccessible::StatusBar) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const Label*>(widget())->caption();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* MakeStatusLineAccessible(const QString&, QObject* object) {
    auto* label = qobject_cast<Label*>(object);
    return label != nullptr && label->isStatusLine() ? new StatusLineAccessible(label) : nullptr;
}

} // namespace

void Label::setStatusLine(bool statusLine) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(MakeStatusLineAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    statusLine_ = statusLine;
    // An interface made before (while a screen reader was already listening) has the old role:
    // dropped, the next one comes from the factory.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(this);
    if (accessible != nullptr && (accessible->role() == QAccessible::StatusBar) != statusLine)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible));
}

GroupBox::GroupBox(QWidget* parent) : QGroupBox(parent) {}

// --- ComboBox ---

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
    setInsertPolicy(QComboBox::NoInsert);
}

void ComboBox::appendItem(const QString& text) {
    // Adding to an empty list must not pick the new item: the selection stays as it was.
    const QSignalBlocker blocker(this);
    const int selected = currentIndex();
    addItem(text);
    if (currentIndex() != selected)
        setCurrentIndex(selected);
}

QString ComboBox::itemTextAt(int index) const {
    if (index < 0 || index >= count())
        return QString();
    return itemText(index);
}

void ComboBox::setSelection(int index) {
    const QSignalBlocker blocker(this);
    setCurrentIndex(std::clamp(index, -1, count() - 1));
}

// --- SliderBar ---

SliderBar::SliderBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setFocusPolicy(Qt::StrongFocus);
    setTracking(true);
    connect(this, &QAbstractSlider::actionTriggered, this, &SliderBar::takeUserStep);
    connect(this, &QAbstractSlider::valueChanged, this, &SliderBar::takeOutsideMove);
}

void SliderBar::setPosition(int position) {
    position_ = std::clamp(position, 0, kMaximumPosition);
    const QSignalBlocker blocker(this);
    setValue(std::clamp(position_, minimum(), maximum()));
}

// Every user action (arrow key, page click, Home/End, each step of a drag, the wheel) comes
// through here, also when the thumb is already at the end; releasing the thumb does not.
void SliderBar::takeUserStep(int action) {
    if (action == QAbstractSlider::SliderNoAction)
        return;
    position_ = sliderPosition();
    emit positionChanged();
}

// A move that came through no user action, such as a screen reader setting the value through the
// accessibility interface: stored and raised like a user step. A user step has already stored the
// new value, and setPosition raises no valueChanged; a range change that only pulls the thumb in
// along with the stored position is no move either.
void SliderBar::takeOutsideMove(int value) {
    if (value == std::clamp(position_, minimum(), maximum()))
        return;
    position_ = value;
    emit positionChanged();
}

// --- Timer ---

Timer::Timer(QObject* parent) : QObject(parent) {
    timer_.setParent(this); // a child like the parts of other components (findChild finds it)
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::tick);
}

void Timer::setInterval(int milliseconds) {
    milliseconds = std::max(milliseconds, 0);
    if (milliseconds == interval_)
        return;
    interval_ = milliseconds;
    timer_.stop();
    if (interval_ > 0)
        timer_.start(interval_);
}

} // namespace toolkit
