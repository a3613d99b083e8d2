// Door commands on a Linux optical drive.
#include "toolkit/DiscDrive.h"

#include <QFile>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolkit {

DiscDrive::Result LinuxDiscDrive::OpenTray() {
    return Command(CDROMEJECT);
}

DiscDrive::Result LinuxDiscDrive::CloseTray() {
    return Command(CDROMCLOSETRAY);
}

DiscDrive::Result LinuxDiscDrive::Command(unsigned long request) {
    const int fd =
        ::open(QFile::encodeName(device_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return Result::NoDrive;
    }
    // The request numbers mean something else to other kinds of device: only block devices are
    // asked, and a block device that is no CD-ROM drive refuses them.
    struct stat status {};
    Result result = Result::Refused;
    if (::fstat(fd, &status) == 0 && S_ISBLK(status.st_mode) && ::ioctl(fd, request, 0) == 0) {
        result = Result::Done;
    }
    ::close(fd);
    return result;
}

} // namespace toolkit
