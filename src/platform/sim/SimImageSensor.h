// The camera's image sensor on the simulated I2C bus.
#pragma once

#include "platform/sim/SimI2cBus.h"

#include <QList>
#include <QMap>

// A sensor of 16-bit registers that go over the bus high byte first. Register 0x00 reads the
// identity; every other register reads back what was last written to it. The switches make the
// reads or writes of one register (or of all) fail, keep one register from taking any value
// written to it, or change the identity.
class SimImageSensor : public SimI2cDevice {
public:
    static constexpr int ADDRESS = 0x5D;
    static constexpr quint8 IDENTITY_REGISTER = 0x00;
    static constexpr quint16 IDENTITY = 0x1801;
    static constexpr int NO_REGISTER = -1;
    static constexpr int EVERY_REGISTER = 0x100;

    struct Faults {
        int readFails = NO_REGISTER;
        int writeFails = NO_REGISTER;
        int stuck = NO_REGISTER;
        quint16 identity = IDENTITY;
    };

    // A sensor with its power-on register values.
    SimImageSensor();

    std::optional<Bytes> readBytes(quint8 reg) override;
    bool writeBytes(quint8 reg, Bytes bytes) override;

    // The value register `reg` holds now.
    quint16 value(quint8 reg) const { return m_registers.value(reg, 0); }

    Faults faults;
    // The registers written with success, in order.
    QList<quint8> written;

private:
    static bool matches(int fault, quint8 reg) { return fault == EVERY_REGISTER || fault == reg; }

    QMap<quint8, quint16> m_registers;
};
