// The program's one text code page: GBK, with GB18030 forms for what GBK cannot hold.
#pragma once

#include <QByteArray>
#include <QString>

namespace toolkit {

// Every GBK character keeps its GBK bytes (中 is D6 D0; the euro sign is 80, as in code page 936);
// others take their GB18030 form, and the 24 private-use characters that GBK once put where
// GB18030 now has standard characters (U+E78D-U+E864) take four-byte codes of their own.
// FromAnsi(ToAnsi(text)) == text for every text without unpaired surrogates (which become "?").
// FromAnsi reads any GB18030 text; a byte that starts no character reads as U+FFFD.
QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);

// A text file's content: its own encoding when it starts with a byte-order mark (UTF-8, UTF-16);
// UTF-8 when its non-ASCII bytes are UTF-8 apart from a few broken sequences (at least four bytes
// of well-formed multi-byte characters per broken sequence; a last character cut off by the end
// of the file does not count as broken), each broken sequence reading as U+FFFD; GBK otherwise,
// ending before its terminator (see GbkTextBeforeTerminator).
QString DecodeTextFile(const QByteArray& bytes);

// The bytes of a GBK text file up to its end: a byte 0x00 or 0x1A ends the text, and so does a
// lead byte (top bit set) followed by 0x00, which is dropped with the rest. A lead byte takes the
// byte after it along, whatever it is, so 0x1A as the second byte of a pair ends nothing. A lead
// byte that is the last byte of the file is kept.
QByteArray GbkTextBeforeTerminator(const QByteArray& bytes);

} // namespace toolkit
