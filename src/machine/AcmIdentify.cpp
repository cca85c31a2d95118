// Finds out which USB serial node belongs to which board.
#include "machine/AcmIdentify.h"

#include "Log.h"
#include "machine/MachineInfo.h"
#include "machine/link/AcmPort.h"
#include "machine/link/PacketLink.h"
#include "platform/Platform.h"

#include <QDir>

#include <memory>

int AcmIdentify::run()
{
    const QString devices = Platform::devicePath(QStringLiteral("/dev"));
    if (devices.isEmpty()) {
        m_boards.clear();
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("AcmIdentify: no device folder: a simulated run looks for boards "
                                                     "only under OXEL_ROOT"));
        return 1;
    }
    // Device nodes are system entries; the default sorting is by name without regard to case.
    QDir dir(devices, QStringLiteral("ttyACM*"), QDir::Name | QDir::IgnoreCase, QDir::System);
    QStringList names = dir.entryList();
    if (names.isEmpty()) {
        m_boards.clear();
        return 1;
    }
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("Num ACM devices found = %1").arg(names.size())));
    identifyDevices(dir, names);
    return 1;
}

void AcmIdentify::identifyDevices(QDir& dir, QStringList& names)
{
    for (const QString& name : std::as_const(names)) {
        QString path = dir.path() + QLatin1Char('/') + name;
        identifyDevice(path);
    }
}

void AcmIdentify::identifyDevice(QString& path)
{
    DPRINTF(LogLevel::ALL, "AcmIdentify::identifyDevice(%s)\n", CSTR(path));
    // Declared in the reverse of the take-down order: the link goes first (after its port's
    // reader is stopped), then the port, and the probe last, once no thread can reach it.
    std::unique_ptr<MachineInfo> info;
    AcmPort port(path);
    port.setDevice(path);
    if (!port.connect()) {
        DPRINTF(LogLevel::ERROR, ": FAIL: port NOT connected: %s\n", CSTR(path));
        return;
    }
    auto link = std::make_unique<PacketLink>(PROBE_LINK_ID, path);
    link->setPort(&port);
    info = std::make_unique<MachineInfo>(path);
    info->link = link.get();
    info->init();
    if (info->probe())
        m_boards.insert(info->boardId, path);
    port.reader.stop();
    link.reset();
}
