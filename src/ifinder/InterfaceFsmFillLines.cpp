// The interface search's fill-line check: each edge's distance from the closure and their spacing.
#include "ifinder/InterfaceFsm.h"

#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"

#include <QDebug>

#include <array>
#include <bitset>

namespace {

// One fill-line edge: its distance range from the closure in millimetres and its flag bit.
struct FillLineRule {
    TubeInterface BoxOInterfaces::*edge;
    const char* label;
    double low;
    double high;
    unsigned flag;
};

const std::array<FillLineRule, 4> fillLineRules{{
    {&BoxOInterfaces::fillLine3, "Bottom Fill Line ## Upper Edge ## Distance from closure: ", 35.9852, 39.1414, 4},
    {&BoxOInterfaces::fillLine4, "Bottom Fill Line ## Lower Edge ## Distance from closure: ", 35.02, 38.5826, 8},
    {&BoxOInterfaces::fillLine1, "Upper Fill Line ## Upper Edge ## Distance from closure: ", 40.6842, 42.926, 1},
    {&BoxOInterfaces::fillLine2, "Upper Fill Line ## Lower Edge ## Distance from closure: ", 39.719, 42.3672, 2},
}};

// The upper edges of the two lines lie this far apart, in millimetres.
constexpr double SEPARATION_LOW = 3.2766;
constexpr double SEPARATION_HIGH = 5.207;
constexpr unsigned SEPARATION_FLAG = 16;
// Two flagged measures make the fill lines bad.
constexpr size_t MOST_FLAGS = 1;

bool within(double value, double low, double high)
{
    return value >= low && value <= high;
}

}  // namespace

bool InterfaceFsm::goodFillLines()
{
    const BoxOInterfaces& found = super->interfaces;
    const double mmPerPixel = super->cbc.getMmPerPixel();
    unsigned flags = 0;
    for (const FillLineRule& rule : fillLineRules) {
        const TubeInterface& edge = found.*rule.edge;
        const double distance = (found.closure.get() - edge.get()) * mmPerPixel;
        qDebug() << rule.label << distance;
        qDebug() << "   -- [" << rule.low << ", " << rule.high << "]";
        // An edge that was never found counts as out of its range.
        if (!edge.valid() || !within(distance, rule.low, rule.high))
            flags |= rule.flag;
    }
    size_t count = std::bitset<8>(flags).count();
    qDebug() << "Pre Width Flag Count" << count;
    if (count > MOST_FLAGS)
        return false;

    const double separation = (found.fillLine3.get() - found.fillLine1.get()) * mmPerPixel;
    qDebug() << "Fill Line Separation: " << separation;
    if (!found.fillLine1.valid() || !found.fillLine3.valid() || !within(separation, SEPARATION_LOW, SEPARATION_HIGH))
        flags |= SEPARATION_FLAG;
    count = std::bitset<8>(flags).count();
    qDebug() << count << " Fill Flags thrown";
    return count <= MOST_FLAGS;
}
