// How heavily a printed character is drawn: the width of its thinnest stroke on the paper.
#pragma once

#include "printout/PaperGlyphs.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <climits>

// The shortest run of ink along any row or column of the box, 0 when the box holds none. The box
// should leave blank dots around the character, or runs it cuts count as strokes.
inline int thinnestStroke(const QImage& paper, const QRect& box)
{
    auto inked = [&](int x, int y) { return paper.constScanLine(y)[x] == PaperGlyphs::INK; };
    int thinnest = INT_MAX;
    int run = 0;
    // Called for every dot of a row or column in order, then once with false after its end.
    auto step = [&](bool ink) {
        if (ink) {
            ++run;
            return;
        }
        if (run > 0)
            thinnest = std::min(thinnest, run);
        run = 0;
    };
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            step(inked(x, y));
        step(false);
    }
    for (int x = box.left(); x <= box.right(); ++x) {
        for (int y = box.top(); y <= box.bottom(); ++y)
            step(inked(x, y));
        step(false);
    }
    return thinnest == INT_MAX ? 0 : thinnest;
}
