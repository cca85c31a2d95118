// Judges the rotor's speed from the chip's position and time samples.
#pragma once

#include <QList>

#include <cstdint>

class SimpleXml;

// Turns successive (position, chip time) samples into RPM, keeps the last speeds in a moving
// window and judges the window's average against a band around the nominal speed, confirming a
// questionable average three times (with a 15 s pause after each of the first two) before it
// reports over or under speed.
class MotorSpeedCheck {
public:
    enum Result {
        OK = 0,
        OVERSPEED = 1,
        UNDERSPEED = 2,
        UNCHECKED = 3,
        QUESTIONABLE_UNDER = 4,
        QUESTIONABLE_OVER = 5,
        WAITING = 6,
    };
    // The window is never shorter: the decision compares the two newest speeds.
    static constexpr int MIN_WINDOW = 2;

    // A new nominal speed; counters cleared; window size from `configuration`
    // ("motor.speed.window.size", default 20, at least MIN_WINDOW).
    void init(const char* name, float revPerSecond, float toleranceRpm, SimpleXml* configuration);
    // A new sample base: judging off, window refilled.
    void initPositionAndTime(int position, unsigned chipTime);
    // Fills the window with the nominal speed.
    void resetSpeedList();
    // Appends at the newest end, dropping the oldest beyond the window size.
    void recordSpeed(float rpm);
    void startChecking() { checking = true; }
    float latestSpeed() const { return latestRpm; }
    // Takes one sample and returns the new result.
    int monitorSpeed(int position, unsigned chipTime);

    int result() const { return lastResult; }
    int confirmations() const { return confirmCount; }
    unsigned pauseEnd() const { return waitUntil; }
    const QList<float>& window() const { return speeds; }

    // The result's text in the log ("OK ", "OVERSPEED ", ...).
    static const char* resultText(int result);

private:
    int checkSpeed();
    // Starts a confirmation pause of 15 s of chip time with a refilled window.
    int startPause();
    void logWindow(int result) const;

    const char* name = "-";
    float nominalRpm = 0;
    float upperRpm = 0;
    float lowerRpm = 0;
    float latestRpm = 0;
    int confirmCount = 0;
    int lastPosition = 0;
    uint32_t lastTime = 0;
    uint32_t waitUntil = 0;
    bool checking = false;
    int lastResult = OK;
    QList<float> speeds;
    int windowSize = 20;
};
