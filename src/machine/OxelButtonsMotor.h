// The keys of the motor board and of I/O boards from software 1.10: key id and state in 961.
#pragma once

#include "machine/OxelButtons.h"
#include "machine/link/PacketRecipient.h"

#include <cstdint>

// A key change reported by id and state; state 1 is a press.
struct ButtonsMotorResponsePacket {
    uint16_t type;
    uint16_t length;
    uint16_t keyid;
    int16_t state;
};

// Receives 961 key reports and acts on presses only.
class OxelButtonsMotor : public OxelButtons {
    Q_OBJECT
public:
    static constexpr int KEY_STATE = 961;

    explicit OxelButtonsMotor(const QString& name);

    void slice_4Hz() override {}
    bool init() override;
    void setLink(PacketLink* link) override;

    class Recipient : public PacketRecipient {
    public:
        explicit Recipient(OxelButtonsMotor* owner) : m_owner(owner) {}
        void receive(int linkId, const Packet* packet) override;
        void processKeys(const ButtonsMotorResponsePacket* packet);

    private:
        OxelButtonsMotor* m_owner;
    };

    PacketLink* link = nullptr;
    Recipient* recipient = nullptr;
};
