// Where the program keeps its files.
#pragma once

#include <QString>

namespace toolkit {

// The folder of the running executable, without a trailing separator.
QString ProgramDirectory();

// The folder that holds the settings "De-rur.ini" and the saved text "encounter/qmt.ini".
//
// A portable copy keeps them beside the program: its folder already holds either of them, or the
// user may write to it and it is none of the system's program folders (/usr, /bin, /sbin, /opt;
// those are the package manager's even for root). An installed program keeps them in
// "<configHome>/lirvane". Both arguments and the result have no trailing separator.
QString ChooseSettingsDirectory(const QString& programDirectory, const QString& configHome);

// ChooseSettingsDirectory for this program and user ($XDG_CONFIG_HOME, by default ~/.config).
// An installed program's folder and its "encounter" folder are created here when missing;
// a portable copy's folders are left as they are.
QString SettingsDirectory();

} // namespace toolkit
