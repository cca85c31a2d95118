// The whole-system services of a simulated run: nothing reaches the host's system.
#pragma once

#include "platform/SystemControl.h"

#include <atomic>
#include <functional>

// reboot() records the request with a log line and answers as set (refused until told to
// accept); sync() only counts. An interface's address is the text of the file
// "/sim/network/INTERFACE" under the path root, which the simulator's command and tests write
// through setInterfaceAddress; with no such file, or under the host's own "/", it has none.
class SystemControlSim final : public SystemControl {
public:
    int reboot() override;
    void sync() override;
    std::optional<QString> interfaceAddress(const QString& name) override;

    // Gives `name` the IPv4 address `address` (dotted decimal), or takes its address away when
    // `address` is empty. False, changing nothing, for a bad name or address or an unwritable file.
    static bool setInterfaceAddress(const QString& name, const QString& address);
    // The file that holds the address of `name` under the path root, which setInterfaceAddress
    // writes; empty under the host's own "/", so nothing there is read or written.
    static QString addressFile(const QString& name);

    // Whether the next restart requests are accepted (reboot() returns 0) or refused (EPERM).
    void setRebootAccepted(bool accepted) { m_accepted = accepted; }
    int rebootRequests() const { return m_reboots.load(); }
    int syncs() const { return m_syncs.load(); }
    // Runs at each restart request, before it is answered; tests look at the system's state then.
    std::function<void()> onReboot;

private:
    std::atomic<bool> m_accepted{false};
    std::atomic<int> m_reboots{0};
    std::atomic<int> m_syncs{0};
};
