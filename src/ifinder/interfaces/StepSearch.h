// The step searches the buffy-coat finders share: search ranges, steepest steps, landmark maxima.
#pragma once

#include "ifinder/BoxOInterfaces.h"

#include <vector>

namespace StepSearch {

// The search range [first, last] of a chunk scan bounded by a falling step: last moves to the last
// value at or above the low threshold (min + range × lowPct), first to just before the first value
// at or below the high threshold (min + range × highPct) when the scan opens above it. A synthetic
// control keeps 0 to n − 2. False (no range) for a scan of fewer than 2 values.
bool fallingRange(std::vector<double>& scan, double lowPct, double highPct, bool synthetic, int& first,
                  int& last);

// The k in [first, last) whose scan[k+1] − scan[k] falls most steeply (the lower k of equal drops);
// −1 when nothing falls or the range is empty.
int steepestFall(const std::vector<double>& scan, int first, int last);
// The same for the steepest rise.
int steepestRise(const std::vector<double>& scan, int first, int last);

// The index of the largest value of scan[from..to) above −1.0, the first of equals; `none` when no
// value qualifies or the range is empty.
int largestFrom(const std::vector<double>& scan, int from, int to, int none);

// Scales the scan so its largest value is 10000, then smooths it with the moving average.
void scaleToPeakAndSmooth(std::vector<double>& scan);

// The band window between the steps found at inP and inG of a chunk scan that starts at column
// savedStart (integer parts, as 16-bit columns); an end before the platelet landmark moves to the
// granulocyte landmark. Steps that give a column outside 0..2300 fall back to the landmarks
// fallbackStart..gransLoc; false, with no window, when one of those was never found (−1).
bool windowFromSteps(int savedStart, int inP, int inG, short platsLoc, short fallbackStart, short gransLoc,
                     short& windowStart, short& windowEnd);

// The half-height of the buffy-coat bands: the integer part of ((Tube Bottom − Tube Top) − 10) × 0.5.
int bandHalfHeight(const BoxOInterfaces& interfaces);

}  // namespace StepSearch
