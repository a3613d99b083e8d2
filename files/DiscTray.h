// The panel's two buttons for the tray of the optical drive.
#pragma once

namespace toolkit {
class DiscDrive;
}

namespace files {

// Click of 弹出光驱: opens the drive's tray and returns when it has moved. No drive, no tray motor
// or a busy drive end silently.
void OpenDiscTray(toolkit::DiscDrive& drive);

// Click of 关闭光驱: closes the tray, in the same manner.
void CloseDiscTray(toolkit::DiscDrive& drive);

} // namespace files
