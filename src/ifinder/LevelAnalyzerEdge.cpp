// A guessed edge of a label profile refined to a fraction of a column.
#include "ifinder/LevelAnalyzer.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Columns searched on each side of the guess.
constexpr int SEARCH_HALF_WIDTH = 7;
// Guesses this near either end search from the first column, or up to the last step.
constexpr double NEAR_END = 9.0;
constexpr double LOG_SHIFT_SCALE = 0.25;
constexpr double LOG_SHIFT_GAIN = 1000.0;

// scan[i + 1] - scan[i]; a step reaching outside the profile is a range error.
double stepAt(const std::vector<double>& scan, int i)
{
    if (i < 0)
        throw std::out_of_range("LevelAnalyzer::guessToAccurate: step before the profile");
    return scan.at(size_t(i) + 1) - scan.at(size_t(i));
}

}  // namespace

double LevelAnalyzer::guessToAccurate(double guess, std::vector<double>& scan, bool rising, bool verbose)
{
    if (guess == -1.0 || std::isnan(guess))
        return guess;
    const int lastStep = int(scan.size()) - 2;
    // Bounds are clamped to just outside the profile: a guess far off it finds no step there and
    // never converts to a column beyond int.
    auto column = [lastStep](double x) { return int(std::clamp(x, -1.0, lastStep + 1.0)); };
    const int from = guess <= NEAR_END ? 0 : column(guess - SEARCH_HALF_WIDTH);
    const int to = guess + NEAR_END >= lastStep ? lastStep : column(guess + SEARCH_HALF_WIDTH);

    // The steepest step is held as a whole number from 0: a later step with the same whole part
    // wins, and a window that never rises (falls) keeps the guess.
    double steepest = 0.0;
    int index = -1;
    for (int i = from; i <= to; ++i) {
        const double step = stepAt(scan, i);
        if (rising ? step > steepest : step < steepest) {
            steepest = std::trunc(step);
            index = i;
        }
    }
    if (index == -1)
        return guess;

    const double before = (stepAt(scan, index - 2) + stepAt(scan, index - 1)) / 2.0;
    const double after = (stepAt(scan, index + 1) + stepAt(scan, index + 2)) / 2.0;
    const double slopes = before + after;
    // Slopes that cancel give no direction: the step's own column.
    if (slopes == 0.0)
        return index;
    if (!verbose)
        return index + 2.0 * after / slopes - 1.0;

    qDebug() << " Prev Slopes: " << before;
    qDebug() << " Next Slopes: " << after;
    qDebug() << "Step: " << index;
    const double share = slopes < 0.0 ? after / slopes : before / slopes;
    const double s = 2.0 * share - 1.0;
    if (s > 0.0) {
        qDebug() << " ... adding " << s;
        return index + LOG_SHIFT_SCALE * std::log(LOG_SHIFT_GAIN * s);
    }
    if (s < 0.0) {
        qDebug() << " ... subtracting " << s;
        return index - LOG_SHIFT_SCALE * std::log(LOG_SHIFT_GAIN * -s);
    }
    return index;
}
