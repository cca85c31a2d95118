// An accelerometer on a board: keeps the two words of its last report.
#pragma once

#include "machine/link/PacketRecipient.h"

#include <QMutex>
#include <QString>

class PacketLink;

// Receives accelerometer packets 919 and stores their two words under `lock`; a reader that
// needs both words of one report holds the same lock.
class OxelAccelerometer {
public:
    static constexpr int ACCELERATION = 919;

    OxelAccelerometer() = default;
    virtual ~OxelAccelerometer() = default;
    OxelAccelerometer(const OxelAccelerometer&) = delete;
    OxelAccelerometer& operator=(const OxelAccelerometer&) = delete;

    void setLink(PacketLink* link);
    virtual bool init();

    class Recipient : public PacketRecipient {
    public:
        explicit Recipient(OxelAccelerometer* owner) : m_owner(owner) {}
        void receive(int linkId, const Packet* packet) override;

    private:
        OxelAccelerometer* m_owner;
    };

    QString name;
    PacketLink* link = nullptr;
    Recipient* recipient = nullptr;
    QMutex lock;
    // The words of the last report, each 0 to 65535.
    int firstWord = 0;
    int secondWord = 0;
};
