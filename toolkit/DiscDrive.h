// The tray of an optical drive.
#pragma once

#include <QString>

#include <utility>

namespace toolkit {

class DiscDrive {
public:
    enum class Result {
        Done,    // the drive carried the command out
        NoDrive, // there is no such device, or it cannot be opened (permissions)
        Refused, // not an optical drive, no tray motor, busy or failed
    };

    virtual ~DiscDrive() = default;
    // Each returns once the tray has moved or the drive has failed.
    virtual Result OpenTray() = 0;
    virtual Result CloseTray() = 0;
};

// The system's default optical drive.
inline const QString kDefaultOpticalDrive = QStringLiteral("/dev/cdrom");

// The Linux CD-ROM door commands (CDROMEJECT, CDROMCLOSETRAY) on a block device. The device is
// opened non-blocking, so a drive without a disc answers at once; the command itself lasts as long
// as the tray moves.
class LinuxDiscDrive : public DiscDrive {
public:
    explicit LinuxDiscDrive(QString device = kDefaultOpticalDrive) : device_(std::move(device)) {}

    QString device() const { return device_; }
    Result OpenTray() override;
    Result CloseTray() override;

private:
    Result Command(unsigned long request);

    QString device_;
};

} // namespace toolkit
