// A rotor drive for machine tests: records every command and completes those the test says.
#pragma once

#include "machine/motor/Motor.h"

#include <QList>
#include <QSet>

class RecordingMotor final : public Motor {
public:
    struct Command {
        int code;
        int a;
        int b;
        bool operator==(const Command&) const = default;
    };

    bool init() override { return true; }
    void setLink(PacketLink*) override {}
    bool command(MotorCommand code, int a, int b) override
    {
        commands.append({code, a, b});
        return true;
    }
    bool commandComplete(MotorCommand code) override { return completeAll || completed.contains(code); }
    bool isEnabled() override { return enabled; }
    bool isDisabled() override { return true; }
    int position() override { return 0; }
    int speed() override { return 0; }
    bool speedCheckError() override { return speedError; }
    int runTimeRemaining() override { return remaining; }
    void motorSlice_20Hz() override { ++slices; }

    QList<int> codes() const
    {
        QList<int> result;
        for (const Command& c : commands)
            result.append(c.code);
        return result;
    }

    QList<Command> commands;
    // Every command reports complete; else only the codes in `completed`.
    bool completeAll = true;
    QSet<int> completed;
    // What the drive reports of its enable.
    bool enabled = false;
    // What the speed check and the run's countdown report.
    bool speedError = false;
    int remaining = 0;
    // The 20 Hz slices the service loop has given the drive.
    int slices = 0;
};
