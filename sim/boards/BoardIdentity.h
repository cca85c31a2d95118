// What a simulated board says about itself when the program asks for its board information.
#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

// The board-information packets and a board's answer to them.
namespace BoardInfo {
constexpr uint16_t REQUEST = 896;
constexpr uint16_t REPLY = 897;
}  // namespace BoardInfo

// A board's identity: id, software version times 100 and, in the extended reply, three further
// items of which the program keeps the hardware id.
struct BoardIdentity {
    uint16_t boardId = 0;
    uint16_t swVersion = 0;
    bool extended = false;
    uint16_t extWord = 0;
    std::array<unsigned char, 16> extBlock{};
    std::array<unsigned char, 6> hardwareId{};

    // The payload of the reply: 4 bytes, or 28 in the extended form.
    QByteArray replyPayload() const;
};
