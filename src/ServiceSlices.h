// Which periodic device slices run on a tick of the 50 ms service loop.
#pragma once

namespace ServiceSlices {

// One bit per slice, listed in the order in which the service loop calls them.
enum Slice : unsigned {
    MOTOR = 1u << 0,     // 20 Hz
    LCD = 1u << 1,       // 10 Hz, even ticks
    CAMERA = 1u << 2,    // 10 Hz, odd ticks
    ACTUATOR = 1u << 3,  // 10 Hz, even ticks
    FAN = 1u << 4,       // 10 Hz, even ticks
    MENU = 1u << 5,      // 2 Hz, ticks 0 and 10
    CONFIG = 1u << 6,    // 1 Hz, tick 0
    TEMPERATURE = 1u << 7,  // 1 Hz, tick 0
};

// Every slice, in the order in which the service loop calls them.
constexpr Slice ORDER[] = {MOTOR, LCD, CAMERA, ACTUATOR, FAN, MENU, CONFIG, TEMPERATURE};

// The ticks count 0 to TICKS - 1 and start again.
constexpr int TICKS = 20;

// The slices of tick `tick` (0 to TICKS - 1).
constexpr unsigned forTick(int tick)
{
    unsigned slices = MOTOR;
    if (tick % 2 == 0)
        slices |= LCD | ACTUATOR | FAN;
    else
        slices |= CAMERA;
    if (tick % 10 == 0)
        slices |= MENU;
    if (tick == 0)
        slices |= CONFIG | TEMPERATURE;
    return slices;
}

}  // namespace ServiceSlices
