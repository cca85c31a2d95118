// The whole-system services of the instrument's board: reboot(2), sync(2) and SIOCGIFADDR.
#pragma once

#include "platform/SystemControl.h"

class SystemControlLinux final : public SystemControl {
public:
    // reboot with RB_AUTOBOOT; returns errno when the kernel refuses.
    int reboot() override;
    void sync() override;
    // Asks on an IPv4 stream socket of its own, closed again before it returns.
    std::optional<QString> interfaceAddress(const QString& name) override;
};
