// The rotor capture actuator on the I/O board.
#include "machine/OxelActuator.h"

#include "Log.h"
#include "machine/BoardCommand.h"
#include "machine/FaultHandler.h"
#include "machine/config/Config.h"
#include "machine/link/Packet.h"
#include "machine/link/PacketLink.h"
#include "machine/link/PacketPayload.h"

#include <cstring>

namespace {
// Fault code reported both when every send of a move goes unanswered and when the board reports a
// status other than 1, 0 or -1.
constexpr int ACTUATOR_MOVE_ERROR = 417;
}

OxelActuator::OxelActuator(const QString& name_) : name(name_)
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
}

// Expects `link` to be set beforehand, since the handler is registered and the positions are sent
// over it here.
bool OxelActuator::init(Config* config_)
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    config = config_;
    // Never freed: the link may hand it a packet as long as the link lives.
    recipient = new OxelActuatorRecipient(this);
    QList<int> types{ROTOR_CAPTURE_STATUS};
    link->setHandler(recipient, &types);
    // A missing key falls back to 150 for capture and 650 for release.
    capturePosition = config->integerValue(QStringLiteral("firg.capture"), 150);
    releasePosition = config->integerValue(QStringLiteral("firg.release"), 650);
    setPositions(short(capturePosition.load()), short(releasePosition.load()));
    // setPositions takes stepLock itself, so this lock is taken only after it returns; clearing
    // replyWait leaves slice_10Hz idle until a move starts.
    std::lock_guard locker(stepLock);
    triesLeft = 0;
    action = NONE;
    replyWait = 0;
    return true;
}

// Storing POSITIONS_SENT means the next capture() or release() always sends a move, even if the
// board is already there.
void OxelActuator::setPositions(short capture, short release)
{
    std::lock_guard locker(stepLock);
    capturePosition = capture;
    releasePosition = release;
    BoardCommand::sendWord(link, CAPTURE_POSITION, uint16_t(capture));
    BoardCommand::sendWord(link, RELEASE_POSITION, uint16_t(release));
    DPRINTF(LogLevel::ALL, ": capture/release = %d/%d\n", capture, release);
    state = POSITIONS_SENT;
}

// If the last status already says CAPTURED, only the signal is emitted, after stepLock is
// released; otherwise a move starts and no signal is emitted here.
void OxelActuator::capture()
{
    {
        std::lock_guard locker(stepLock);
        if (state.load() != CAPTURED) {
            DPRINTF(LogLevel::ALL, ": %s:  target: %d\n", CSTR(name), capturePosition.load());
            start(CAPTURE);
            return;
        }
    }
    emit captured();
}

void OxelActuator::release()
{
    {
        std::lock_guard locker(stepLock);
        if (state.load() != RELEASED) {
            DPRINTF(LogLevel::ALL, ": %s: target: %d\n", CSTR(name), releasePosition.load());
            start(RELEASE);
            return;
        }
    }
    emit released();
}

// Called with stepLock held. Command word 1 means capture and 0 means release; triesLeft counts
// the sends allowed for this move, this first one included.
void OxelActuator::start(Action wanted)
{
    action = wanted;
    state = MOVING;
    triesLeft = SENDS;
    issueCommand(wanted == CAPTURE ? 1 : 0);
}

void OxelActuator::issueCommand(int command)
{
    BoardCommand::sendWord(link, ROTOR_CAPTURE_COMMAND, uint16_t(command));
    // slice_10Hz counts this down once per call, and a status reply sets it to 0.
    replyWait = REPLY_WAIT_SLICES;
}

// If SENDS were 3: start sends once with triesLeft 3. Each run of REPLY_WAIT_SLICES silent ticks
// drops triesLeft, to 2 and then to 1, and reissues the command each time. The third timeout
// reaches 0 and reports the fault. replyWait is then 0, so later ticks return at once and the
// fault is not repeated.
void OxelActuator::slice_10Hz()
{
    {
        std::lock_guard locker(stepLock);
        if (replyWait.load() <= 0)
            return;
        if (--replyWait > 0)
            return;
        if (--triesLeft > 0) {
            const bool capturing = action.load() == CAPTURE;
            issueCommand(capturing ? 1 : 0);
            DPRINTF(LogLevel::TRACE, " %s: reissue command: %s\n", CSTR(name),
                    capturing ? "ROTOR_CAPTURE" : "ROTOR_RELEASE");
            return;
        }
    }
    // Reported outside stepLock.
    reportFault(e_fault(ACTUATOR_MOVE_ERROR), LOC_FULL);
}

// Any status, including -1 for still moving, clears replyWait, so no further resend or timeout
// fault follows for this move.
void OxelActuator::statusUpdate(int status, int position_)
{
    bool elsewhere = false;
    {
        std::lock_guard locker(stepLock);
        replyWait = 0;
        // 1 maps to CAPTURED, 0 to RELEASED, -1 to MOVING and any other value to ELSEWHERE.
        const int newState = status == 1 ? CAPTURED : status == 0 ? RELEASED : status == -1 ? MOVING : ELSEWHERE;
        state = newState;
        position = position_;
        DPRINTF(LogLevel::TRACE, " %s:  %i/%i -- state/position\n", CSTR(name), newState, position_);
        switch (newState) {
        case CAPTURED:
        case RELEASED:
            DPRINTF(LogLevel::TRACE, ": %s: destination reached - IDLE\n", CSTR(name));
            action = NONE;
            break;
        case MOVING:
            if (action.load() == CAPTURE)
                DPRINTF(LogLevel::ALL, ": %s: still capturing\n", CSTR(name));
            else if (action.load() == RELEASE)
                DPRINTF(LogLevel::ALL, ": %s: still releasing\n", CSTR(name));
            else
                DPRINTF(LogLevel::ALL, ": %s: UNKNOWN ACTION: %d\n", CSTR(name), action.load());
            break;
        default:
            action = NONE;
            DPRINTF(LogLevel::ALL, ": %s: Elsewhere :: UNKNOWN : %d\n", CSTR(name), action.load());
            elsewhere = true;
            break;
        }
    }
    // The fault is raised only after stepLock is released.
    if (elsewhere)
        reportFault(e_fault(ACTUATOR_MOVE_ERROR), LOC_FULL);
}

void OxelActuator::OxelActuatorRecipient::receive(int, const Packet* packet)
{
    DPRINTF(LogLevel::TRACE, ": packet type = %x\n", packet->type);
    // Payloads shorter than 4 bytes are dropped before the record is copied.
    if (packet->type != ROTOR_CAPTURE_STATUS || !payloadHolds(packet, 4, m_owner->name))
        return;
    RotorCaptureResponsePacket reply;
    std::memcpy(&reply, packet, sizeof reply);
    processQueryCapture(&reply);
}

void OxelActuator::OxelActuatorRecipient::processQueryCapture(const RotorCaptureResponsePacket* packet)
{
    DPRINTF(LogLevel::TRACE, ": status = %d, position = %d\n", packet->status, packet->position);
    m_owner->statusUpdate(packet->status, packet->position);
}
