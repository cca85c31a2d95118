// The boards' global-error reports, turned into faults of the registry.
#pragma once

#include "machine/link/PacketRecipient.h"

#include <QList>
#include <QString>
#include <QThread>

#include <cstdint>

class PacketLink;

// One global-error report: the board's error number.
struct GlobalErrorPacket {
    uint16_t type;
    uint16_t length;
    uint16_t code;
};

// Listens for global-error reports on every link of `links` and raises the fault that the
// reporting board's code stands for; codes outside a board's table are only logged. Reports are
// handled on the thread of the link that received them. Its own thread would do nothing and end
// at once, so it is not started: a QThread that ends inside Qt's own code cannot be destroyed
// without ThreadSanitizer seeing a race, since that code is not built with the sanitizer.
class OxelGlobalError : public QThread {
    Q_OBJECT
public:
    explicit OxelGlobalError(const QString& name);

    // Registers the receiver for `packetType` with every link of the list, in order.
    bool init(unsigned packetType);

    // The fault a board's error code stands for, or 0 when the code is not in the table of the
    // board with `linkId` (4 the I/O board, 5 the motor board).
    static int faultFor(int linkId, unsigned code);

    class GlobalErrorRecipient : public PacketRecipient {
    public:
        explicit GlobalErrorRecipient(OxelGlobalError* owner) : m_owner(owner) {}
        void receive(int linkId, const Packet* packet) override;
        void processGlobalError(int linkId, const GlobalErrorPacket* packet);

    private:
        OxelGlobalError* m_owner;
    };

    QString name;
    // Unused; registration always goes through `links`.
    PacketLink* link = nullptr;
    // Filled by the creator before init(): the I/O board's link, then the motor board's.
    QList<PacketLink*> links;
    GlobalErrorRecipient* recipient = nullptr;
    unsigned packetType = 0;

protected:
    void run() override {}
};
