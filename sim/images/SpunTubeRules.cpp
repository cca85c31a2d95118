// Checks a rendered spun tube against the analysis's own rules for a spun human tube.
#include "images/SpunTubeRules.h"

#include "ifinder/Image.h"
#include "ifinder/Interface.h"
#include "ifinder/ZubMath.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Frame columns per millimetre of the camera.
constexpr double PPM = 44.75;
// Columns by which the buffy steps may miss their edge: the half-width of the widest drawn ramp.
constexpr double STEP_TOLERANCE = 5;

QString rangeProblem(const char* what, double value, double low, double high)
{
    return QStringLiteral("%1 %2 outside %3..%4").arg(QLatin1String(what)).arg(value).arg(low).arg(high);
}

void inRange(QStringList& problems, const char* what, double value, double low, double high)
{
    // Both bounds are inclusive.
    if (value < low || value > high)
        problems << rangeProblem(what, value, low, high);
}

// Geometry of the tube along its axis, from the truth's boundaries.
void checkGeometry(const SceneTruth& truth, QStringList& problems)
{
    // A missing boundary reads as -1, which pushes the ranges using it out of bounds.
    auto at = [&](const char* name) { return truth.boundaries.value(QLatin1String(name), -1); };
    const double closure = at("closure");
    // Distances are converted to millimetres at PPM. Example with closure 2390, meniscus 200: fill
    // length 2190 / 44.75 ≈ 48.94 mm, inside 45.86..53.96.
    inRange(problems, "meniscus column", at("meniscus"), 0, 525.4555);
    inRange(problems, "closure column", closure, 2353.085, 2520.565);
    inRange(problems, "fill length mm", (closure - at("meniscus")) / PPM, 45.86459, 53.96475);
    inRange(problems, "float length mm", (at("floatBottom") - at("floatTop")) / PPM, 18.796, 19.304);
    inRange(problems, "closure to float top mm", (closure - at("floatTop")) / PPM, 21.61344, 35.08061);
    inRange(problems, "fill line 1 mm from closure", (closure - at("fillLine1")) / PPM, 40.6842, 42.926);
    inRange(problems, "fill line 2 mm from closure", (closure - at("fillLine2")) / PPM, 39.719, 42.3672);
    inRange(problems, "fill line 3 mm from closure", (closure - at("fillLine3")) / PPM, 35.9852, 39.1414);
    inRange(problems, "fill line 4 mm from closure", (closure - at("fillLine4")) / PPM, 35.02, 38.5826);
    inRange(problems, "fill line 3 after fill line 1 mm", (at("fillLine3") - at("fillLine1")) / PPM, 3.2766, 5.207);
    if (at("fillLine1") <= at("meniscus"))
        problems << QStringLiteral("fill lines not after the meniscus");
    // Widths are in columns, not millimetres.
    inRange(problems, "fill line 1 width", at("fillLine2") - at("fillLine1"), 1, 59);
    inRange(problems, "fill line 2 width", at("fillLine4") - at("fillLine3"), 1, 59);
    std::vector<double> columns;
    for (double column : truth.boundaries)
        columns.push_back(column);
    // After sorting, only neighbours need comparing; two boundaries on the same column also count
    // as closer than 4.
    std::sort(columns.begin(), columns.end());
    for (size_t i = 1; i < columns.size(); ++i)
        if (columns[i] - columns[i - 1] < 4)
            problems << QStringLiteral("boundaries %1 and %2 closer than 4 columns").arg(columns[i - 1]).arg(columns[i]);
}

