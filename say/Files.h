// The files lirvane-say reads and writes: the text (a file, or standard input for "-") and the
// sound file it renders into.
#pragma once

#include "toolkit/TextFile.h"

#include <QString>

#include <variant>

namespace say {

// The text of `path`, or of standard input for "-": read like every text file of the program, at
// most toolkit::kMaxTextFileBytes, so endless input is refused.
std::variant<QString, toolkit::TextFileError> ReadText(const QString& path);

// How messages name the text's source: "standard input" or the text file "<path>".
QString TextSourceName(const QString& path);

// Whether both names lead to one file: the same path, a link to it or a hard link of it ("-"
// stands for standard input).
bool IsSameFile(const QString& first, const QString& second);

// Why a sound file cannot be written at `path`, found before any speech is rendered; empty when
// nothing speaks against it. The finished rendering is renamed over the name, so an existing one
// must be a regular file: never a folder or a device.
QString SoundFileProblem(const QString& path);

} // namespace say
