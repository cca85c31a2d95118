// The packet layer of one board port: frames and queues packets out, parses and dispatches in.
#pragma once

#include "machine/link/FrameParser.h"
#include "machine/link/Packet.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class AcmPort;
class PacketRecipient;

// One board link. Senders queue frames into the port's send ring on their own thread; the link's
// thread takes received bytes from the port's receive ring, parses frames and hands each packet
// to the receivers registered for its type. The thread ends when the port's reader is stopped.
class PacketLink {
public:
    PacketLink(int linkId, const QString& name);
    // Waits for the link's thread to end (stop the port's reader first), then drops the registry.
    ~PacketLink();
    PacketLink(const PacketLink&) = delete;
    PacketLink& operator=(const PacketLink&) = delete;

    // Attaches the port and starts the link's thread, once: a later call does nothing. On Linux
    // a new thread inherits the scheduling policy and priority of the thread that creates it,
    // so the link's thread runs at the priority of the caller.
    void setPort(AcmPort* port);
    AcmPort* port() const { return m_port; }
    int linkId() const { return m_linkId; }

    // Registers `recipient` for each of `types`, in order; with a null recipient, removes every
    // receiver of each type instead. Safe while packets are being dispatched: a removal from
    // another thread returns only once no dispatch can still call a removed receiver, and a
    // receiver may remove receivers from inside its `receive`.
    void setHandler(PacketRecipient* recipient, QList<int>* types);

    bool sendPacket(Packet* packet) { return sendPacketWithData(packet, 0, nullptr); }
    // Queues one frame: the packet's type and length, its first length - dataLength payload
    // bytes, then `dataLength` bytes from `data`. False, with fault 800, when the port is not
    // connected or its send ring lacks room for the whole frame.
    bool sendPacketWithData(Packet* packet, int dataLength, const unsigned char* data);

    // How long a send may wait for room in the send ring before it is refused. None on the
    // instrument: its ticks are 50 ms apart, so a full ring there means the board stopped taking
    // bytes. A test that runs the machines' ticks back to back gives the board's side this long
    // to catch up, as the time between two ticks would.
    void setRoomWait(int milliseconds) { m_roomWaitMs.store(milliseconds); }

    // Sets the parser back to hunting for a frame.
    void initPacketParsing() { m_parser.reset(); }

private:
    // The link's thread: parses received bytes until the port's reader is stopped.
    void run();
    // One received byte through the parser; false once the port's reader has stopped.
    bool runPacketParsing();
    // Whether the send ring has room for `bytes`, waiting for it up to the room wait.
    bool hasRoom(int bytes) const;
    // Hands the packet in the receive buffer to its receivers.
    void parsePacketPayload();
    // Appends one byte to a dump text as a blank and two lowercase hexadecimal digits (the
    // dump the port's writer writes too).
    static void byteToHex(QByteArray* text, const void* byte);

    const int m_linkId;
    const QString m_name;
    AcmPort* m_port = nullptr;
    FrameParser m_parser;
    // Looked up on the link's thread and changed on others; a receiver runs outside the lock.
    std::mutex m_registryLock;
    QHash<int, QList<PacketRecipient*>> m_registry;
    // The link's thread while it calls receivers from a copy of the registry, else no thread;
    // removals wait on the condition until the dispatch is over.
    std::thread::id m_dispatchingThread;
    std::condition_variable m_dispatchDone;
    // Keeps the bytes of frames from two sending threads apart in the send ring.
    QMutex m_sendLock;
    // Set by a test while other threads may send.
    std::atomic<int> m_roomWaitMs{0};
    std::thread m_thread;
};
