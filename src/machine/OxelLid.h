// The lid switches and the lid latch: one class, two instances.
#pragma once

#include "machine/link/PacketRecipient.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class PacketLink;

// The lid status reply 899: 0 for a closed lid.
struct QueryLidResponsePacket {
    uint16_t type;
    uint16_t length;
    int16_t status;
};

// As the lid switches, queries the lid (899) and keeps the status the board reports; as the lid
// latch, pops the lid open (905). The status is stored on the link's thread with release ordering
// and read on the main thread with acquire ordering.
class OxelLid final {
public:
    static constexpr int LID_STATUS = 899;
    static constexpr int LID_OPEN = 905;
    // Least number of seconds between two queries of slice_4Hz.
    static int SENSE_INTERVAL;

    explicit OxelLid(const QString& name);
    OxelLid(const OxelLid&) = delete;
    OxelLid& operator=(const OxelLid&) = delete;

    // Registers the receiver of the lid status; once, after the link is set.
    virtual bool init();
    // Sends the latch pulse 905.
    void open();
    // Sends the status query 899.
    void query();
    // Sends the status query when SENSE_INTERVAL seconds have passed since the last one.
    void slice_4Hz();

    // Passes a lid status reply to processQueryLid; a reply without its status word is dropped.
    class OxelLidRecipient : public PacketRecipient {
    public:
        explicit OxelLidRecipient(OxelLid* owner) : m_owner(owner) {}
        void receive(int linkId, const Packet* packet) override;
        void processQueryLid(const QueryLidResponsePacket* packet);

    private:
        OxelLid* m_owner;
    };

    QString name;
    // Set by the creator before init().
    PacketLink* link = nullptr;
    OxelLidRecipient* recipient = nullptr;
    // The last reported status; -1 until the first report. Only 0 means closed.
    std::atomic<int> status{-1};
    // System clock seconds of the last query of slice_4Hz.
    int64_t lastQueryTime = 0;
    // The system clock in whole seconds; tests put a clock of their own here.
    std::function<int64_t()> secondsNow;
};
