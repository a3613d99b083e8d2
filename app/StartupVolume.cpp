// The start-up volume step.
#include "app/StartupVolume.h"

#include "reading/Speed.h"
#include "toolkit/Dialogs.h"
#include "toolkit/IniFile.h"
#include "volume/SysVolume.h"

namespace app {

// Widened to qint64 before subtracting, so even the most negative int level cannot overflow.
qint64 VolumeForLevel(int level) {
    return (qint64(level) - 1) * 650;
}

void ApplyStartupVolume(volume::SysVolume& 系统音量1, const QString& settingsFile,
                        toolkit::Dialogs& dialogs) {
    const int level = reading::ParseProfileInteger(
        toolkit::GetProfileString(kVolumeSection, kVolumeKey, QString(), settingsFile));
    // The level is read before the line opens; on failure nothing is closed, because CloseLine
    // runs only after a successful open.
    if (系统音量1.OpenLine(volume::component::kSpeakers) == volume::kNoLineOpen) {
        dialogs.warning(kVolumeWarning, toolkit::kDefaultMessageTitle);
        return;
    }
    const qint64 value = VolumeForLevel(level);
    系统音量1.SetVolume(value, value);
    // Closed right after setting, so the line is open only for this one step.
    系统音量1.CloseLine(volume::kCloseBothLines);
}

} // namespace app
