// The real-time clock of the instrument's board: the kernel's RTC device.
#pragma once

#include "platform/RtcDev.h"

#include <QString>

class RtcDevLinux final : public RtcDev {
public:
    static constexpr const char* DEVICE = "/dev/rtc0";

    // `device` is the instrument path of the RTC device node.
    explicit RtcDevLinux(const QString& device = QLatin1String(DEVICE)) : m_device(device) {}

    // Opens the device read-only for each setting (RTC_SET_TIME).
    int setTime(const tm& time) override;

private:
    QString m_device;
};
