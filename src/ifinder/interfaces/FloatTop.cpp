// The float top finder: band edges, the green/red alternative and the blue-fall choice between them.
#include "ifinder/interfaces/FloatTop.h"

#include "ifinder/FullAnalysis.h"
#include "ifinder/ZubMath.h"
#include "ifinder/interfaces/FloatBottom.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Height of each row band in findFloatTop.
constexpr int CHUNK_ROWS = 10;
// The crossing level lies this fraction of the way from a band's minimum to its maximum: a minimum
// of 100 and a maximum of 600 give 200.
constexpr double BAND_LEVEL = 0.2;
// Rows of the green/red and blue profiles: 21 from the centre row - 10.
constexpr int NARROW_OFFSET = 10;
constexpr int NARROW_ROWS = 21;
// Rows of the red and texture profiles: 71 from the centre row - 35.
constexpr int WIDE_ROWS = 71;
// Width of the reference strips just before and just after the window, used to set the green/red
// threshold.
constexpr int SIDE_COLUMNS = 10;
// The edge search stops this many columns before the end of the green/red profile.
constexpr int CONE_MARGIN = 11;
// The texture test covers the 22 columns from 10 to 31 past the cone.
constexpr int FIRST_TEXTURE = 10;
constexpr int LAST_TEXTURE = 31;
// Distance past the cone, in millimetres, used when no texture column qualifies.
constexpr double FALLBACK_MM = 0.5;
// Float length margin of the float bottom finder's window, in columns.
constexpr double BOTTOM_WINDOW_MARGIN = 20.0;
// Candidates at most this many columns apart are counted as the same edge, and the larger column
// is then taken.
constexpr double CLOSE_CANDIDATES = 5.0;
// Extra blue fall the band candidate needs over the alternative before it can win when the two are
// far apart.
constexpr double BLUE_FALL_MARGIN = 150.0;

double mean(const std::vector<double>& v)
{
    return ZubMath::Statistics::Average(v);
}

// A scan the search cannot do without; an empty one means its rows or columns left the image.
std::vector<double> required(std::vector<double> scan)
{
    if (scan.empty())
        throw std::out_of_range("FloatTop: profile outside the image");
    return scan;
}

}  // namespace

// The window covers the 1000 columns from 1650 to 650 before the image's column count.
FloatTop::FloatTop(Img::Image& image, BoxOInterfaces& interfaces) : Interface(image, interfaces, false)
{
    const short columns = image.get_NumCol();
    windowStart = short(columns - 1650);
    windowEnd = short(columns - 650);
    chunkRows = 1;
    slope = -100.0;
    minIntensity = 0;
    maxIntensity = 6500;
    direction = true;
}

bool FloatTop::findInterface(FullAnalysis* super)
{
    qDebug() << "FloatTop::findInterface";
    chunkRows = CHUNK_ROWS;
    std::vector<double> positions;
    const double orig = findFloatTop(positions);
    // The alternative alone is never used, so it is not searched without a band position.
    if (positions.empty())
        return found;
    const double alt = findAlternativeTop(super);
    chooseFloatTop(orig, alt);
    const double t = position;
    // The float bottom's window spans one float length past the top, with a 20-column margin on
    // each side: t = 900 gives columns 1680 to 1830. FloatTop must therefore run before
    // FloatBottom's search.
    super->floatBottom->setWindow(short(int(t + MIN_FLOAT_LENGTH - BOTTOM_WINDOW_MARGIN)),
                                  short(int(t + MAX_FLOAT_LENGTH + BOTTOM_WINDOW_MARGIN)));
    qDebug() << "Float Bottom Search Range: " << t + MIN_FLOAT_LENGTH - BOTTOM_WINDOW_MARGIN << ", "
             << t + MAX_FLOAT_LENGTH + BOTTOM_WINDOW_MARGIN;
    interfaces.floatTop.set(t);
    found = true;
    return true;
}

double FloatTop::findFloatTop(std::vector<double>& positions)
{
    chunkPositions.clear();
    const double r = interfaces.centerRow.get();
    const double limit = r + centerRowOffset;
    const int last = int(limit);
    const short first = short(int(r - centerRowOffset));
    // Carried from band to band: a band without a crossing repeats the previous band's position.
    double p = 0.0;
    if (!(last < first || limit < first + chunkRows)) {
        for (int f = first; f <= last && f + chunkRows <= limit; f += chunkRows) {
            // A band outside the image gives an empty scan: a band without a crossing.
            const std::vector<double> scan = getFloatTopScan(windowStart, windowEnd, image, short(f), short(chunkRows));
            if (!scan.empty()) {
                const auto [low, high] = std::minmax_element(scan.begin(), scan.end());
                const double level = *low + BAND_LEVEL * (*high - *low);
                for (size_t i = 1; i < scan.size(); ++i) {
                    // Takes the first fall from above the level to strictly below it, keeping the
                    // index before the fall: with the scan 500, 300, 150 and a level of 200, the
                    // fall is at i = 2, so p = 1.
                    if (scan[i - 1] > level && scan[i] < level) {
                        p = double(i - 1);
                        break;
                    }
                }
            }
            // chunkPositions holds absolute columns, while positions holds columns relative to the
            // window start.
            chunkPositions.push_back(windowStart + p);
            positions.push_back(p);
        }
    }
    interfaces.floatTop.setList(formatChunkOutput());
    removeOutliers(positions, 1.5);
    return ZubMath::Statistics::Average(positions);
}

