// The error check's granulocyte checks: streaming granulocytes and dead cells at the lymph-mono band.
#include "ifinder/ErrorCheck.h"

#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Interface.h"
#include "ifinder/interfaces/GransLm.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// Streaming: the ratio is taken this far into the granulocytes, and the search stops this far
// before the float bottom.
constexpr double STREAMING_OFFSET = 4.0;
constexpr double STREAMING_FLOAT_MARGIN = 50.0;
// A ratio over (7, 14) above this at the boundary is a clean edge; a best one below the other
// means streaming granulocytes.
constexpr double CLEAN_EDGE_RATIO = 1.106;
constexpr double STREAMING_RATIO = 0.82;
// Dead cells: the end of the profile is brighter than its darkest value by more than 1 / 0.75.
constexpr double DEAD_CELLS_SHARE = 0.75;

}  // namespace

bool ErrorCheck::areGransStreaming()
{
    BoxOInterfaces& record = super->interfaces;
    if (!record.rbcGrans.valid())
        return false;
    const int first = int(record.rbcGrans.get() - STREAMING_OFFSET);
    const double atBoundary = ratioAt(first, 7, 14);
    qDebug() << "+--- Streaming Value 1 = " << atBoundary;
    if (atBoundary > CLEAN_EDGE_RATIO) {
        qDebug() << "Streaming Grans --- Initial ratio is acceptable [" << atBoundary << "]";
        return false;
    }
    double best = atBoundary;
    int bestColumn = -1;
    for (int i = first; i < record.floatBottom.get() - STREAMING_FLOAT_MARGIN; ++i) {
        const double ratio = ratioAt(i, 7, 14);
        if (ratio > best) {
            best = ratio;
            bestColumn = i;
        }
    }
    qDebug() << "+--- Streaming Value 2 = " << best;
    if (best < STREAMING_RATIO)
        return true;
    if (bestColumn != -1) {
        qDebug() << "---*** ERROR CHECKER: UPDATING THE GRANS!!!\n";
        qDebug() << "Was : " << record.rbcGrans.get();
        qDebug() << "Is  : " << bestColumn;
        record.rbcGrans.set(bestColumn);
    }
    return false;
}

bool ErrorCheck::areDeadCellsOnGransLm()
{
    const int a = super->bottomOfLms->windowStart;
    const int b = super->bottomOfLms->windowEnd;
    if (a >= b)
        throw std::out_of_range("ErrorCheck::areDeadCellsOnGransLm: empty column window");
    // The running minimum is held as a whole number: a later value with the same whole part as
    // the minimum does not replace it.
    double minimum = std::trunc(1000.0 * ratioAt(a, 3, 7));
    int minIndex = 0;
    for (int i = a + 1; i < b; ++i) {
        const double value = 1000.0 * ratioAt(i, 3, 7);
        if (value < minimum) {
            minimum = std::trunc(value);
            minIndex = i - a;
        }
    }
    qDebug() << "minLoc  : " << a + minIndex;
    qDebug() << "gransLoc: " << super->interfaces.bottomOfLms.get();
    super->interfaces.bottomOfLms.set(a + minIndex);
    return false;
}

bool ErrorCheck::deadCellsOnGransLm()
{
    qDebug() << "Checking for Dead Cells ------------";
    if (super->lmsLoc == -1 || super->gransLoc == -1)
        return false;
    const std::vector<double> profile = Interface::getRPG(
        super->lmsLoc, super->gransLoc, super->image, short(int(super->interfaces.buffyCenterRow.get())), -1);
    if (profile.empty())
        throw std::out_of_range("ErrorCheck::deadCellsOnGransLm: empty profile");
    if (profile.back() * DEAD_CELLS_SHARE > *std::min_element(profile.begin(), profile.end())) {
        qDebug() << "****** Dead Cells on RBC/Grans interface";
        return true;
    }
    return false;
}
