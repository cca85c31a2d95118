// How a board device proxy takes its link and registers its packet receiver, with the debug lines.
#pragma once

#include <QList>

class PacketLink;
class PacketRecipient;

// Logs the link's address (at level ALL) and stores it in `member`.
void attachDeviceLink(PacketLink** member, PacketLink* link);
// Logs the receiver's registration (at level ALL) and registers it on `link` for `types`.
void registerDeviceRecipient(PacketLink* link, PacketRecipient* recipient, QList<int> types);
