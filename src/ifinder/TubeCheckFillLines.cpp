// The tube check's placement of the fill-line finders' windows on a spun tube.
#include "ifinder/TubeCheck.h"

#include "Log.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Interface.h"
#include "ifinder/interfaces/FillLineEdges.h"

#include <QDebug>

namespace {

constexpr int RISE_HALF_WIDTH = 20;
// The falling edge's window: the 40 columns ending 20 columns below the rise.
constexpr int FALL_OFFSET = 60;
// The second line's rise is searched from 50 columns below the first.
constexpr int SECOND_SEARCH_GAP = 50;
// A first rise this close to column 0 leaves no room for the second line.
constexpr int LOWEST_FIRST_RISE = 150;

// The first column c from `from` down to 1 where the profile rises through the level, or -1.
int findRise(const std::vector<double>& profile, int from, double level)
{
    for (int c = from; c >= 1; --c) {
        // Both values are read before comparing, so a column past the profile always throws.
        const double before = profile.at(size_t(c - 1));
        const double here = profile.at(size_t(c));
        if (before < level && here > level)
            return c;
    }
    return -1;
}

}  // namespace

int TubeCheck::setSpunFillLocales(int start, double level)
{
    LOG_TRACE_BEGIN();
    const std::vector<double>& profile = super->rpgProfile;
    if (start > 0) {
        const int first = findRise(profile, start, level);
        if (first != -1) {
            qDebug().nospace() << "Rising2 window: (" << first - RISE_HALF_WIDTH << "," << first + RISE_HALF_WIDTH << ")";
            super->bottomRisingFillLine->setWindow(short(first - RISE_HALF_WIDTH), short(first + RISE_HALF_WIDTH));
            super->bottomFallingFillLine->setWindow(short(first - FALL_OFFSET), short(first - RISE_HALF_WIDTH));
            if (first <= LOWEST_FIRST_RISE)
                return 0;
            const int second = findRise(profile, first - SECOND_SEARCH_GAP, level);
            if (second != -1) {
                qDebug().nospace() << "Rising1 window: (" << second - RISE_HALF_WIDTH << "," << second + RISE_HALF_WIDTH
                                   << ")";
                super->topRisingFillLine->setWindow(short(second - RISE_HALF_WIDTH), short(second + RISE_HALF_WIDTH));
                super->topFallingFillLine->setWindow(short(second - FALL_OFFSET), short(second - RISE_HALF_WIDTH));
            }
        }
    }
    LOG_TRACE_END();
    return 1;
}
