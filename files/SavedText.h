// The saved copy of the text box: one entry (section "LOVE", key "qmt") in "encounter/qmt.ini"
// beside the program, written when reading starts and by 清空内容, read back by 还原内容.
//
// The value is the text's GBK bytes as decimal numbers joined by ",", so line breaks, "=" and
// brackets survive the ini format.
#pragma once

#include <QString>

namespace toolkit {
class EditBox;
}

namespace files {

inline const QString kSavedTextSection = QStringLiteral("LOVE");
inline const QString kSavedTextKey = QStringLiteral("qmt");

// "encounter/qmt.ini" in the program's folder. The program never creates the folder; without it
// nothing is saved.
QString SavedTextFile(const QString& programDirectory);

// "ab" gives "97,98", "中" gives "214,208", "" gives "".
QString EncodeSavedText(const QString& text);

// The inverse of EncodeSavedText, tolerant of damaged values: each piece between commas is read as
// a decimal number (as far as one can be read, 0 otherwise), truncated and taken modulo 256; a
// final empty piece is dropped; the text ends before the first zero byte.
QString DecodeSavedText(const QString& value);

// Stores `text`, replacing the stored one. Failures (no folder, unwritable file) are silent and
// keep the previous entry.
void SaveText(const QString& text, const QString& savedTextFile);

// Click of 清空内容: stores the content of 文本, empties it and gives it the keyboard focus.
void ClearText(toolkit::EditBox& 文本, const QString& savedTextFile);

// Click of 还原内容: replaces the content of 文本 with the stored text (empty when nothing is
// stored). The replaced content is not stored and the focus stays where it is.
void RestoreText(toolkit::EditBox& 文本, const QString& savedTextFile);

} // namespace files
