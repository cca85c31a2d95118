// The board information probe: asks one board for its id, software version and hardware id.
#pragma once

#include "machine/link/PacketRecipient.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class PacketLink;

// The board-information reply: id and version, in the extended form three further items.
struct MachineInfoPacket {
    uint16_t type;
    uint16_t length;
    uint16_t boardId;
    uint16_t swVersion;
    uint16_t extWord;
    unsigned char extBlock[16];
    unsigned char hardwareId[6];
};

// One board's identity. The creator sets `link`, then calls init() and probe(); the values are
// read directly afterwards. The reply is stored on the link's thread; `responded` is set after
// the values with release ordering, and probe() reads it with acquire ordering.
class MachineInfo {
public:
    static constexpr int REQUEST = 896;
    static constexpr int REPLY = 897;
    // Payload bytes of the short and of the extended reply.
    static constexpr int SHORT_REPLY_BYTES = 4;
    static constexpr int EXTENDED_REPLY_BYTES = 28;

    explicit MachineInfo(const QString& name);
    virtual ~MachineInfo() = default;
    MachineInfo(const MachineInfo&) = delete;
    MachineInfo& operator=(const MachineInfo&) = delete;

    // Registers the receiver for the reply; once, after the link is attached.
    virtual bool init();
    // Sends the request once and waits up to 500 ms for the reply; true when one has come.
    bool probe();

    // A version number in hundredths as text: 9 gives "0.09", 110 gives "1.10".
    static QString versionText(unsigned swVersion);

    // Stores a reply. A reply too short for the id and version is dropped; fields an extended
    // reply lacks keep their defaults.
    class MachineInfoRecipient : public PacketRecipient {
    public:
        explicit MachineInfoRecipient(MachineInfo* owner) : m_owner(owner) {}
        void receive(int linkId, const Packet* packet) override;
        void processMachineResponse(const MachineInfoPacket* packet);

    private:
        MachineInfo* m_owner;
    };

    QString name;
    PacketLink* link = nullptr;
    MachineInfoRecipient* recipient = nullptr;
    std::atomic<bool> responded{false};
    uint16_t boardId = 0;
    uint16_t swVersion = 0;
    uint16_t extWord = 0xFFFF;
    unsigned char extBlock[16] = {};
    unsigned char hardwareId[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

    // The probe's pause between two looks at the reply flag; busy-waits by default. Tests put a
    // pause of their own here.
    std::function<void(int milliseconds)> wait;
};