// The cross profile of red + green over four columns from column 740, on which the centre line is
// found: enough range, its peak inside the tube, a height between 72 and 140 rows, the centre
// near the truth's.
void checkCentreLine(Img::Image& image, const SceneTruth& truth, QStringList& problems)
{
    // Each entry is the mean of red + green over columns 740..743 of that row.
    std::vector<double> cross(size_t(image.get_NumRows()), 0.0);
    for (short r = 0; r < image.get_NumRows(); ++r)
        for (short c = 740; c < 744; ++c)
            cross[size_t(r)] += (image.getImagePoint(Img::RED, r, c) + image.getImagePoint(Img::GREEN, r, c)) / 4;
    // std::minmax_element returns the last of several equal maxima, so the peak is the lowest row
    // holding the highest value.
    const auto [low, high] = std::minmax_element(cross.begin(), cross.end());
    const double range = *high - *low;
    if (range < 600)
        return void(problems << QStringLiteral("cross profile range %1 below 600").arg(range));
    // Example: low 200, high 2200 gives level 1000; the tube is the run of rows at or above it
    // around the peak.
    const double level = *low + 0.4 * range;
    const long peak = high - cross.begin();
    long top = peak;
    while (top > 0 && cross[size_t(top - 1)] >= level)
        --top;
    long bottom = peak;
    while (bottom + 1 < long(cross.size()) && cross[size_t(bottom + 1)] >= level)
        ++bottom;
    // A peak with no row at or above the level before it means the tube starts at the peak row.
    if (peak == top)
        problems << QStringLiteral("cross profile peaks on the tube's first row %1").arg(top);
    inRange(problems, "tube height rows", double(bottom - top), 72, 140);
    // A missing centerRow counts as row 0.
    inRange(problems, "tube centre row offset", (top + bottom) / 2.0 - truth.rows.value(QStringLiteral("centerRow")), -2,
            2);
}

// First column from `from` that starts `length` consecutive columns passing `test`; -1 when none
// starts before `until`.
template <typename Test>
long runStart(const std::vector<double>& profile, long from, long until, int length, Test test)
{
    int count = 0;
    // Counting continues up to until + length − 1 so a run starting just before `until` can
    // complete. Example: from 700, until 1934, length 60: a run at 1900..1959 returns 1900; one
    // starting at 1934 returns -1.
    for (long c = from; c < long(profile.size()) && c < until + length; ++c) {
        // A failing column restarts the count.
        count = test(profile[size_t(c)]) ? count + 1 : 0;
        if (count == length)
            return c - length + 1 < until ? c - length + 1 : -1;
    }
    return -1;
}

// Index of the strongest rise of a smoothed derivative from index 40 on (0 when none is above 0),
// and of its strongest fall before that (-1 when there is no rise), as the buffy-coat step and the
// granulocyte/lymph-mono finder take them.
std::pair<int, int> strongestSteps(std::vector<double> scan)
{
    // Scans of 6 values or fewer count as having no steps.
    if (scan.size() <= 6)
        return {0, -1};
    std::vector<double> d = Interface::derivative(scan);
    ZubMath::Statistics::movingAverageSmooth(d);
    int rise = 0;
    double best = 0.0;
    // Only a strictly positive derivative counts, and the first of equal maxima wins.
    for (size_t k = 40; k < d.size(); ++k)
        if (d[k] > best) {
            best = d[k];
            rise = int(k);
        }
    if (rise == 0)
        return {0, -1};
    // The fall is the first minimum among indices before the rise.
    const auto fall = std::min_element(d.begin(), d.begin() + rise);
    return {rise, int(fall - d.begin())};
}

