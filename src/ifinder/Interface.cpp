// The finder base: construction, window handling and the members that read a finder's own positions.
#include "ifinder/Interface.h"

#include <QDebug>

#include <cmath>
#include <stdexcept>

Interface::Interface(Img::Image& image, BoxOInterfaces& interfaces, bool slidingChunks)
    : slidingChunks(slidingChunks), image(image), interfaces(interfaces), markers(interface_Node::instance())
{
    filter.init(6.0);
}

Interface::~Interface() = default;

bool Interface::findInterface(FullAnalysis*)
{
    return false;
}

// A bound of 0 or less keeps the current one, so with window (100, 300), setWindow(0, 50) sets
// only the end to 50 and the swap below turns the window into (50, 100).
void Interface::setWindow(short start, short end)
{
    qDebug() << "Interface::setWindow start/end = " << start << ", " << end;
    // A bound of 0 or less means "keep the one already set".
    if (start > 0)
        windowStart = start;
    if (end > 0)
        windowEnd = end;
    if (windowEnd < windowStart) {
        std::swap(windowStart, windowEnd);
        qDebug() << "Window crossover averted...\n";
    }
}

// Only ever narrows, and only when [start, end] is ordered and overlaps the current window: (100,
// 300) with (150, 400) becomes (150, 300), while (350, 400) is ignored. On an unset window (-1,
// -1), every range starting at 0 or later is ignored.
void Interface::setWindowTightest(short start, short end)
{
    qDebug() << "Interface::setWindowTightest Before: start, end = " << windowStart << ", " << windowEnd;
    if (start <= end && start <= windowEnd && windowStart <= end) {
        if (start > windowStart)
            windowStart = start;
        if (end < windowEnd)
            windowEnd = end;
        qDebug() << "Interface::setWindowTightest After: start, end = " << windowStart << ", " << windowEnd;
    }
}

QString Interface::formatChunkOutput() const
{
    QString text = QString::number(chunkRows);
    for (const double p : chunkPositions)
        text += QLatin1Char(',') + QString::number(p, 'g', 6);
    return text;
}

// True when the positions span at most maxRange, or else when no two neighbours differ by more
// than maxStep.
bool Interface::isFirstDerivativeContinuous(int maxRange, int maxStep)
{
    double min = 0.0;
    double max = 0.0;
    getRange(chunkPositions, min, max);
    if (max - min <= maxRange)
        return true;
    for (size_t i = 1; i < chunkPositions.size(); ++i) {
        if (std::fabs(chunkPositions[i] - chunkPositions[i - 1]) > maxStep)
            return false;
    }
    return true;
}

// length is in and out: on entry the number of leading samples to use, on exit the scan index at
// the centre of the largest positive second difference, or -1 when none is positive or length is
// too small. scan.at throws std::out_of_range when ceil(length) exceeds the scan's size. Example:
// {0, 0, 0, 5, 5} with length 5 gives differences {0, 0, 5, 0}, so length becomes 2 and value 5.
void Interface::findMaxSecondDerivative(std::vector<double>& scan, double& length, double& value)
{
    value = 0.0;
    if (scan.size() < 2)
        return;
    if (!(length > 1.0)) {
        length = -1.0;
        return;
    }

    // First differences for k = 1 up to the last whole number below `length`.
    std::vector<double> d1;
    for (size_t k = 1;; ++k) {
        d1.push_back(scan.at(k) - scan.at(k - 1));
        if (!(double(k + 1) < length))
            break;
    }
    if (d1.size() < 2) {
        length = -1.0;
        return;
    }

    double best = 0.0;
    int index = -1;
    for (size_t j = 0; j + 1 < d1.size(); ++j) {
        const double d2 = d1[j + 1] - d1[j];
        if (d2 > best) {
            best = d2;
            index = int(j) + 1;
        }
    }
    length = index;
    if (index != -1)
        value = best;
}
