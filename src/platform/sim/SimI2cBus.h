// The simulated I2C bus: its devices by address, and the bus's own failure switches.
#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// A device on the simulated bus, answering register transfers byte by byte as on the wire.
class SimI2cDevice {
public:
    using Bytes = std::array<quint8, 2>;
    virtual ~SimI2cDevice() = default;
    // The two data bytes of register `reg` in the order they go over the bus; nothing when the
    // device does not answer.
    virtual std::optional<Bytes> readBytes(quint8 reg) = 0;
    // The two data bytes written to `reg`, in bus order; false when the device does not
    // acknowledge them.
    virtual bool writeBytes(quint8 reg, Bytes bytes) = 0;
};

// One bus device node (such as "/dev/i2c-0") with the devices attached to it by 7-bit address.
// Devices are not owned. The switches make the node fail to open or every slave selection fail.
class SimI2cBus {
public:
    struct Faults {
        bool openFails = false;
        bool selectFails = false;
    };

    explicit SimI2cBus(const QString& device) : m_device(device) {}

    QString device() const { return m_device; }
    void attach(int address, SimI2cDevice* device) { m_devices.insert(address, device); }
    SimI2cDevice* deviceAt(int address) const { return m_devices.value(address, nullptr); }

    Faults faults;
    // Slave selections made on the bus so far (each is one I2C_SLAVE call of the program).
    int selections = 0;

private:
    QString m_device;
    QMap<int, SimI2cDevice*> m_devices;
};
