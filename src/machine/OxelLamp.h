// The imaging lamp on the I/O board.
#pragma once

#include "machine/link/PacketRecipient.h"

#include <QObject>
#include <QString>

#include <atomic>

class PacketLink;

// Switches the lamp with packet 915 and keeps the value of the last lamp reply 916.
class OxelLamp : public QObject {
    Q_OBJECT
public:
    static constexpr int LAMP_COMMAND = 915;
    static constexpr int LAMP_REPLY = 916;

    explicit OxelLamp(const QString& name);

    void setLink(PacketLink* link);
    // Registers the receiver of the lamp reply; once, after setLink.
    virtual bool init();
    // Sends the low 16 bits of `intensity` as the lamp level.
    void on(int intensity);
    // Sends level 0.
    void off();

    // Stores the first payload word of a lamp reply.
    class Recipient : public PacketRecipient {
    public:
        explicit Recipient(OxelLamp* owner) : m_owner(owner) {}
        void receive(int linkId, const Packet* packet) override;

    private:
        OxelLamp* m_owner;
    };

    QString name;
    PacketLink* link = nullptr;
    Recipient* recipient = nullptr;
    // The last reply's value, 0 to 65535; written on the link's thread.
    std::atomic<int> replyValue{0};
};
