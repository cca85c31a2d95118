// The closure finder of an unspun tube.
#include "ifinder/interfaces/UnspunClosure.h"

#include <QDebug>

namespace {

// The window: the last 276 columns of the image.
constexpr int WINDOW_COLUMNS = 276;
constexpr short BAND_FIRST_ROW = 30;
constexpr short BAND_ROWS = 130;
constexpr short LEAST_BRIGHTNESS = 250;
constexpr double LEAST_RANGE = 50.0;

}  // namespace

UnspunClosure::UnspunClosure(Img::Image& image, BoxOInterfaces& interfaces) : Interface(image, interfaces, false)
{
    windowStart = short(image.get_NumCol() - WINDOW_COLUMNS);
    windowEnd = short(image.get_NumCol() - 1);
    minIntensity = LEAST_BRIGHTNESS;
    maxIntensity = 8192;
    slope = 15.0;
    centerRowOffset = short(image.get_NumRows() / 2);
    chunkRows = 1;
    direction = false;
}

bool UnspunClosure::findInterface(FullAnalysis*)
{
    std::vector<double> scan = getClosureRowScan(windowStart, windowEnd, image, BAND_FIRST_ROW, BAND_ROWS);
    double min = 0.0, max = 0.0;
    int minIndex = -1, maxIndex = -1;
    getRange(scan, min, max, minIndex, maxIndex);
    // A maximum in the window's first column is no closure: the brightness did not rise to it.
    if (maxIndex == -1 || max < minIntensity || max - min < LEAST_RANGE)
        return false;
    qDebug() << "cScan.at(" << maxIndex << ") = " << max;
    interfaces.closure.set(windowStart + maxIndex);
    return true;
}