// The buffy window [max(float top + 15, platelet run - 20), min(float bottom - 20, red-cell run + 20)]
// on the centre row and on every 10-row band the granulocyte/lymph-mono finder searches: the
// strongest rise of (R/G)²(R−G+B) from its 40th column on must be the lymph-mono/granulocyte edge
// and the strongest fall before it the platelets' lower edge (into the lymphocytes/monocytes, or
// into a porcine control band). A demosaic spike at a sharp edge inside the window can outgrow
// either.
void checkBuffySteps(Img::Image& image, const SceneTruth& truth, long platelets, long redCells, QStringList& problems)
{
    auto at = [&](const char* name) { return truth.boundaries.value(QLatin1String(name), -1); };
    // platelets and redCells are the run starts checkProfile found; the window is clipped to the
    // float.
    const short start = short(std::max(int(at("floatTop") + 15.0), int(platelets - 20)));
    const short end = short(std::min(int(at("floatBottom") - 20.0), int(redCells + 20)));
    const double grans = at("gransLymphMonos");
    // A porcine tube's platelets end at its control band instead of at the lymphocytes/monocytes.
    const double plateletsEnd =
        truth.boundaries.contains(QStringLiteral("plateletsControl")) ? at("plateletsControl") : at("lymphMonosPlatelets");
    const int centre = truth.rows.value(QStringLiteral("centerRow"));
    // Example: tubeTop 32, tubeBottom 168, centre 100 gives half 63, so 10-row bands start on rows
    // 37 to 153.
    const int half = int((truth.rows.value(QStringLiteral("tubeBottom")) - truth.rows.value(QStringLiteral("tubeTop")) - 10) / 2);
    auto check = [&](const std::vector<double>& scan, const QString& where) {
        const auto [rise, fall] = strongestSteps(scan);
        // Indices are relative to the window's start; the fall is checked only when the rise is in
        // place.
        if (std::abs(start + rise - grans) > STEP_TOLERANCE)
            problems << QStringLiteral("strongest (R/G)²(R−G+B) rise at %1 on %2, not at the granulocytes %3")
                            .arg(start + rise).arg(where).arg(grans);
        else if (std::abs(start + fall - plateletsEnd) > STEP_TOLERANCE)
            problems << QStringLiteral("strongest (R/G)²(R−G+B) fall at %1 on %2, not at the platelets' end %3")
                            .arg(start + fall).arg(where).arg(plateletsEnd);
    };
    // One problem is enough: neighbouring bands share their rows.
    const qsizetype before = problems.size();
    check(Interface::getExperimentalScan(start, end, image, short(centre)), QStringLiteral("the centre row"));
    // Stops at the first band that adds a problem, or once the centre-row scan has added one.
    for (int row = std::max(0, centre - half); row + 10 <= centre + half && row <= 200 && problems.size() == before; ++row)
        check(Interface::getExpRowScan(start, end, image, short(row), 10), QStringLiteral("rows from %1").arg(row));
}

