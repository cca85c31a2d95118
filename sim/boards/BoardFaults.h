// The fault switches of a simulated board's link.
#pragma once

#include <QByteArray>

// Named switches that make a simulated board misbehave on its link; the defaults behave well.
// Times are real milliseconds: they aim at the program's own time-outs.
struct BoardFaults {
    // The board sends nothing at all (it still drains what the program sends).
    bool silent = false;
    // Each frame goes out this much later than it was sent.
    int lateReplyMs = 0;
    // When 0 or more: each frame carries at most this many payload bytes, its length saying so.
    int shortPayload = -1;
    // Bytes written before each frame.
    QByteArray garbage;
    // When above 0: each frame is written in two pieces, the first of this many bytes, with a
    // pause in between.
    int splitAt = 0;
    int splitPauseMs = 20;
};
