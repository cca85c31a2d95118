// The reports a simulated board sends unasked: keys, global errors, accelerometer readings.
#pragma once

#include "boards/SimBoard.h"

#include <cstdint>

namespace SimReports {

constexpr uint16_t GLOBAL_ERROR = 898;
constexpr uint16_t KEY_CODE = 906;
constexpr uint16_t ACCELERATION = 919;
constexpr uint16_t KEY_STATE = 961;
// I/O board software from which keys go out as key id and state.
constexpr uint16_t KEY_STATE_SW_VERSION = 110;

// The instrument's keys by the code the boards report.
enum Key : uint16_t { ESCAPE = 1, UP = 2, DOWN = 3, ENTER = 4, BUMPER_BAR = 5, RUN_BUTTON = 6 };

// A key pressed or released on `board`. An I/O board older than 1.10 reports presses only, as a
// key code (906); newer I/O boards and the motor board report key id and state (961, 1 pressed,
// 0 released).
void sendKey(SimBoard& board, uint16_t key, bool pressed);
void sendGlobalError(SimBoard& board, uint16_t code);
void sendAcceleration(SimBoard& board, uint16_t first, uint16_t second);

}  // namespace SimReports