// The walks along the centre-band profile and the fill lines' rises.
void checkProfile(Img::Image& image, const SceneTruth& truth, QStringList& problems)
{
    const short centre = short(truth.rows.value(QStringLiteral("centerRow")));
    const short last = short(image.get_NumCol() - 1);
    // Profile along the whole centre row; every run and level below is measured on it.
    const std::vector<double> rpg = Interface::getRPG(0, last, image, centre, 71);
    const auto [low, high] = std::minmax_element(rpg.begin(), rpg.end());
    // The reference maximum is taken over columns 700..829, and level lies 40 % of the way to it
    // from the profile's minimum.
    const double referenceMax = *std::max_element(rpg.begin() + 700, rpg.begin() + 830);
    const double level = *low + 0.4 * (referenceMax - *low);
    if (level > 0.85 * referenceMax)
        problems << QStringLiteral("profile level %1 above 0.85 of the reference maximum %2").arg(level).arg(referenceMax);
    if (*high - *low < 800)
        problems << QStringLiteral("profile range %1 below 800").arg(*high - *low);

    auto dark = [](double limit) { return [limit](double v) { return v < limit; }; };
    auto bright = [](double limit) { return [limit](double v) { return v > limit; }; };
    // A start before 1934 means the 60-column dark run ends by column 1992.
    const long floatRun = runStart(rpg, 700, 1993 - 59, 60, dark(level));
    if (floatRun < 0)
        return void(problems << QStringLiteral("no float-top run of 60 dark columns ending by column 1992"));
    if (std::abs(floatRun - truth.boundaries.value(QStringLiteral("floatTop"))) > 3)
        problems << QStringLiteral("float-top run starts at %1").arg(floatRun);
    // The 101 columns before the run must span at least 2000 or hold a one-column drop of 50 or
    // more; a problem only when both fail.
    const auto before = std::minmax_element(rpg.begin() + floatRun - 101, rpg.begin() + floatRun);
    double steepestDrop = 0;
    for (long c = floatRun - 100; c < floatRun; ++c)
        steepestDrop = std::min(steepestDrop, rpg[size_t(c)] - rpg[size_t(c - 1)]);
    if (*before.second - *before.first < 2000 && steepestDrop > -50)
        problems << QStringLiteral("float top not confirmed: flat and no drop of 50 before it");
    const long floatRunEnd = floatRun + 59;
    // The window opens 100 columns before the run, or at column 800 when the run starts before
    // 900.
    const long floatWindowStart = floatRun >= 900 ? floatRun - 100 : 800;
    if (floatWindowStart <= truth.boundaries.value(QStringLiteral("fillLine4")))
        problems << QStringLiteral("float-top window from %1 reaches the fill lines").arg(floatWindowStart);

    std::vector<double> buffyScan = Interface::getScan(short(floatRunEnd + 60), last, image, centre);
    const auto [scanLow, scanHigh] = std::minmax_element(buffyScan.begin(), buffyScan.end());
    if (*scanHigh - *scanLow < 3000)
        problems << QStringLiteral("buffy-range scan range %1 below 3000").arg(*scanHigh - *scanLow);

    const double bandLevel = 0.85 * level;
    // With 2592 columns, the walks must start before column 2291.
    const long lastWalk = image.get_NumCol() - 301;
    const long platelets = runStart(rpg, floatRunEnd, lastWalk, 20, bright(bandLevel));
    if (platelets < 0)
        return void(problems << QStringLiteral("no run of 20 bright columns after the float top"));
    if (std::abs(platelets - truth.boundaries.value(QStringLiteral("plateletsPlasma"))) > 3)
        problems << QStringLiteral("platelet run starts at %1").arg(platelets);
    // The buffy region begins on the platelet run's last column and ends on the red-cell run's
    // last column.
    const long buffyStart = platelets + 19;
    const long redCells = runStart(rpg, buffyStart, lastWalk, 100, dark(bandLevel));
    if (redCells < 0)
        return void(problems << QStringLiteral("no run of 100 dark columns after the platelets"));
    if (std::abs(redCells - truth.boundaries.value(QStringLiteral("rbcGrans"))) > 3)
        problems << QStringLiteral("red-cell run starts at %1").arg(redCells);
    const long buffyEnd = redCells + 99;
    inRange(problems, "buffy length", double(buffyEnd - buffyStart), 1, 845);
    bool redDominant = false;
    // Stops at the first column where red exceeds green.
    for (long c = buffyStart; c <= buffyEnd && !redDominant; ++c)
        redDominant = image.getImagePoint(Img::GREEN, centre, short(c)) < image.getImagePoint(Img::RED, centre, short(c));
    if (!redDominant)
        problems << QStringLiteral("no red-dominant column in the buffy region");
    const int lymphMonos = int(truth.boundaries.value(QStringLiteral("lymphMonosPlatelets")));
    const int grans = int(truth.boundaries.value(QStringLiteral("gransLymphMonos")));
    double lymphMonoMean = 0;
    // Columns 5 inside each boundary; the divisor is the sample count. Example:
    // lymphocytes/monocytes at 1323, granulocytes at 1358 gives columns 1328..1352, 75 samples.
    for (int col = lymphMonos + 5; col < grans - 5; ++col)
        for (short ch : {Img::RED, Img::GREEN, Img::BLUE})
            lymphMonoMean += image.getImagePoint(ch, centre, short(col)) / (3.0 * (grans - lymphMonos - 10));
    if (lymphMonoMean <= 900)
        problems << QStringLiteral("lymphocytes/monocytes mean %1 not above 900").arg(lymphMonoMean);
    // until is lastWalk + 1 so a run starting exactly at lastWalk is also caught.
    if (runStart(rpg, buffyEnd, lastWalk + 1, 20, bright(bandLevel)) >= 0)
        problems << QStringLiteral("a run of 20 bright columns after the buffy region");
    checkBuffySteps(image, truth, platelets, redCells, problems);

    // The fill lines' rises, found walking down from 100 columns before the float-top run's end.
    const double fillLevel = 1.5 * bandLevel;
    // Walking down, c stops on the first column below fillLevel (1.275 × level), so c + 1 is the
    // line's rising edge; the second loop crosses the dark line so the next pass finds fillLine2's
    // rise.
    long c = floatRunEnd - 100;
    for (const char* rise : {"fillLine4", "fillLine2"}) {
        while (c > 0 && rpg[size_t(c)] >= fillLevel)
            --c;
        // Reaching column 0 ends the fill-line check.
        if (c <= 0)
            return void(problems << QStringLiteral("%1 not found below the plasma level").arg(QLatin1String(rise)));
        if (std::abs(c + 1 - truth.boundaries.value(QLatin1String(rise))) > 3)
            problems << QStringLiteral("%1 rises at %2").arg(QLatin1String(rise)).arg(c + 1);
        while (c > 0 && rpg[size_t(c)] < fillLevel)
            --c;
    }
}

