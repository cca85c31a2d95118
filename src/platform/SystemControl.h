// The operating system's whole-system services: restart, flushing file buffers to storage and the
// network address of an interface.
#pragma once

#include <QString>

#include <optional>

// Contract:
// - reboot() asks for a restart of the whole system. On the board it returns only when the
//   kernel refuses (the error number); in a simulated run it never restarts the host: it records
//   the request and returns 0 (accepted) or an error number, as its owner has set.
// - sync() flushes every file-system buffer to storage; the simulated one touches nothing of the
//   host.
// - interfaceAddress(name) is the IPv4 address of the interface `name` in dotted-decimal text,
//   or nothing when the interface has none, does not exist or cannot be asked. `name` is at most
//   15 letters and digits; any other name has no address.
// Called on the main thread.
class SystemControl {
public:
    virtual ~SystemControl() = default;

    virtual int reboot() = 0;
    virtual void sync() = 0;
    virtual std::optional<QString> interfaceAddress(const QString& name) = 0;

    // Interface names the kernel can hold (IFNAMSIZ less its terminating NUL), letters and digits.
    static bool validInterfaceName(const QString& name);
};
