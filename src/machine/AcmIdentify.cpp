// Finds out which USB serial node belongs to which board.
#include "machine/AcmIdentify.h"

#include "Log.h"
#include "machine/MachineInfo.h"
#include "machine/link/AcmPort.h"
#include "machine/link/PacketLink.h"
#include "platform/Platform.h"

#include <QDir>

#include <memory>
#include <utility>

AcmIdentify::AcmIdentify(Probe probe) : probe(probe ? std::move(probe) : Probe(probeOverLink)) {}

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
    if (const std::optional<int> boardId = probe(path))
        m_boards.insert(*boardId, path);
}

std::optional<int> AcmIdentify::probeOverLink(const QString& node)
{
    DPRINTF(LogLevel::ALL, "AcmIdentify::identifyDevice(%s)\n", CSTR(node));
    // Declared in the reverse of the take-down order: the link goes first (after its port's
    // reader is stopped), then the port, and the probe last, once no thread can reach it.
    std::unique_ptr<MachineInfo> info;
    AcmPort port(node);
    port.setDevice(node);
    if (!port.connect()) {
        DPRINTF(LogLevel::ERROR, ": FAIL: port NOT connected: %s\n", CSTR(node));
        return std::nullopt;
    }
    auto link = std::make_unique<PacketLink>(PROBE_LINK_ID, node);
    link->setPort(&port);
    info = std::make_unique<MachineInfo>(node);
    info->link = link.get();
    info->init();
    std::optional<int> boardId;
    if (info->probe())
        boardId = info->boardId;
    port.reader.stop();
    link.reset();
    return boardId;
}
