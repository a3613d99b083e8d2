// The tray buttons: what the drive answers is not shown.
#include "files/DiscTray.h"

#include "toolkit/DiscDrive.h"

namespace files {

void OpenDiscTray(toolkit::DiscDrive& drive) {
    drive.OpenTray();
}

void CloseDiscTray(toolkit::DiscDrive& drive) {
    drive.CloseTray();
}

} // namespace files
