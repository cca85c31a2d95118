// The whole-system services of a simulated run: nothing reaches the host's system.
#include "platform/SystemControlSim.h"

#include "Log.h"
#include "platform/PathRoot.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <arpa/inet.h>

#include <cerrno>

namespace {

// An instrument path; PathRoot::map places it under the run's root.
const QString NETWORK_FOLDER = QStringLiteral("/sim/network");

// inet_pton returns 1 only for a full four-part dotted address, so "10.0.0" or text with a
// trailing space fails.
bool dottedIpv4(const QString& text)
{
    in_addr parsed{};
    return ::inet_pton(AF_INET, text.toLatin1().constData(), &parsed) == 1;
}

}  // namespace

QString SystemControlSim::addressFile(const QString& name)
{
    // Under the host's own root this would be the host's /sim folder, so no path is given and
    // callers treat the empty string as no file.
    if (PathRoot::isHostRoot())
        return QString();
    return PathRoot::map(NETWORK_FOLDER + QLatin1Char('/') + name);
}

int SystemControlSim::reboot()
{
    // Counted before the hook runs, so onReboot already sees this request in rebootRequests().
    ++m_reboots;
    const bool accepted = m_accepted.load();
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("simulated system restart requested: %1")
                                     .arg(accepted ? QStringLiteral("accepted") : QStringLiteral("refused")));
    // The hook runs before the answer is returned, while the caller is still waiting on reboot().
    if (onReboot)
        onReboot();
    return accepted ? 0 : EPERM;
}

void SystemControlSim::sync()
{
    // Only counted; no buffer of the host is flushed.
    ++m_syncs;
}

std::optional<QString> SystemControlSim::interfaceAddress(const QString& name)
{
    if (!validInterfaceName(name))
        return std::nullopt;
    const QString path = addressFile(name);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromLatin1(file.read(64)).trimmed();
    if (!dottedIpv4(text))
        return std::nullopt;
    return text;
}

bool SystemControlSim::setInterfaceAddress(const QString& name, const QString& address)
{
    const QString path = addressFile(name);
    if (!validInterfaceName(name) || path.isEmpty())
        return false;
    // Taking away an address that is not there counts as success.
    if (address.isEmpty())
        return !QFile::exists(path) || QFile::remove(path);
    if (!dottedIpv4(address) || !QDir().mkpath(PathRoot::map(NETWORK_FOLDER)))
        return false;
    // QSaveFile writes a temporary file and replaces the old one only at commit, so a reader never
    // sees half an address and a failed write leaves the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(address.toLatin1() + '\n');
    return file.commit();
}
