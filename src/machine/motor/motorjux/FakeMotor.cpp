// The motor board simulated inside the program.
#include "machine/motor/motorjux/FakeMotor.h"

#include "Log.h"
#include "machine/motor/motorjux/OxelMotorRecipient.h"

#include <QTimerEvent>

// The model keeps only a reference to this object as its Host, so it may be built in the
// initialiser list before the object is complete.
OxelMotor::FakeMotor::FakeMotor(OxelMotor* owner) : m_owner(owner), m_model(*this)
{
    DPRINTF(LogLevel::ALL, "\n");
}

OxelMotor::FakeMotor::~FakeMotor() = default;

void OxelMotor::FakeMotor::indexRotor()
{
    DPRINTF(LogLevel::ALL, "\n");
    m_model.indexRotor();
}

void OxelMotor::FakeMotor::seekTo(int target, int holdMs)
{
    m_model.seekTo(target, holdMs);
}

void OxelMotor::FakeMotor::runSequence(const RunSeq* sequence)
{
    DPRINTF(LogLevel::ALL, "\n");
    m_model.runSequence(*sequence);
}

void OxelMotor::FakeMotor::abort()
{
    DPRINTF(LogLevel::ALL, "\n");
    m_model.abort();
}

void OxelMotor::FakeMotor::queryMotorStatus()
{
    DPRINTF(LogLevel::ALL, "\n");
    m_model.queryMotorStatus();
}

int OxelMotor::FakeMotor::startSingleShot(int milliseconds)
{
    return QObject::startTimer(milliseconds);
}

void OxelMotor::FakeMotor::stopTimer(int id)
{
    QObject::killTimer(id);
}

void OxelMotor::FakeMotor::timerEvent(QTimerEvent* event)
{
    DPRINTF(LogLevel::ALL, "\n");
    const int id = event->timerId();
    for (int timer = 0; timer < MotorBoardModel::TIMER_COUNT; ++timer) {
        // A slot holding 0 is idle. The slot is cleared before fired() runs, so a callback that
        // restarts the same timer does not kill an id that is already stopped.
        if (id != 0 && m_timerIds[timer] == id) {
            stopTimer(id);
            m_timerIds[timer] = 0;
            m_model.fired(MotorBoardModel::Timer(timer));
            return;
        }
    }
    // Qt timers repeat, so a timer must be stopped in its event to behave as single-shot. An id
    // that matches no slot is also stopped, so it cannot fire again.
    stopTimer(id);
}

void OxelMotor::FakeMotor::report(const Packet& packet)
{
    // Reports arrive before init() creates the recipient are dropped. Otherwise they reach the
    // drive's receiver on this object's thread.
    if (m_owner->recipient)
        m_owner->recipient->receive(OxelMotor::LINK_ID, &packet);
}

void OxelMotor::FakeMotor::startTimer(MotorBoardModel::Timer timer, int milliseconds)
{
    // Starting a timer that is already running replaces it. Only the newest delay of each model
    // timer can fire.
    if (m_timerIds[timer] != 0)
        stopTimer(m_timerIds[timer]);
    m_timerIds[timer] = startSingleShot(milliseconds);
}
