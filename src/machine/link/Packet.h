// One board packet as it lies in memory: the frame's type and length words, then its payload.
#pragma once

#include <cstdint>

// A board packet laid out exactly as the frame after its escape byte. Device records declare the
// same two-word head followed by their own payload fields and are handed to the link as a Packet.
// The 16-bit words are little-endian on the wire, as they are in memory on the boards' hosts.
struct Packet {
    static constexpr int MAX_PAYLOAD = 1000;

    uint16_t type;
    uint16_t length;
    unsigned char payload[MAX_PAYLOAD];
};

static_assert(sizeof(Packet) == 4 + Packet::MAX_PAYLOAD, "Packet must have no padding");
