// One set of position-loop coefficients for the motion chip.
#pragma once

#include <QString>

#include <cstdint>

// The seven position-loop parameters and the motor bias, read from a configuration text of
// eight comma-separated numbers (each decimal, 0x hexadecimal or 0 octal).
struct KSet {
    uint16_t kp = 0;
    uint16_t kd = 0;
    uint16_t ki = 0;
    uint16_t kout = 0;
    uint16_t kvff = 0;
    uint16_t kaff = 0;
    uint32_t ilimit = 0;
    int16_t bias = 0;

    // "kp/kd/ki/kout/kvff/kaff/ilimit/bias: ..." in hexadecimal.
    QString toString() const;
    // Stores all eight values only when every one converts and fits; otherwise the set stays as
    // it was and a warning naming `name` and the text is logged. True when stored.
    bool fromString(const char* name, const QString& text);
};
