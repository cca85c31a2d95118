// The device each slice of the service loop serves.
#pragma once

#include "ServiceSlices.h"

class Oxel;

namespace ServiceDevices {

// The periodic work of the device `slice` serves, on the machine singleton `oxel`: the rotor
// drive at 20 Hz; the LCD, the camera, the rotor actuator and the fan at 10 Hz; the current menu
// at 2 Hz; the configuration's write-back and the temperature queries at 1 Hz.
void run(Oxel& oxel, ServiceSlices::Slice slice);

}  // namespace ServiceDevices
