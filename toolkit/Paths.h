// Where the program keeps its files.
#pragma once

#include <QString>

namespace toolkit {

// The folder of the running executable, without a trailing separator.
QString ProgramDirectory();

// ProgramDirectory() followed by a Windows-style relative name such as "\\encounter\\qmt.ini";
// backslashes become '/'.
QString ProgramFile(const QString& windowsRelativeName);

} // namespace toolkit
