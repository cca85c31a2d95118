// Builds and queues the small command packets of the board devices.
#include "machine/BoardCommand.h"

#include "machine/link/Packet.h"
#include "machine/link/PacketLink.h"

namespace BoardCommand {

bool send(PacketLink* link, uint16_t type)
{
    Packet packet;
    packet.type = type;
    packet.length = 0;
    return link->sendPacket(&packet);
}

bool sendWord(PacketLink* link, uint16_t type, uint16_t word)
{
    Packet packet;
    packet.type = type;
    packet.length = 2;
    packet.payload[0] = uint8_t(word & 0xff);
    packet.payload[1] = uint8_t(word >> 8);
    return link->sendPacket(&packet);
}

}  // namespace BoardCommand
