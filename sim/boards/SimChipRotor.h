// The rotor as the simulated motion chip moves it: profile, position, index capture, status.
#pragma once

#include <cstdint>
#include <functional>

// Velocity and position profiles in the chip's own units (counts, servo cycles of 51.2 us,
// velocity and acceleration with 16 fractional bits), advanced by the caller's time. Profile
// values are buffered until update(). The profile moves the commanded position; the rotor follows
// it unless stalled, and their difference past the error limit raises the motion-error event. With
// the motor output off the rotor stands and a profile ends at once. The index mark passes once a
// revolution; its chip position is captured when the capture is armed, which reading the capture
// does. Event bits stay set until reset. Switches make the rotor stall, run off its speed or lose
// the index, or hold conditions that raise event bits.
class SimChipRotor {
public:
    static constexpr double CYCLE_SECONDS = 51.2e-6;
    static constexpr int COUNTS_PER_REVOLUTION = 2048;
    // A run that went faster than this and came to rest counts as a spin of the tube.
    static constexpr double SPIN_RPM = 5250;
    // Activity status bits.
    static constexpr uint16_t AT_MAX_VELOCITY = 0x0002;
    static constexpr uint16_t MOTION_COMPLETE = 0x0080;
    // Event status bits.
    static constexpr uint16_t EVENT_MOTION_COMPLETE = 0x0001;
    static constexpr uint16_t EVENT_CAPTURE = 0x0008;
    static constexpr uint16_t EVENT_MOTION_ERROR = 0x0010;

    // Where the rotor came to rest after a position move, counts from the index mark (0 to 2047).
    std::function<void(int counts)> positionReached;
    // A spin came to rest.
    std::function<void()> runCompleted;

    void setVelocity(int32_t chipVelocity) { buffered.velocity = chipVelocity; }
    void setAcceleration(int32_t chipAcceleration) { buffered.acceleration = chipAcceleration; }
    void setDeceleration(int32_t chipAcceleration) { buffered.deceleration = chipAcceleration; }
    void setPosition(int32_t counts) { buffered.position = counts; }
    void setProfileMode(int mode) { buffered.velocityMode = mode == 1; }
    // 1 abrupt, 2 smooth: the next update stops the profile.
    void setStopMode(int mode) { buffered.stop = mode; }
    void update();
    void setActualPosition(int32_t counts);
    void setPositionErrorLimit(int32_t counts) { errorLimit = counts; }
    void clearPositionError() { commanded = position; }
    void setOutputOn(bool on);

    void advance(double cycles);

    int32_t actualPosition() const;
    int32_t positionError() const;
    // The captured index position; the read arms the next capture.
    int32_t readCapture();
    uint16_t activityStatus() const;
    uint16_t eventStatus() const { return events; }
    // Keeps only the bits set in `keep`.
    void resetEventStatus(uint16_t keep) { events &= keep; }
    double rpm() const;
    bool isOutputOn() const { return outputOn; }

    // Switches.
    void setStalled(bool on) { stalled = on; }
    void setSpeedOffsetRpm(double rpm) { speedOffsetRpm = rpm; }
    void setIndexLost(bool on) { indexLost = on; }
    // Conditions that raise these event bits now and whenever time passes while they hold.
    void setStandingEvents(uint16_t bits);
    // Where the index mark lies in the rotor's own counts (0 to 2047).
    void setIndexPhase(int counts) { indexChipPosition = counts; }

private:
    struct Profile {
        int32_t velocity = 0;
        int32_t acceleration = 0;
        int32_t deceleration = 0;
        int32_t position = 0;
        bool velocityMode = false;
        int stop = 0;
    };
    void step(double cycles);
    // Moves the commanded position, and the rotor with it unless it is stalled.
    void command(double counts);
    // Moves the rotor, capturing the first index mark it passes while the capture is armed.
    void moveTo(double target);
    void finishMove();
    // Ends the profile where the rotor stands.
    void stopHere();
    double targetVelocity() const;

    Profile buffered;
    Profile active;
    // The rotor's position, and where the profile has taken the commanded position.
    double position = 0;
    double commanded = 0;
    // The profile's velocity, counts a cycle.
    double velocity = 0;
    bool moving = false;
    bool outputOn = false;
    double indexChipPosition = 700;
    int32_t capture = 0;
    bool captureArmed = true;
    // No limit until one is set.
    int32_t errorLimit = INT32_MAX;
    uint16_t events = 0;
    uint16_t standingEvents = 0;
    double peakRpm = 0;
    bool stalled = false;
    double speedOffsetRpm = 0;
    bool indexLost = false;
};
