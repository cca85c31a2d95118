// The tube check's search and confirmation of the float top.
#include "ifinder/TubeCheck.h"

#include "Log.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Interface.h"

#include <QDebug>

namespace {

// If the whole profile varies by less than this, there is no contrast to find a float top in.
constexpr double LEAST_PROFILE_RANGE = 800.0;
// A dark run not completed by this column means the tube is the fluorescent reference tube.
constexpr int LAST_FLOAT_TOP_COLUMN = 1992;
constexpr int WINDOW_LOW_START = 800;
constexpr int WINDOW_SHIFT_FROM = 900;
constexpr int WINDOW_BEFORE = 100;
constexpr int WINDOW_AFTER = 20;
constexpr int CONFIRM_SPAN = 100;
constexpr double FLAT_RANGE = 2000.0;
constexpr double STEEP_DROP = -50.0;
constexpr double NO_DROP = 999.0;

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace

// Walks forward from column looking for runLength consecutive values below the level, and runStart
// records the first column of that run. After the loop, column is the run's last column, so column
// - runLength is the column just before the run. For example, a 60-column run starting at 1000
// completes at 1059, and the double check ends its span at 999. If the profile ends before a run
// completes, the double check still runs at the column reached.
bool TubeCheck::findFloatTop(Interface* finder, int& column, int runLength, double level)
{
    LOG_TRACE_BEGIN();
    std::vector<double>& profile = super->rpgProfile;
    const int size = int(profile.size());
    int runStart = column;
    double low = 0.0, high = 0.0;
    Interface::getRange(profile, low, high);
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Checking range of intensities: range = %1").arg(number(high - low)));
    if (high - low < LEAST_PROFILE_RANGE) {
        state = IS_THERE_A_TUBE;
        return false;
    }
    if (column < size) {
        int countdown = runLength;
        for (;;) {
            if (profile.at(size_t(column)) < level) {
                if (countdown == runLength)
                    runStart = column;
                --countdown;
            } else {
                countdown = runLength;
            }
            // This test comes before the completion test, so a run that would complete at column
            // 1993 still marks the tube as LUMOGEN.
            if (column > LAST_FLOAT_TOP_COLUMN) {
                qDebug() << "\nASSUMING TUBE IS A LUMOGEN TUBE!!!!\n";
                super->interfaces.tubeType = BoxOInterfaces::LUMOGEN;
                state = IS_IT_LUMOGEN;
                return false;
            }
            if (countdown <= 0)
                break;
            if (++column >= size)
                break;
        }
    }
    if (!doubleCheckFloatTop(column - runLength))
        return false;
    // A run starting at 1000 gives the window 900..1020. A run starting at 850 gives 800..870.
    const int windowStart = runStart >= WINDOW_SHIFT_FROM ? runStart - WINDOW_BEFORE : WINDOW_LOW_START;
    finder->setWindow(short(windowStart), short(runStart + WINDOW_AFTER));
    LOG_TRACE_END();
    return true;
}

// Reads the 100 columns up to column on the centre row. The candidate is rejected only when that
// stretch is flat (its range is under 2000) and its steepest single-column drop is shallower than
// -50. For example, a range of 1500 with a steepest step of -30 fails, the same range with -80
// passes, and any range of 2500 passes.
bool TubeCheck::doubleCheckFloatTop(int column)
{
    LOG_TRACE_BEGIN();
    const short row = short(int(super->interfaces.centerRow.get()));
    std::vector<double> local = Interface::getRPG(short(column - CONFIRM_SPAN), short(column), super->image, row, 0);
    double low = 0.0, high = 0.0;
    Interface::getRange(local, low, high);
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("~!~!~intensityRange = %1").arg(number(high - low)));
    const double drop = getMaxNegSlope(local);
    LOG_CON_FILE(LogLevel::TRACE,
                 QStringLiteral("~!~!~ ----------- guess/slope = %1/%2").arg(column).arg(number(drop)));
    // A flat stretch before the candidate must at least end in a steep drop.
    if (high - low < FLAT_RANGE) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("~!~!~ ----------- max = %1").arg(number(high)));
        if (drop > STEEP_DROP) {
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("FAILED SLOPE CHECK - This is not a float top"));
            state = IS_THERE_A_TUBE;
            return false;
        }
    }
    return true;
}

// Returns the most negative difference between neighbouring values. A vector with fewer than two
// values returns 999 unchanged.
double TubeCheck::getMaxNegSlope(std::vector<double>& profile)
{
    double steepest = NO_DROP;
    for (size_t i = 1; i < profile.size(); ++i)
        steepest = std::min(steepest, profile.at(i) - profile.at(i - 1));
    return steepest;
}
