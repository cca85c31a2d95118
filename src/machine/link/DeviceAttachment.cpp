// How a board device proxy takes its link and registers its packet receiver.
#include "machine/link/DeviceAttachment.h"

#include "Log.h"
#include "machine/link/PacketLink.h"

// Logs the link's address in hexadecimal, then stores it through `member`, which must point at a
// valid slot.
void attachDeviceLink(PacketLink** member, PacketLink* link)
{
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("theLink = %1").arg(quintptr(link), 0, 16)));
    *member = link;
}

void registerDeviceRecipient(PacketLink* link, PacketRecipient* recipient, QList<int> types)
{
    // `types` must hold at least one type, since first() feeds the log line.
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1")
                               .arg(QStringLiteral("link, recipient, cmd = %1, %2, %3")
                                        .arg(quintptr(link), 0, 16)
                                        .arg(quintptr(recipient), 0, 16)
                                        .arg(types.first(), 0, 16)));
    // Passes the address of this by-value copy; setHandler reads it only during the call.
    link->setHandler(recipient, &types);
}
