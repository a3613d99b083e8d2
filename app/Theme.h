// The program's look: one theme (style, palette and a small style sheet) for every window and
// dialog, in place of a skin engine.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QApplication;

namespace app {

// The control frame colour, 0xD7C5C6 as a Windows colour value (0x00BBGGRR).
inline constexpr unsigned kFrameColourValue = 0xD7C5C6;

// A Windows colour value (0x00BBGGRR) as a QColor.
constexpr QColor ColourFromWindowsValue(unsigned value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

// The theme's data. Apply() puts it in place for the whole program, including windows and dialogs
// created later; the program keeps the object until its exit routine frees it.
class Theme {
public:
    Theme();

    void Apply(QApplication& application) const;

    const QPalette& palette() const { return palette_; }
    const QString& styleSheet() const { return styleSheet_; }

private:
    QPalette palette_;
    QString styleSheet_;
};

} // namespace app
