// The whole-system services of the instrument's board: reboot(2), sync(2) and SIOCGIFADDR.
#include "platform/SystemControlLinux.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/reboot.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int SystemControlLinux::reboot()
{
    return ::reboot(RB_AUTOBOOT) == 0 ? 0 : errno;
}

void SystemControlLinux::sync()
{
    ::sync();
}

std::optional<QString> SystemControlLinux::interfaceAddress(const QString& name)
{
    if (!validInterfaceName(name))
        return std::nullopt;
    // SIOCGIFADDR needs some socket to be issued on; this one only carries the request and moves
    // no data.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return std::nullopt;
    ifreq request{};
    const QByteArray bytes = name.toLatin1();
    // The name has passed validInterfaceName, so it is at most 15 bytes and the zeroed request
    // supplies the terminating NUL within ifr_name.
    std::memcpy(request.ifr_name, bytes.constData(), size_t(bytes.size()));
    request.ifr_addr.sa_family = AF_INET;
    std::optional<QString> address;
    if (::ioctl(fd, SIOCGIFADDR, &request) == 0) {
        sockaddr_in inet{};
        // ifr_addr is a generic sockaddr; for an AF_INET address its bytes are a sockaddr_in,
        // copied out to reach sin_addr.
        std::memcpy(&inet, &request.ifr_addr, sizeof inet);
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &inet.sin_addr, text, sizeof text))
            address = QString::fromLatin1(text);
    }
    ::close(fd);
    // Empty when the ioctl fails (no such interface, or no IPv4 address) or the text conversion
    // fails.
    return address;
}
