// The program's one text code page: GBK, with GB18030 forms for what GBK cannot hold.
#pragma once

#include <QByteArray>
#include <QString>

namespace toolkit {

// Every GBK character keeps its GBK bytes (中 is D6 D0; the euro sign is 80, as in code page 936);
// others take their GB18030 form. FromAnsi(ToAnsi(text)) == text for every text without unpaired
// surrogates. FromAnsi reads any GB18030 text; a byte that starts no character reads as U+FFFD.
QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);

// A text file's content: its own encoding when it starts with a byte-order mark (UTF-8, UTF-16)
// or is valid UTF-8 with non-ASCII characters, GBK otherwise. GBK text ends before its terminator
// (see GbkTextBeforeTerminator).
QString DecodeTextFile(const QByteArray& bytes);

// The bytes of a GBK text file up to its end: a byte 0x00 or 0x1A ends the text, and so does a
// lead byte (top bit set) followed by 0x00, which is dropped with the rest. A lead byte takes the
// byte after it along, whatever it is, so 0x1A as the second byte of a pair ends nothing. A lead
// byte that is the last byte of the file is kept.
QByteArray GbkTextBeforeTerminator(const QByteArray& bytes);

} // namespace toolkit
