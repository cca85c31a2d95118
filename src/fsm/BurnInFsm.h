// The centrifuge burn-in's values that other machines reach.
#pragma once

// The centrifuge burn-in. Its label correction is recorded after every label check of a cycle;
// the label check sets it to 0 when it accepts the label while the burn-in mode is on.
class BurnInFsm {
public:
    // Encoder counts; 0 at program start.
    static inline int encoderCorrection = 0;
};
