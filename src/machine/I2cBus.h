// One I2C bus with 16-bit register transfers, its value bytes travelling high byte first.
#pragma once

#include "machine/Fault.h"
#include "machine/link/SharedResource.h"

#include <memory>

class I2cDev;

// The bus opens its device, selects a slave by 7-bit address (remembering the last one, so a
// run of transfers to one slave selects it once) and reads and writes 16-bit registers as SMBus
// word transfers with the two value bytes exchanged. Failing to open the bus or to select a
// slave is announced on the fault signal; failed transfers return -1 to the caller.
class I2cBus : public SharedResource {
    Q_OBJECT
public:
    // A bus named `name` on the platform's bus device, with no device path yet ("-none-").
    explicit I2cBus(const QString& name);
    I2cBus(const QString& name, const QString& device);
    // The same on the given bus device.
    I2cBus(const QString& name, std::unique_ptr<I2cDev> bus);
    ~I2cBus() override;

    void setDevice(const QString& device);
    // Opens the device; true when it is open.
    bool init();
    // Makes `address` the slave of the next transfers; false when it cannot be selected.
    bool selectDevice(int address);
    // 0 on success, -1 on failure.
    int register_write16(int address, unsigned char reg, unsigned short value);
    // The register value 0 to 65535, or -1 on failure.
    int register_read16(int address, unsigned char reg);
    static int swap_bytes(int value);

    QString getDevice() const { return device; }

signals:
    void fault(e_fault faultNum, QString moreInfo);

private:
    QString device;
    std::unique_ptr<I2cDev> bus;
    int currentAddress = -1;
};
