// The rotor drive interface that every user of the rotor talks to, whichever back-end is fitted.
#pragma once

#include "machine/Fault.h"

#include <QObject>
#include <QString>

class Config;
class PacketLink;

// One rotor drive: numbered commands, a completion poll, state queries, a periodic slice and a
// fault signal. Commands are called on the main thread; a command is started by command() and
// polled with commandComplete() on later ticks.
class Motor : public QObject {
    Q_OBJECT
public:
    // The command codes; the two integer arguments of command() are described at each code.
    enum MotorCommand : int {
        CaptureIndex = 1,   // find the index mark
        Enable = 2,
        Disable = 3,
        GoToPosition = 4,   // target position in counts, hold time in seconds
        RunProfile = 5,     // profile flag: 0, or any other value as 1
        RunSpeedCheck = 6,
        Abort = 7,
        GetPosition = 8,
        RunSpeedCal = 9,    // speed in RPM, duration in seconds
        Reinitialize = 10,
    };
    // The back-end the factory makes.
    enum type : int { MotionChip = 1, MotorBoard = 2 };

    // Encoder counts of one revolution.
    static constexpr int COUNTS_PER_REVOLUTION = 2048;

    // A new drive of `driveType`, owned by the caller; null for a type without a back-end here.
    static Motor* factory(const QString& name, Motor::type driveType);

    ~Motor() override = default;

    virtual bool init() = 0;
    virtual void setLink(PacketLink* link) = 0;
    virtual void setConfig(Config* configuration) { config = configuration; }
    virtual bool command(MotorCommand code, int a, int b) = 0;
    virtual bool commandComplete(MotorCommand code) = 0;
    virtual bool isEnabled() = 0;
    virtual bool isDisabled() = 0;
    virtual int position() = 0;
    virtual int speed() = 0;
    virtual bool speedCheckError() = 0;
    virtual int runTimeRemaining() = 0;
    virtual void motorSlice_20Hz() = 0;

signals:
    void fault(e_fault fault, QString moreInfo);

protected:
    Motor() = default;

    // Not owned; null until setConfig.
    Config* config = nullptr;
};
