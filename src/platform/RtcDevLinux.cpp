// The real-time clock of the instrument's board: the kernel's RTC device.
#include "platform/RtcDevLinux.h"

#include "platform/PathRoot.h"

#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

int RtcDevLinux::setTime(const tm& time)
{
    // The struct is zeroed, so the weekday, day-of-year and DST fields are 0. Only the six fields
    // the interface promises are copied, with tm's meanings: month 0..11, years since 1900.
    rtc_time value{};
    value.tm_sec = time.tm_sec;
    value.tm_min = time.tm_min;
    value.tm_hour = time.tm_hour;
    value.tm_mday = time.tm_mday;
    value.tm_mon = time.tm_mon;
    value.tm_year = time.tm_year;
    // The node is opened fresh for each setting and closed before returning, so no descriptor is
    // held between calls.
    const int fd = ::open(PathRoot::map(m_device).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // errno is captured before close, which could otherwise overwrite it.
    const int error = ::ioctl(fd, RTC_SET_TIME, &value) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}
