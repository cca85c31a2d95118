// The instrument's run count and serial number, mirrored in the I/O board's EEPROM.
#pragma once

#include "machine/Eeprom.h"

#include <QString>

#include <cstdint>

class PacketLink;

// Keeps the run count and the configured serial number and stores both in the EEPROM as one
// 18-byte record: the count (u16, little-endian), then the first 16 bytes of the serial number
// in the local 8-bit encoding, padded with 0. Every operation runs on the main thread.
// Until a read has succeeded the stored count is unknown, so increments made before then are kept
// pending and added to the count of the first good read instead of overwriting it.
class SystemInfo {
public:
    static constexpr int RECORD_BYTES = 18;
    static constexpr int SERIAL_BYTES = 16;

    SystemInfo(const QString& name, QString& serialNumber);
    virtual ~SystemInfo();
    SystemInfo(const SystemInfo&) = delete;
    SystemInfo& operator=(const SystemInfo&) = delete;

    // Attaches the I/O board's link to the three requests and registers their receivers; once,
    // before any other operation.
    void setLink(PacketLink* link);
    void init();
    // Reads the record and takes the run count from it. Always 1; a missing reply or one of fewer
    // than 18 data bytes leaves the count as it was.
    int get();
    // Writes the record; true when the board acknowledged it.
    bool put();
    // Adds one run (65535 wraps to 0) and writes the record; false when nothing was stored.
    bool incrementRunCount();

    // The 18 record bytes for a count and a serial number.
    static QByteArray record(uint16_t runCount, const QString& serialNumber);

    uint16_t runCount = 0;
    QString serialNumber;
    Eeprom writeRequest;
    Eeprom readRequest;
    Eeprom infoRequest;

private:
    // True once a read has given the stored count.
    bool m_countRead = false;
    // Increments made before the first good read, added to the count read.
    uint16_t m_pendingIncrements = 0;
};
