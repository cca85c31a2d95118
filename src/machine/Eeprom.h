// One kind of EEPROM request to the I/O board (write 900, read 901, information 902).
#pragma once

#include "machine/link/PacketRecipient.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class PacketLink;

// Request and read reply: a lead word (0 in requests), the count of data bytes, then the data.
struct EepromPacket {
    static constexpr int HEADER_BYTES = 4;
    static constexpr int MAX_DATA = 512;

    uint16_t type;
    uint16_t length;
    uint16_t leadWord;
    uint16_t count;
    unsigned char data[MAX_DATA];
};

// The information reply 902: four words, the packet's length read as `bytecount`.
struct EepromInfoPacket {
    static constexpr int PAYLOAD_BYTES = 8;

    uint16_t type;
    uint16_t bytecount;
    uint16_t infoWord1;
    uint16_t infoWord2;
    uint16_t infoWord3;
    uint16_t infoWord4;
};

// Sends one request of its type and waits up to 500 ms on the calling thread for the board's reply
// of the same type. Replies are handled on the link's thread: the data go in under `bufferLock`,
// then `responded` is set with release ordering; probe() tests it with acquire ordering.
// Packets carry no sequence number and any count is a valid read reply, so a reply that comes
// after its probe gave up, but after the next probe has sent, counts as the next one's answer.
class Eeprom {
public:
    static constexpr unsigned WRITE_EEPROM = 900;
    static constexpr unsigned READ_EEPROM = 901;
    static constexpr unsigned INFO_EEPROM = 902;

    Eeprom(const QString& name, unsigned packetType);
    Eeprom(const Eeprom&) = delete;
    Eeprom& operator=(const Eeprom&) = delete;

    // Registers the receiver for the request's own type; once, after `link` is set.
    bool init();
    // Sends `buffer` as one request and waits for the reply; true when one came within 500 ms.
    // A buffer over 512 bytes is refused: nothing is sent and the result is false.
    bool probe();
    // The bytes from `address` to the end of its block, at most `count`.
    int calcLen(int address, int count) const;

    // The request buffer, or after a read reply that carried data, that reply's data.
    QByteArray bufferCopy() const;
    void setBuffer(const QByteArray& bytes);
    // Resizes the buffer, keeping what it holds and filling new bytes with 0.
    void resizeBuffer(int size);

    class EepromRecipient : public PacketRecipient {
    public:
        explicit EepromRecipient(Eeprom* owner) : m_owner(owner) {}
        void receive(int linkId, const Packet* packet) override;
        void processResponse(const EepromPacket* packet);
        void processResponse(const EepromInfoPacket* packet);

    private:
        Eeprom* m_owner;
    };

    // Guarded by bufferLock: written by replies on the link's thread. Its bytes are never shared
    // with a QByteArray outside the lock, which another thread could release while this one reads.
    QByteArray buffer;
    std::atomic<bool> responded{false};
    unsigned packetType;
    std::atomic<uint16_t> infoWord1{0};
    std::atomic<uint16_t> infoWord2{0};
    std::atomic<uint16_t> infoWord3{0};
    std::atomic<uint16_t> infoWord4{0};
    QString name;
    PacketLink* link = nullptr;
    EepromRecipient* recipient = nullptr;
    // Data bytes of the last read reply accepted; -1 before the first. Guarded by bufferLock.
    int replyCount = -1;
    mutable std::mutex bufferLock;

    // The pause between two looks at the reply flag; sleeps by default. Tests put their own here.
    std::function<void(int milliseconds)> wait;
};
