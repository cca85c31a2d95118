// The simulated camera devices of a PC run: the sensor's I2C bus and the SPI frame store.
#include "platform/sim/SimCameraDevices.h"

SimCameraDevices& SimCameraDevices::instance()
{
    static SimCameraDevices devices;
    return devices;
}
