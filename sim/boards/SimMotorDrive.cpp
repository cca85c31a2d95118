// The rotor drive of the simulated motor board.
#include "boards/SimMotorDrive.h"

#include "SimTime.h"

#include <cmath>
#include <cstring>

namespace {

// The packet's payload as a record, zero-filled where the packet is shorter.
template <typename Record>
Record payloadAs(const BoardPacket& packet)
{
    // Extra payload bytes beyond the record are dropped. For example, a 2-byte payload read as a
    // 4-byte record leaves the last 2 bytes zero.
    Record record{};
    std::memcpy(&record, packet.payload.data(), std::min(sizeof(Record), packet.payload.size()));
    return record;
}

}  // namespace

SimMotorDrive::SimMotorDrive(BoardLink& link) : m_link(link), m_model(*this)
{
    // The timer thread starts before any responder is registered, so every command that reaches
    // the model has a thread to fire the timers it arms.
    m_thread = std::thread([this] { run(); });
    // Every command goes through locked(), so it never runs on the model at the same time as a
    // timer firing in run().
    link.respond(MotorBoardPacket::CAPTURE_INDEX, [this](const BoardPacket&) { locked([](MotorBoardModel& m) { m.indexRotor(); }); });
    link.respond(MotorBoardPacket::SEEK, [this](const BoardPacket& packet) {
        const SeekPacket seek = payloadAs<SeekPacket>(packet);
        // The seek packet holds whole seconds, and the model takes board milliseconds: a hold of 3
        // becomes 3000.
        locked([&](MotorBoardModel& m) { m.seekTo(seek.target, seek.holdSeconds * 1000); });
    });
    link.respond(MotorBoardPacket::RUN_SEQUENCE, [this](const BoardPacket& packet) {
        const RunSequencePacket run = payloadAs<RunSequencePacket>(packet);
        locked([&](MotorBoardModel& m) { m.runSequence(run.sequence); });
    });
    link.respond(MotorBoardPacket::ABORT, [this](const BoardPacket&) { locked([](MotorBoardModel& m) { m.abort(); }); });
    link.respond(MotorBoardPacket::MOTOR_STATUS,
                 [this](const BoardPacket&) { locked([](MotorBoardModel& m) { m.queryMotorStatus(); }); });
}

SimMotorDrive::~SimMotorDrive()
{
    {
        std::lock_guard locker(m_lock);
        // m_stopping is set under the lock so run() cannot miss it between its check and its wait;
        // the join then waits for the thread before the members it uses go away.
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SimMotorDrive::setObserver(Observer observer)
{
    std::lock_guard locker(m_lock);
    m_observer = std::move(observer);
}

int SimMotorDrive::position() const
{
    std::lock_guard locker(m_lock);
    // The lock is needed because the timer thread moves the model's position.
    return m_model.position();
}

template <typename Command>
void SimMotorDrive::locked(Command command)
{
    std::lock_guard locker(m_lock);
    command(m_model);
}

void SimMotorDrive::report(const Packet& packet)
{
    // This is reached from the model while m_lock is held, either inside locked() or from run(),
    // so the observer calls below also run with the state locked.
    m_link.send(packet.type, QByteArray(reinterpret_cast<const char*>(packet.payload), packet.length));
    if (packet.type == MotorBoardPacket::SEEK_STATUS && m_observer.positionReached) {
        const SeekStatusPacket seek = recordOf<SeekStatusPacket>(&packet);
        // Only a seek status of 1 reaches the observer as the rotor at rest.
        if (seek.status == 1)
            m_observer.positionReached(seek.position);
    } else if (packet.type == MotorBoardPacket::RUN_STATUS) {
        const RunStatusPacket run = recordOf<RunStatusPacket>(&packet);
        // A run status of 3 reports the speed of step run.param. A status of 1 reports speed 0
        // before the run counts as completed.
        if (run.status == 3)
            reportSpeed(m_model.stepRpm(run.param));
        if (run.status == 1) {
            reportSpeed(0);
            if (m_observer.runCompleted)
                m_observer.runCompleted();
        }
    }
}

void SimMotorDrive::reportSpeed(int rpm)
{
    // The speed goes out as a 16-bit word, so rpm must fit in 0 to 65535.
    const RunSpeedPacket speed{uint16_t(rpm)};
    m_link.send(MotorBoardPacket::RUN_SPEED, QByteArray(reinterpret_cast<const char*>(&speed), sizeof speed));
}

void SimMotorDrive::startTimer(MotorBoardModel::Timer timer, int milliseconds)
{
    // Board milliseconds as real time at the simulator's scale, kept to the microsecond so short
    // ticks still add up at a high scale.
    const auto real = std::chrono::microseconds(std::llround(milliseconds * 1000.0 / SimTime::scale()));
    // Arming a timer that is already armed replaces its due time. The notify wakes run() to pick
    // the earliest due timer again.
    m_due[timer] = Clock::now() + real;
    m_armed[timer] = true;
    m_changed.notify_all();
}

void SimMotorDrive::run()
{
    std::unique_lock locker(m_lock);
    while (!m_stopping) {
        int next = -1;
        // The strict < makes the lowest-numbered timer win when two are due at the same instant.
        for (int timer = 0; timer < MotorBoardModel::TIMER_COUNT; ++timer)
            if (m_armed[timer] && (next < 0 || m_due[timer] < m_due[next]))
                next = timer;
        if (next < 0) {
            // With nothing armed, the thread sleeps until startTimer or the destructor notifies.
            m_changed.wait(locker);
        } else if (m_due[next] <= Clock::now()) {
            // The timer is disarmed before fired(), so the model can re-arm the same timer from
            // inside fired().
            m_armed[next] = false;
            m_model.fired(MotorBoardModel::Timer(next));
        } else {
            // A new timer or a stop can wake this wait early; the loop then looks for the next
            // timer again.
            m_changed.wait_until(locker, m_due[next]);
        }
    }
}
