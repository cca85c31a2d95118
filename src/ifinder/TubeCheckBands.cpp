// The tube check's run walks along a profile: non-plasma, buffy and the final bright-run test.
#include "ifinder/TubeCheck.h"

#include "Log.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Interface.h"
#include "ifinder/interfaces/FloatBottom.h"

#include <QDebug>

namespace {

// The first three walks fail at this many columns before the profile's end; the final walk passes
// at one column less.
constexpr int FAILURE_MARGIN = 301;
constexpr int FINAL_MARGIN = 300;
constexpr int WINDOW_HALF_WIDTH = 20;
constexpr int DEFAULT_ROW = 100;
// The second chance's peak is looked for from the fill search start over these columns.
constexpr double PEAK_SPAN = 100 + 19.304 + 0.225;
constexpr double PEAK_WEIGHT = 0.6;

}  // namespace

// The shared walk: counts a run of `runLength` qualifying columns from `column` on. The run start
// moves to a column that begins a new run; a column that does not qualify restarts, is forgiven
// or stops the walk. Reaching the failure column stores IS_IT_LUMOGEN and fails; a completed run,
// a stop or the profile's end succeeds and centres the finder's window on the run start.
template <typename Qualifies, typename OnReset, typename OnNewRun>
bool TubeCheck::walkRun(const std::vector<double>& profile, Interface* finder, int& column, int runLength,
                        Qualifies qualifies, OnReset onReset, OnNewRun onNewRun)
{
    const int size = int(profile.size());
    int runStart = column;
    int countdown = runLength;
    while (column < size) {
        if (qualifies(profile.at(size_t(column)))) {
            if (countdown == runLength) {
                runStart = column;
                onNewRun(column);
            }
            --countdown;
        } else {
            const Reset reset = onReset(column);
            if (reset == Reset::STOP)
                break;
            if (reset == Reset::RESTART)
                countdown = runLength;
        }
        if (column == size - FAILURE_MARGIN) {
            state = IS_IT_LUMOGEN;
            return false;
        }
        if (countdown <= 0)
            break;
        ++column;
    }
    finder->setWindow(short(runStart - WINDOW_HALF_WIDTH), short(runStart + WINDOW_HALF_WIDTH));
    return true;
}

bool TubeCheck::profileLow(Interface* finder, int& column, int runLength, double level)
{
    LOG_TRACE_BEGIN();
    const bool found = walkRun(
        super->rpgProfile, finder, column, runLength, [level](double v) { return v > level; },
        [](int) { return Reset::RESTART; }, [](int c) { qDebug() << "Testing failure at " << c; });
    if (found)
        LOG_TRACE_END();
    return found;
}

bool TubeCheck::profileLow2(Interface* finder, int& column, int runLength)
{
    LOG_TRACE_BEGIN();
    Img::Image& image = super->image;
    const std::vector<double> scan =
        Interface::getScan(0, short(image.get_NumCol() - 1), image, short(centreRow(DEFAULT_ROW)));
    // The brightest column just after the float top sets the level with the start column.
    int peak = fillSearchStart;
    if (fillSearchStart < image.get_NumCol()) {
        const double end = fillSearchStart + PEAK_SPAN;
        double best = scan.at(size_t(fillSearchStart));
        for (int c = fillSearchStart; c < end; ++c) {
            if (scan.at(size_t(c)) > best) {
                best = scan.at(size_t(c));
                peak = c;
            }
        }
    }
    const double peakValue = scan.at(size_t(peak));
    const double level = peakValue + PEAK_WEIGHT * (scan.at(size_t(fillSearchStart)) - peakValue);
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Search average: %1").arg(QString::number(level, 'g', 6)));
    return walkRun(
        scan, finder, column, runLength, [level](double v) { return v > level; }, [](int) { return Reset::RESTART; },
        [](int c) { LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Testing failure at: %1").arg(c)); });
}

bool TubeCheck::profileHigh(Interface* finder, int& column, int runLength, double level)
{
    LOG_TRACE_BEGIN();
    const Interface& floatBottom = *super->floatBottom;
    const short forgiveFrom = floatBottom.windowStart;
    const short forgiveTo = floatBottom.windowEnd;
    // Bright columns inside the float bottom's window are forgiven; one at or past its end stops.
    const auto reset = [forgiveFrom, forgiveTo](int c) {
        if (c < forgiveFrom)
            return Reset::RESTART;
        return c < forgiveTo ? Reset::FORGIVE : Reset::STOP;
    };
    const bool found = walkRun(
        super->rpgProfile, finder, column, runLength, [level](double v) { return v < level; }, reset, [](int) {});
    if (found)
        LOG_TRACE_END();
    return found;
}

bool TubeCheck::finalProfile(int& column, int runLength, double level)
{
    LOG_TRACE_BEGIN();
    const std::vector<double>& profile = super->rpgProfile;
    const int stop = int(profile.size()) - FINAL_MARGIN;
    int countdown = runLength;
    for (; column < stop; ++column) {
        countdown = profile.at(size_t(column)) > level ? countdown - 1 : runLength;
        if (countdown <= 0) {
            state = IS_THERE_A_TUBE;
            return false;
        }
    }
    return true;
}