// The colour steps of the buffy finders, on the truth's band colours.
void checkBuffyColours(const SceneTruth& truth, QStringList& problems)
{
    // The first band with that name; a missing one reads {1, 1, 1}.
    auto band = [&](const char* name) {
        for (const TruthBand& b : truth.bands)
            if (b.name == QLatin1String(name))
                return b.colour;
        return Rgb{1, 1, 1};
    };
    const Rgb platelets = band("platelets");
    const Rgb lymphMonos = band("lymphMonos");
    const Rgb grans = band("granulocytes");
    const Rgb redCells = band("redCellsOnFloat");
    const Rgb packed = band("packedCells");
    // Each formula is linear in a uniform scale, so the comparisons hold however render scaled the
    // colours. Example: platelets {2000, 2000, 1500}, lymphMonos {900, 1200, 1300}, granulocytes
    // {2400, 1600, 1000} give e 1500, 562.5 and 4050.
    auto e = [](const Rgb& c) { return std::pow(c.r / c.g, 2) * (c.r - c.g + c.b); };
    auto b = [](const Rgb& c) { return std::pow(c.b / c.r, 2) * c.g; };
    auto s = [](const Rgb& c) { return std::pow(c.r / c.g, 2) * (c.r + c.g); };
    if (!(e(grans) > e(lymphMonos) && e(platelets) > e(lymphMonos)))
        problems << QStringLiteral("(R/G)²(R−G+B) does not fall into and rise out of the lymphocytes/monocytes");
    if (!(b(lymphMonos) > b(platelets) && b(lymphMonos) > b(grans)))
        problems << QStringLiteral("(B/R)²G does not peak in the lymphocytes/monocytes");
    if (!(s(grans) > s(platelets) && s(grans) > s(lymphMonos) && s(grans) > s(redCells)))
        problems << QStringLiteral("(R/G)²(R+G) does not peak in the granulocytes");
    if (!(s(packed) > s(redCells)))
        problems << QStringLiteral("(R/G)²(R+G) does not rise from the red cells to the packed cells");
    auto x = [](const Rgb& c) { return c.r * c.r / c.g; };
    // Only this threshold depends on the colours' scale. With the example colours R²/G is 2000,
    // 675 and 3600, giving (2000 + 3600 − 1350) / 2 = 2125.
    if ((x(platelets) + x(grans) - 2 * x(lymphMonos)) / 2 <= 250)
        problems << QStringLiteral("lymphocytes/monocytes signature R²/G not above 250");
}

}  // namespace

QStringList SpunTubeRules::check(Img::Image& image, const SceneTruth& truth)
{
    QStringList problems;
    // Each check adds to the same list; checkProfile may stop early, but the colour check still
    // runs.
    checkGeometry(truth, problems);
    checkCentreLine(image, truth, problems);
    checkProfile(image, truth, problems);
    checkBuffyColours(truth, problems);
    return problems;
}
