// The reading-speed slider 速度: its rate curve, its caption in 标签1 and its value in the
// settings file (section "QMT", key "QMT").
#pragma once

#include <QString>

namespace toolkit {
class Label;
class SliderBar;
} // namespace toolkit

namespace speech {
class ETextToSpeech;
}

namespace reading {

// The form's slider range and its centre, the normal speed.
inline constexpr int kSpeedMinimum = 1;
inline constexpr int kSpeedMaximum = 50;
inline constexpr int kSpeedCentre = 25;

inline const QString kSpeedSection = QStringLiteral("QMT");
inline const QString kSpeedKey = QStringLiteral("QMT");

// The program's settings file, "De-rur.ini" in the program's folder.
QString SettingsFile(const QString& programDirectory);

// The speaking rate for a slider position: one rate step per 2 positions below the centre and per
// 3 above it, truncated toward zero (50 gives 8), and never below the slowest rate -10, which the
// slowest positions 1 to 5 all give.
int RateForPosition(int position);

// "朗读速度：" followed by the offset position - 25 as a plain integer ("朗读速度：-3").
// For the centre this is "朗读速度：0", which never stays on the label.
QString SpeedOffsetCaption(int position);

// An integer as the settings file holds it: full-width digits, signs and spaces count as their
// half-width forms; then leading white space, an optional sign and the leading decimal digits give
// the value. Anything else gives 0; values beyond the int range are limited to it.
int ParseProfileInteger(const QString& text);

// Position-changed event of 速度: stores the position in `settingsFile`, sets the speaking rate at
// once (also while reading) and shows the speed caption in 标签1.
void SpeedChanged(toolkit::SliderBar& 速度, toolkit::Label& 标签1, speech::ETextToSpeech& speech,
                  const QString& settingsFile);

// Start-up: puts the stored position back on 速度 (0 when there is none). Raises no event, sets no
// rate, leaves 标签1 alone and rewrites nothing.
void RestoreSpeed(toolkit::SliderBar& 速度, const QString& settingsFile);

} // namespace reading
