// Form components over Qt widgets.
#include "toolkit/Components.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace toolkit {
namespace {

constexpr QChar kParagraphSeparator = QChar::ParagraphSeparator;
constexpr QChar kLineSeparator = QChar::LineSeparator;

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
    QString text = documentText(0, document()->characterCount() - 1);
    text.replace(kParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(kLineSeparator, QStringLiteral("\r\n"));
    return text;
}

void EditBox::setContent(const QString& text) {
    settingContent_ = true;
    setPlainText(text); // "\r\n", "\n" and a lone "\r" all start a new paragraph
    settingContent_ = false;
    seenText_ = documentText(0, document()->characterCount() - 1);
    textDiffers_ = false;
    emit contentChanged();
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
