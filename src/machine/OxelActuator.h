// The rotor capture actuator on the I/O board.
#pragma once

#include "machine/link/PacketRecipient.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

class Config;
class PacketLink;

// The actuator's status reply 918: 1 captured, 0 released, -1 moving, else elsewhere.
struct RotorCaptureResponsePacket {
    uint16_t type;
    uint16_t length;
    int16_t status;
    int16_t position;
};

// Captures or releases the rotor with command 917 and follows the board's status replies 918.
// Without a reply the command is sent again after 40 slices of the 10 Hz clock, three sends in
// all, then fault 417. The machines read `state` on their ticks. Replies arrive on the link's
// thread: each reply and each slice is applied whole under `stepLock`; the members are atomic so
// that the machines may read them without it.
class OxelActuator : public QObject {
    Q_OBJECT
public:
    static constexpr int CAPTURE_HOLD_TIME = 5;
    static constexpr int ROTOR_CAPTURE_COMMAND = 917;
    static constexpr int ROTOR_CAPTURE_STATUS = 918;
    static constexpr int RELEASE_POSITION = 933;
    static constexpr int CAPTURE_POSITION = 934;
    // Slices of the 10 Hz clock to wait for a reply before the command goes again.
    static constexpr int REPLY_WAIT_SLICES = 40;
    static constexpr int SENDS = 3;

    enum State { CAPTURED = 0, RELEASED = 1, ELSEWHERE = 2, MOVING = 3, POSITIONS_SENT = 4 };
    enum Action { NONE = 0, CAPTURE = 1, RELEASE = 2 };

    explicit OxelActuator(const QString& name);

    // Reads the positions from the configuration ("firg.capture", "firg.release") and sends them;
    // once, after `link` is set.
    virtual bool init(Config* config);
    // Sends the capture and release positions; the state becomes POSITIONS_SENT.
    void setPositions(short capture, short release);
    // Moves the actuator; when it is already there, only emits the signal.
    void capture();
    void release();
    // The reply time-out; called every 100 ms by the service loop.
    void slice_10Hz();
    // Applies one status reply.
    void statusUpdate(int status, int position);

    class OxelActuatorRecipient : public PacketRecipient {
    public:
        explicit OxelActuatorRecipient(OxelActuator* owner) : m_owner(owner) {}
        void receive(int linkId, const Packet* packet) override;
        void processQueryCapture(const RotorCaptureResponsePacket* packet);

    private:
        OxelActuator* m_owner;
    };

    QString name;
    PacketLink* link = nullptr;
    OxelActuatorRecipient* recipient = nullptr;
    Config* config = nullptr;
    std::atomic<int> position{0};
    std::atomic<int> state{POSITIONS_SENT};
    std::atomic<int> action{NONE};
    std::atomic<int> capturePosition{150};
    std::atomic<int> releasePosition{650};
    std::atomic<int> replyWait{0};
    std::atomic<int> triesLeft{0};
    // Held while a reply, a slice or a command changes the members above.
    std::mutex stepLock;

signals:
    void captured();
    void released();

private:
    // Sends 917 and starts the reply wait; with stepLock held.
    void issueCommand(int command);
    // Starts the move `wanted` with three tries; with stepLock held.
    void start(Action wanted);
};
