// Form components: the kinds the main window is built from.
//
// Each component keeps its state in typed properties. Writing a property takes effect at once;
// which writes raise events is part of each kind's contract and is stated on the setter.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QSlider>
#include <QString>
#include <QTimer>

namespace toolkit {

// Multi-line text box. Line breaks in `content()` are "\r\n", as in the files the program keeps.
//
// A line longer than kLongestShownLine characters is shown in pieces of at most that many
// characters, each starting a new row (after a blank near the piece's end where there is one).
// The layout of a line is redone whole on every change of it, and costs time that grows with the
// square of its length where it has no blank to wrap at: a text of a few million characters
// without breaks would freeze the window for minutes. The pieces exist only on screen: content(),
// copying and dragging give the text exactly as it was set, typed or pasted; a character step of
// the keyboard crosses a piece's edge in one step, and Backspace and Delete at the edge remove
// the character beyond it.
class EditBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit EditBox(QWidget* parent = nullptr);

    static constexpr int kLongestShownLine = 10000;

    QString content() const;
    // Replaces the text and raises contentChanged exactly once, even when the text is the same.
    void setContent(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

signals:
    // Raised once for every user edit and once for every setContent, after the text is in place.
    // A change of formatting alone raises nothing.
    void contentChanged();

private:
    void noteDocumentChange(int from, int charsRemoved, int charsAdded);
    void finishDocumentChange();
    QString documentText(int from, int to) const;
    // The content of the document positions [from, to): pieces of a line joined.
    QString contentBetween(int from, int to) const;
    // Inserts `text` at `cursor` as one edit, its long lines in pieces.
    void insertLines(QTextCursor& cursor, QStringView text);

    // The document's text as last seen (paragraphs separated by U+2029): tells a real edit from
    // a change of formatting, at the cost of the edited range only.
    QString seenText_;
    bool textDiffers_ = false;
    bool settingContent_ = false;
};

// Push button. The caption is kept exactly as written ("附加功能\r\n→→→→" shows two lines).
class Button : public QPushButton {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

private:
    QString caption_;
};

// Static text; the status line is one.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

    // A status line: screen readers find it with the role "status bar" and its caption as its
    // name, and hear every new caption through a name-change event (as for every label).
    void setStatusLine(bool statusLine);
    bool isStatusLine() const { return statusLine_; }

private:
    QString caption_;
    bool statusLine_ = false;
};

// Frame with an optional caption.
class GroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit GroupBox(QWidget* parent = nullptr);

    QString caption() const { return title(); }
    void setCaption(const QString& caption) { setTitle(caption); }
};

// Drop-down list the user can only pick from.
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

    void appendItem(const QString& text);
    // The text of item `index`, or "" when there is no such item.
    QString itemTextAt(int index) const;

    // 0-based index, -1 for none.
    int selection() const { return currentIndex(); }
    // Raises no event. A value beyond the last item selects the last; below -1 gives -1.
    void setSelection(int index);
};

// Horizontal slider whose position property keeps what the program wrote.
class SliderBar : public QSlider {
    Q_OBJECT
public:
    explicit SliderBar(QWidget* parent = nullptr);

    // The value last written (limited to 0..32767), or the real position after a user step.
    int position() const { return position_; }
    // Raises no event; the thumb shows the value clamped to minimum..maximum.
    void setPosition(int position);

    static constexpr int kMaximumPosition = 32767;

signals:
    // Raised for every user step (drag step, arrow key, page click, Home/End) and for every value
    // set from outside the program (a screen reader through the accessibility interface), after
    // the real position has been stored. Never for setPosition.
    void positionChanged();

private:
    void takeUserStep(int action);
    void takeOutsideMove(int value);

    int position_ = 0;
};

// Periodic timer driven by its interval property.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);

    int interval() const { return interval_; }
    // Kills the running timer and, for a value above 0, starts a new one with that period.
    // A negative value counts as 0 (stopped). Writing the value it already has changes nothing.
    void setInterval(int milliseconds);

signals:
    void tick();

private:
    QTimer timer_;
    int interval_ = 0;
};

// A component that takes part in the form but draws nothing (dialogs, timers, mixer access).
// It keeps the geometry the form gives it so the form reads the same for every component.
class HiddenComponent : public QObject {
    Q_OBJECT
public:
    explicit HiddenComponent(QObject* parent = nullptr) : QObject(parent) {}

    QRect formGeometry() const { return geometry_; }
    void setFormGeometry(const QRect& geometry) { geometry_ = geometry; }

private:
    QRect geometry_;
};

} // namespace toolkit
