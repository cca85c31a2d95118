// Builds and queues the small command packets of the board devices.
#pragma once

#include <cstdint>

class PacketLink;

// Queues a packet of `type` on `link` with no payload, or with one 16-bit word.
namespace BoardCommand {
bool send(PacketLink* link, uint16_t type);
bool sendWord(PacketLink* link, uint16_t type, uint16_t word);
}  // namespace BoardCommand
