// The device each slice of the service loop serves.
#include "ServiceDevices.h"

#include "Oxel.h"
#include "OxelMenu.h"
#include "machine/OxelActuator.h"
#include "machine/OxelCamera.h"
#include "machine/OxelFan.h"
#include "machine/OxelTempSense.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"

namespace ServiceDevices {

void run(Oxel& oxel, ServiceSlices::Slice slice)
{
    // Each case forwards to the device's own periodic method; a `slice` with no bit or several
    // bits set matches no case and runs nothing, so callers pass one bit at a time, as
    // ServiceLoop::tick does from ORDER.
    switch (slice) {
    // The rate comes from ServiceSlices::forTick, not from here; the rate in each method's name
    // only records what that device expects, so changing a slice's ticks there must keep the two
    // in agreement.
    case ServiceSlices::MOTOR:
        oxel.motor->motorSlice_20Hz();
        break;
    case ServiceSlices::LCD:
        oxel.lcd->slice_10Hz();
        break;
    case ServiceSlices::CAMERA:
        oxel.camera->slice_10Hz();
        break;
    case ServiceSlices::ACTUATOR:
        oxel.actuator->slice_10Hz();
        break;
    case ServiceSlices::FAN:
        oxel.fan->slice_10Hz();
        break;
    case ServiceSlices::MENU:
        oxel.menu->menuSlice_2Hz();
        break;
    case ServiceSlices::CONFIG:
        oxel.config->slice_1Hz();
        break;
    case ServiceSlices::TEMPERATURE:
        oxel.tempSense->slice_1Hz();
        break;
    }
}

}  // namespace ServiceDevices
