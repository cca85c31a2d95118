// Decides that a decelerating rotor has come to rest.
#pragma once

// The rotor is at rest once its position has stayed within `tolerance` counts of a reference for
// `holdTime` seconds; a larger movement moves the reference.
class MotorPositionCheck {
public:
    void init(const char* name, int tolerance, float holdTime);
    void initPositionAndTime(int position, float time);
    bool stopped(int position, float time);

private:
    const char* name = "-";
    int tolerance = 1;
    float holdTime = 2.0f;
    int lastPosition = 0;
    float lastTime = 0;
};
