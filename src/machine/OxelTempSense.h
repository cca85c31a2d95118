// The instrument's temperatures: queried from the boards, checked against the limits.
#pragma once

#include "machine/link/PacketRecipient.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class PacketLink;

// The I/O board's temperature reply 907.
struct QueryTemperatureResponsePacket {
    uint16_t type;
    uint16_t length;
    uint16_t intake;
    uint16_t exhaust;
};

// The motor board's temperature reply 907.
struct QueryTemperatureResponse2Packet {
    uint16_t type;
    uint16_t length;
    uint16_t intake;
    uint16_t exhaust;
    uint16_t fet;
    uint16_t supply;
};

// A temperature alarm 962 that a board sends by itself.
struct TemperatureAlarmPacket {
    uint16_t type;
    uint16_t length;
    uint16_t sensor;
    uint16_t temperature;
};

// Queries every board for its temperatures (907) every 20 s, keeps the I/O board's intake and
// exhaust and the motor board's fet and supply, raises faults when the I/O board's values leave
// their limits, and turns temperature alarms (962) into faults. Degrees Fahrenheit; 1024 means no
// reading. Replies are stored on the links' threads; each value is one atomic word.
class OxelTempSense : public QObject {
    Q_OBJECT
public:
    static constexpr int TEMPERATURE_ULIMIT = 113;
    static constexpr int TEMPERATURE_LLIMIT = 59;
    static constexpr int SENSE_INTERVAL = 20;
    static constexpr int LOG_LEVEL = 32;
    static constexpr int QUERY_TEMPERATURE = 907;
    static constexpr int TEMPERATURE_ALARM = 962;
    static constexpr int NO_READING = 1024;

    explicit OxelTempSense(const QString& name);
    ~OxelTempSense() override;

    // Registers the receiver for 907 and 962 on the single link when set, else on every link of
    // the list; the first slice after it sends a query.
    virtual bool init();
    // Sends the query when SENSE_INTERVAL seconds have passed since the last one.
    void slice_1Hz();

    class OxelTempSenseRecipient : public PacketRecipient {
    public:
        explicit OxelTempSenseRecipient(OxelTempSense* owner) : m_owner(owner) {}
        void receive(int linkId, const Packet* packet) override;
        void processSioQueryTemperature(const QueryTemperatureResponsePacket* packet);
        void processMotorQueryTemperature(const QueryTemperatureResponse2Packet* packet);
        void processTemperatureAlarm(const TemperatureAlarmPacket* packet);

    private:
        OxelTempSense* m_owner;
    };

    QString name;
    PacketLink* link = nullptr;
    // Filled by the creator before init(): the I/O board's link, then the motor board's.
    QList<PacketLink*> links;
    OxelTempSenseRecipient* recipient = nullptr;
    std::atomic<int> intake{NO_READING};
    std::atomic<int> exhaust{NO_READING};
    std::atomic<int> fet{NO_READING};
    std::atomic<int> supply{NO_READING};
    // System clock seconds of the last query.
    int64_t lastQuery = 0;
    // The system clock in whole seconds; tests put a clock of their own here.
    std::function<int64_t()> secondsNow;

signals:
    void temp_update(int, int);
};