double FloatTop::findAlternativeTop(FullAnalysis* super)
{
    const double r = interfaces.centerRow.get();
    const short narrowRow = short(int(r - NARROW_OFFSET));
    const std::vector<double> main = getGOR(windowStart, windowEnd, image, narrowRow, NARROW_ROWS);
    const std::vector<double> before =
        required(getGOR(short(windowStart - SIDE_COLUMNS), windowStart, image, narrowRow, NARROW_ROWS));
    const std::vector<double> after = getGOR(windowEnd, short(windowEnd + SIDE_COLUMNS), image, narrowRow, NARROW_ROWS);

    const double sigmaBefore = ZubMath::Statistics::standardDeviation(before);
    // The threshold is normally midway between the two side strips' means. When the before strip
    // exceeds the after strip by less than 3 sigma, it drops to 5 sigma below the before mean:
    // means 1.2 and 1.0 with sigma 0.1 give a threshold of 0.7.
    double thr = (mean(before) + mean(after)) / 2.0;
    if (mean(before) - mean(after) < 3.0 * sigmaBefore)
        thr = mean(before) - 5.0 * sigmaBefore;

    int h = 0;
    const int n = int(main.size());
    // Looks for two values above the threshold followed by two below it. h is the first column
    // below; when no such pattern is found, h stays 0 and the cone sits at the window start.
    for (int i = 12; i <= n - CONE_MARGIN; ++i) {
        if (main[size_t(i - 3)] > thr && main[size_t(i - 2)] > thr && main[size_t(i - 1)] < thr && main[size_t(i)] < thr) {
            h = i - 1;
            break;
        }
    }
    const double cone = windowStart + h;

    const short wideRow = short(int(r - centerRowOffset));
    auto redMean = [&](double from, double to) {
        return mean(required(getOneColorScan(Img::RED, short(int(from)), short(int(to)), image, wideRow, WIDE_ROWS)));
    };
    // The red means cover 21 to 1 columns before the cone and 30 to 50 columns after it. low is
    // weighted 80% toward the far side, high 45%, so the band between them marks a red level in
    // transition.
    const double near = redMean(cone - 21, cone - 1);
    const double far = redMean(cone + 30, cone + 50);
    const double low = 0.2 * near + 0.8 * far;
    const double high = 0.55 * near + 0.45 * far;

    std::vector<double> sigmas;
    std::vector<double> reds;
    double critical = 0.0;
    // For each texture column, takes the green standard deviation and the red mean over a 3-column
    // by 71-row patch; critical is the mean of those deviations.
    for (int j = FIRST_TEXTURE; j <= LAST_TEXTURE; ++j) {
        const short centre = short(int(cone + j));
        const std::vector<double> green =
            required(getOneColorScan(Img::GREEN, short(centre - 1), short(centre + 1), image, wideRow, WIDE_ROWS));
        sigmas.push_back(ZubMath::Statistics::standardDeviation(green));
        reds.push_back(redMean(centre - 1, centre + 1));
        critical += sigmas.back();
    }
    critical /= double(sigmas.size());
    qDebug() << "FT STDEV Critical Value: " << critical;

    double alt = -1.0;
    // Walks back from the farthest column and stops at the first one that is textured enough and
    // has a red mean strictly between low and high. When that column's deviation is exactly 0, the
    // loop still stops and alt stays -1.
    for (int j = LAST_TEXTURE; j >= FIRST_TEXTURE; --j) {
        const size_t k = size_t(j - FIRST_TEXTURE);
        if (sigmas[k] >= critical && low < reds[k] && reds[k] < high) {
            if (sigmas[k] != 0.0)
                alt = cone + j;
            break;
        }
    }
    if (alt < 0.0) {
        // With 0.025 mm per pixel, the fallback is 0.5 / 0.025 = 20 columns past cone + 1.
        alt = cone + 1 + FALLBACK_MM / super->cbc.getMmPerPixel();
        qDebug() << "Perhaps Junk" << alt;
    }
    qDebug() << "start/floatTopCone/floatTopAlt" << windowStart << "/" << cone + 1 << "/" << alt;
    return alt;
}

void FloatTop::chooseFloatTop(double orig, double alt)
{
    // Converts the relative band mean to an absolute column one to the right: a window start of
    // 1000 and a mean of 37.4 give 1038.4.
    const double o = windowStart + orig + 1.0;
    position = alt;
    const short row = short(int(interfaces.centerRow.get() - NARROW_OFFSET));
    auto blue = [&](double from, double to) {
        return mean(getOneColorScan(Img::BLUE, short(int(from)), short(int(to)), image, row, NARROW_ROWS));
    };
    // Each candidate's blue fall is the mean 9 to 15 columns before it minus the mean 1 to 6
    // columns after it.
    const double b1 = blue(o - 15, o - 9);
    const double b2 = blue(o + 1, o + 6);
    const double a1 = blue(alt - 15, alt - 9);
    const double a2 = blue(alt + 1, alt + 6);
    qDebug() << "Diff Signals Orig/Alternative: " << b1 - b2 << " / " << a1 - a2;
    qDebug() << "blue orig" << b1 << ", " << b2;
    qDebug() << "blue alter" << a1 << ", " << a2;
    qDebug() << "FloatTop Alt/Orig Before Final Pick: " << alt << ", " << o;
    // When the candidates are far apart, the band edge wins only if its fall beats the
    // alternative's by more than 150: falls of 400 and 200 give 400 > 350, so o is taken.
    if (std::fabs(alt - o) > CLOSE_CANDIDATES) {
        if (b1 - b2 > (a1 + BLUE_FALL_MARGIN) - a2)
            position = o;
    } else if (o > alt) {
        position = o;
    }
}
