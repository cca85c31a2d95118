// Shared helpers of the rotor drive tests: report packets, a fault recorder, the event queue, the
// chip link's clock.
#pragma once

#include "OxelEvent.h"
#include "machine/link/Packet.h"
#include "machine/motor/Motor.h"
#include "machine/motor/motorpmd/PmdSio.h"
#include "boards/SimMotionChip.h"
#include "support/HangBound.h"

#include <QElapsedTimer>
#include <QList>
#include <QThread>
#include <QPair>

#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>

// A packet of `type` whose payload is `words`, 16-bit little-endian.
inline Packet wordsPacket(uint16_t type, std::initializer_list<int> words)
{
    Packet packet{};
    packet.type = type;
    packet.length = 0;
    for (const int word : words) {
        packet.payload[packet.length++] = uint8_t(word & 0xff);
        packet.payload[packet.length++] = uint8_t((word >> 8) & 0xff);
    }
    return packet;
}

// Keeps the faults a drive signals, from any thread.
class FaultRecorder {
public:
    explicit FaultRecorder(Motor& motor)
    {
        QObject::connect(&motor, &Motor::fault, &motor,
                         [this](e_fault code, const QString& info) {
                             std::lock_guard locker(m_lock);
                             m_faults.append({int(code), info});
                         },
                         Qt::DirectConnection);
    }
    QList<QPair<int, QString>> faults() const
    {
        std::lock_guard locker(m_lock);
        return m_faults;
    }
    QList<int> codes() const
    {
        QList<int> result;
        for (const auto& fault : faults())
            result.append(fault.first);
        return result;
    }
    void clear()
    {
        std::lock_guard locker(m_lock);
        m_faults.clear();
    }

private:
    mutable std::mutex m_lock;
    QList<QPair<int, QString>> m_faults;
};

// Empties the global event queue; returns how many run-step events it held.
inline int takeRunStepEvents()
{
    int count = 0;
    while (QEvent* event = OxelEvent::getOxelEvent()) {
        if (event->type() == QEvent::Type(OxelEvent::RUN_STEP_STARTED))
            ++count;
        delete event;
    }
    return count;
}

// A clock for the link to the simulated chip that moves on, 10 ms a reading, only while
// `mayPass()` holds; pass the chip's isIdle, so that the link's 60 ms go by only while the chip has
// answered all it was sent: however slow the machine, a reply is never late, and a missing one
// still times out.
inline PmdSio::Clock chipLinkClock(std::function<bool()> mayPass)
{
    auto seconds = std::make_shared<double>(0);
    return [seconds, mayPass = std::move(mayPass)] {
        if (mayPass())
            *seconds += 0.01;
        return *seconds;
    };
}

// Waits until the simulated chip has answered all it was sent and told its observer of every move
// that ended; true once it has. Test time that moves on while the chip's observer still works
// would run out the drive's waits on a loaded machine.
inline bool chipSettled(const SimMotionChip& chip)
{
    QElapsedTimer waited;
    waited.start();
    while (!chip.isIdle()) {
        if (waited.elapsed() > HANG_BOUND_MS)
            return false;
        QThread::msleep(1);
    }
    return true;
}
