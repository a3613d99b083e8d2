// The start-up volume step: the saved speaker level from the settings file is applied to the
// speakers line, or a warning says that the mixer could not be opened.
#pragma once

#include <QString>

namespace toolkit {
class Dialogs;
}
namespace volume {
class SysVolume;
}

namespace app {

inline const QString kVolumeSection = QStringLiteral("Sound");
inline const QString kVolumeKey = QStringLiteral("size");
inline const QString kVolumeWarning = QStringLiteral("系统音量打开失败!,您可能听不到声音!");

// The volume value of a saved level, (level - 1) × 650: 1 gives 0, 51 gives 32500, 101 gives
// 65000. Levels below 1 or above 101 give values outside the volume scale.
qint64 VolumeForLevel(int level);

// Reads [Sound] size= from `settingsFile` (read like the speed value; missing gives 0), opens the
// speakers line, sets both channels to VolumeForLevel and closes the line again. A level outside
// 1..101 (among them a missing key) is refused by the control, so the speakers keep their volume.
// When neither the volume nor the mute control could be opened, shows the warning box instead;
// either way start-up goes on.
void ApplyStartupVolume(volume::SysVolume& 系统音量1, const QString& settingsFile,
                        toolkit::Dialogs& dialogs);

} // namespace app
