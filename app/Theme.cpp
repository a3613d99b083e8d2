/*
 * Builds the theme once, at construction: a palette of fixed lavender-grey, white and blue
 * colours, and a style sheet that only draws frames and backgrounds for buttons, text fields,
 * combo boxes and group boxes. The palette and the sheet take their frame and focus colours from
 * the same constants. Apply() first installs the Fusion style when the style factory can create
 * it, then sets the palette and the style sheet on the application, so every widget, including
 * those created later, takes them up.
 */
#include "app/Theme.h"

#include <QApplication>
#include <QStyleFactory>

namespace app {

namespace {

// Soft lavender-grey surfaces around the frame colour, dark text, a clear blue for focus.
const QColor kFrame = ColourFromWindowsValue(kFrameColourValue); // #C6C5D7
const QColor kWindow(0xEE, 0xED, 0xF4);
const QColor kButton(0xE4, 0xE3, 0xEE);
const QColor kBase(0xFF, 0xFF, 0xFF);
const QColor kAlternateBase(0xF5, 0xF4, 0xFA);
const QColor kText(0x1E, 0x1E, 0x28);
const QColor kDisabledText(0x8E, 0x8C, 0x9C);
const QColor kHighlight(0x2F, 0x6F, 0xD0);

// Starts from a default palette and replaces only the roles listed here.
QPalette MakePalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, kWindow);
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Base, kBase);
    palette.setColor(QPalette::AlternateBase, kAlternateBase);
    palette.setColor(QPalette::Text, kText);
    palette.setColor(QPalette::Button, kButton);
    palette.setColor(QPalette::ButtonText, kText);
    palette.setColor(QPalette::Highlight, kHighlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, kBase);
    palette.setColor(QPalette::ToolTipText, kText);
    palette.setColor(QPalette::PlaceholderText, kDisabledText);
    palette.setColor(QPalette::Light, kBase);
    palette.setColor(QPalette::Midlight, kAlternateBase);
    palette.setColor(QPalette::Mid, kFrame);
    // darker(130) divides the frame's brightness by 1.3 and darker(180) by 1.8: the brightest
    // channel, 0xD7 (215), falls to about 165 for Dark and about 119 for Shadow, so Shadow is the
    // deeper of the two.
    palette.setColor(QPalette::Dark, kFrame.darker(130));
    palette.setColor(QPalette::Shadow, kFrame.darker(180));
    palette.setColor(QPalette::Link, kHighlight);
    // Runs last because the two-argument setColor above writes every colour group; run earlier,
    // these Disabled text colours would be overwritten.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, kDisabledText);
    }
    return palette;
}

// Frames only: colours of text stay with the palette, so that a component's own text colour
// (the red status line, the blue panel caption) is kept.
QString MakeStyleSheet() {
    // QColor::name() gives the #rrggbb form that the style sheet accepts.
    const QString frame = kFrame.name();
    const QString focus = kHighlight.name();
    // %1 is the frame colour and %2 the focus colour; the two-argument arg fills both in one pass.
    // QPushButton:focus follows :default, so a focused default button gets the 2px border.
    return QStringLiteral(
               "QPushButton { border: 1px solid %1; border-radius: 3px; padding: 2px 6px;"
               " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfaff,"
               " stop:1 #e2e0ee); }"
               "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
               " stop:0 #ffffff, stop:1 #ebe9f7); }"
               "QPushButton:pressed { background: #d6d4e6; }"
               "QPushButton:default { border: 1px solid %2; }"
               "QPushButton:focus { border: 2px solid %2; }"
               "QPushButton:disabled { background: #eceaf2; border-color: #d9d8e3; }"
               "QPlainTextEdit, QTextEdit, QLineEdit { border: 1px solid %1; }"
               "QPlainTextEdit:focus, QTextEdit:focus, QLineEdit:focus { border: 1px solid %2; }"
               "QComboBox { border: 1px solid %1; border-radius: 2px; padding: 0 4px;"
               " background: #ffffff; }"
               "QComboBox:focus { border: 1px solid %2; }"
               "QGroupBox { border: 1px solid %1; border-radius: 3px; margin-top: 7px; }"
               "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }")
        .arg(frame, focus);
}

} // namespace

Theme::Theme() : palette_(MakePalette()), styleSheet_(MakeStyleSheet()) {}

void Theme::Apply(QApplication& application) const {
    // When the factory cannot create Fusion, the current style stays and the palette and sheet are
    // still applied.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        application.setStyle(fusion);
    }
    application.setPalette(palette_);
    application.setStyleSheet(styleSheet_);
}

} // namespace app
