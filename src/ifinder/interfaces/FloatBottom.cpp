// The float bottom finder: band rises and the float length check.
#include "ifinder/interfaces/FloatBottom.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ZubMath.h"

#include <QDebug>

namespace {

// Band height for the search; the constructor leaves chunkRows at 1, so findInterface sets this
// value again on every call.
constexpr int CHUNK_ROWS = 10;

bool acceptedLength(double length)
{
    return length >= FloatBottom::MIN_FLOAT_MM && length <= FloatBottom::MAX_FLOAT_MM;
}

}  // namespace

// The default window is the 500 columns from 750 to 250 before the image's column count;
// FloatTop::findInterface resets it through setWindow once it has a float top.
FloatBottom::FloatBottom(Img::Image& image, BoxOInterfaces& interfaces) : Interface(image, interfaces, false)
{
    const short columns = image.get_NumCol();
    windowStart = short(columns - 750);
    windowEnd = short(columns - 250);
    chunkRows = 1;
    slope = 12.0;
    minIntensity = 20;
    maxIntensity = 8192;
    direction = false;
}

double FloatBottom::calcFloatLength(const double& bottom, const double& top, const double& mmPerPixel)
{
    return (bottom - top) * mmPerPixel;
}

int FloatBottom::steepestRise(const std::vector<double>& scan)
{
    // Because best is an int, each new step is compared with the truncated best: steps of 3.7 and
    // then 3.9 leave best at 3 after the first, so 3.9 replaces it.
    int best = 0;
    int position = -1;
    // Scans shorter than three values never enter the loop and give -1.
    for (size_t i = 1; i + 1 < scan.size(); ++i) {
        const double d = scan[i] - scan[i - 1];
        if (d > 0.0 && d > best) {
            best = int(d);
            position = int(i) - 1;
        }
    }
    return position;
}

bool FloatBottom::findInterface(FullAnalysis* super)
{
    qDebug() << "FloatBottom::findInterface";
    chunkPositions.clear();
    chunkRows = CHUNK_ROWS;
    // Bands start at the buffy centre row minus centerRowOffset, and each band must end at or
    // before centre plus offset: centre 100 and offset 25 give bands at rows 75, 85, 95, 105 and
    // 115.
    const double r = interfaces.buffyCenterRow.get();
    const double limit = r + centerRowOffset;
    const int last = int(limit);
    const short first = short(int(r - centerRowOffset));
    std::vector<double> bandPositions;
    if (!(last < first || limit < first + chunkRows)) {
        for (int f = first; f <= last && f + chunkRows <= limit; f += chunkRows) {
            std::vector<double> scan = getRowScan(windowStart, windowEnd, image, short(f), short(chunkRows));
            filter.apply(scan);
            const int rise = steepestRise(scan);
            // Every band is recorded as an absolute column, and a band without a rise stores
            // windowStart - 1; only bands that rise add their relative index to bandPositions.
            chunkPositions.push_back(windowStart + rise);
            if (rise >= 0)
                bandPositions.push_back(rise);
        }
    }
    // The per-band list is published before the checks, so it is stored even when the search then
    // fails.
    interfaces.floatBottom.setList(formatChunkOutput());
    for (const double p : chunkPositions)
        if (p < 0.0)
            return false;
    removeOutliers(bandPositions, 1.0);
    if (bandPositions.empty()) {
        super->resultSet.setError(OxelResultSet::NO_FLOAT_BOTTOM);
        return found;
    }
    // The band positions are relative to the window, so the window start turns their mean into an
    // absolute column.
    position = windowStart + ZubMath::Statistics::Average(bandPositions);
    validateFloatLength(super);
    interfaces.floatBottom.set(position);
    found = true;
    return true;
}

void FloatBottom::validateFloatLength(FullAnalysis* super)
{
    // The check reads floatTop's stored value, so FloatTop must have stored its position before
    // this runs.
    const double mmPerPixel = super->cbc.getMmPerPixel();
    const double top = interfaces.floatTop.get();
    if (acceptedLength(calcFloatLength(position, top, mmPerPixel)))
        return;
    // The fallback tests every recorded band column, absolute as stored; when none gives an
    // accepted length, the first position stands.
    std::vector<double> passing;
    for (const double p : chunkPositions)
        if (acceptedLength(calcFloatLength(p, top, mmPerPixel)))
            passing.push_back(p);
    if (!passing.empty())
        position = ZubMath::Statistics::Average(passing);
}
