// The simulated camera devices of a PC run: the sensor's I2C bus and the SPI frame store.
#pragma once

#include "platform/sim/SimFrameStore.h"
#include "platform/sim/SimI2cBus.h"
#include "platform/sim/SimImageSensor.h"

// The devices a PC run of the program talks to in place of the board's: bus "/dev/i2c-0" with
// the image sensor at 0x5D, and the frame store behind "/dev/spidev0.1". One set per process.
class SimCameraDevices {
public:
    static SimCameraDevices& instance();

    static QString i2cNode() { return QStringLiteral("/dev/i2c-0"); }
    static QString spiNode() { return QStringLiteral("/dev/spidev0.1"); }

    SimI2cBus bus{i2cNode()};
    SimImageSensor sensor;
    SimFrameStore frameStore;

private:
    SimCameraDevices() { bus.attach(SimImageSensor::ADDRESS, &sensor); }
};
