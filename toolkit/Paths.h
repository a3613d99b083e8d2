// Where the program keeps its files.
#pragma once

#include <QString>

namespace toolkit {

// The folder of the running executable, without a trailing separator.
QString ProgramDirectory();

} // namespace toolkit
