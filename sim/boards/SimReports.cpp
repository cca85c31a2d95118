// The reports a simulated board sends unasked: keys, global errors, accelerometer readings.
#include "boards/SimReports.h"

#include "boards/SimIoBoard.h"

#include <initializer_list>

namespace SimReports {

namespace {
// Each value goes out low byte first: 961 (0x03C1) becomes 0xC1 then 0x03.
QByteArray words(std::initializer_list<uint16_t> values)
{
    QByteArray bytes;
    for (const uint16_t value : values) {
        bytes.append(char(value & 0xff));
        bytes.append(char(value >> 8));
    }
    return bytes;
}
}  // namespace

void sendKey(SimBoard& board, uint16_t key, bool pressed)
{
    const BoardIdentity identity = board.identity();
    // The board's current identity is read on each key, so a new software version switches the
    // format at once. Any board id other than the I/O board's always uses the key-state form.
    if (identity.boardId == SimIoBoard::BOARD_ID && identity.swVersion < KEY_STATE_SW_VERSION) {
        if (pressed)
            board.link().send(KEY_CODE, words({key}));
        return;
    }
    board.link().send(KEY_STATE, words({key, uint16_t(pressed ? 1 : 0)}));
}

void sendGlobalError(SimBoard& board, uint16_t code)
{
    board.link().send(GLOBAL_ERROR, words({code}));
}

void sendAcceleration(SimBoard& board, uint16_t first, uint16_t second)
{
    board.link().send(ACCELERATION, words({first, second}));
}

}  // namespace SimReports
