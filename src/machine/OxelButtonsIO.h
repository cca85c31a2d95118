// The keys of I/O boards older than software 1.10: key codes in packet 906.
#pragma once

#include "machine/OxelButtons.h"
#include "machine/link/PacketRecipient.h"

#include <cstdint>

// A key press reported by code.
struct ButtonsResponsePacket {
    uint16_t type;
    uint16_t length;
    uint16_t key_code;
};

// Receives 906 key codes; 959 is registered too, printed and ignored.
class OxelButtonsIO : public OxelButtons {
    Q_OBJECT
public:
    static constexpr int KEY_CODE = 906;
    static constexpr int IGNORED_KEY_REPORT = 959;

    explicit OxelButtonsIO(const QString& name);

    void slice_4Hz() override {}
    bool init() override;
    void setLink(PacketLink* link) override;

    class Recipient : public PacketRecipient {
    public:
        explicit Recipient(OxelButtonsIO* owner) : m_owner(owner) {}
        void receive(int linkId, const Packet* packet) override;
        void processKeys(const ButtonsResponsePacket* packet);

    private:
        OxelButtonsIO* m_owner;
    };

    PacketLink* link = nullptr;
    Recipient* recipient = nullptr;
};
