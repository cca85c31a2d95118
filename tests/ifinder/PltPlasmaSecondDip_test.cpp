// The platelet/plasma finder's choice between two dips of its short ratio profile: a later dip is
// taken when its minimum lies at or below minA + 0.4 × (ref − minA), where minA is the deepest dip
// and ref the profile two thirds along the scan; otherwise the long profile's minimum is taken.
#include "RodAnalysis.h"

#include "ifinder/BoxOInterfaces.h"
#include "ifinder/Image.h"
#include "ifinder/interfaces/PltPlasma.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr short ROWS = 30;
constexpr short WINDOW_START = 40;
constexpr short WINDOW_END = WINDOW_START + 122;
constexpr short COLUMNS = WINDOW_END + 20;
constexpr short BACKGROUND = 1000;
constexpr short DEEP = 400;
constexpr short FIRST_DIP = WINDOW_START + 20;  // first of its 10 dark columns
// The band the finder searches: tube rows 0 to 20 around centre row 15 give the rows 10 to 19.
constexpr short BAND_ROW = 10;
constexpr short BAND_ROWS = 10;

// A grey frame (every site the same value in a column, far below the stretch) with two dark
// 10-column notches on a flat background.
std::unique_ptr<Img::Image> twoNotches(short secondStart, short secondLevel)
{
    std::vector<std::vector<short>> buffer(COLUMNS, std::vector<short>(ROWS, BACKGROUND));
    for (int c = FIRST_DIP; c < FIRST_DIP + 10; ++c)
        buffer[size_t(c)].assign(ROWS, DEEP);
    for (int c = secondStart; c < secondStart + 10; ++c)
        buffer[size_t(c)].assign(ROWS, secondLevel);
    auto image = std::make_unique<Img::Image>();
    image->put_image(buffer, 0);
    return image;
}

double sum(const std::vector<double>& scan, int from, int to)
{
    return std::accumulate(scan.begin() + from, scan.begin() + to + 1, 0.0);
}

// Index and value of the smallest entry from `from` on; the first of equals.
std::pair<int, double> smallest(const std::vector<double>& profile, int from)
{
    int index = -1;
    double value = 1e6;
    for (int k = from; k < int(profile.size()); ++k)
        if (profile[size_t(k)] < value) {
            value = profile[size_t(k)];
            index = k;
        }
    return {index, value};
}

// The dips of one band, worked out from its two column scans.
struct Dips {
    int kB = -1;       // the long profile's minimum
    int k2 = -1;       // the second dip's minimum
    double min2 = 0.0;
    double threshold = 0.0;
};

Dips dipsOf(Img::Image& image)
{
    std::vector<double> s1 = Interface::getRowScan(WINDOW_START - 7, WINDOW_END + 7, image, BAND_ROW, BAND_ROWS);
    std::vector<double> s2 = Interface::getRowScan(WINDOW_START - 30, WINDOW_END + 5, image, BAND_ROW, BAND_ROWS);
    // Brightness of 8 columns up to a column against 8 from it (short), 31 against 6 (long).
    std::vector<double> a, b;
    for (int i = 7; i + 7 < int(s1.size()); ++i)
        a.push_back(sum(s1, i - 7, i) / sum(s1, i, i + 7) * 1000.0);
    for (int i = 30; i + 5 < int(s2.size()); ++i)
        b.push_back(sum(s2, i - 30, i) / sum(s2, i, i + 5) * 1000.0);
    const auto [kA, minA] = smallest(a, 0);
    int leftEdge = kA;
    while (leftEdge + 5 < int(a.size()) && !(a[size_t(leftEdge + 5)] < a[size_t(leftEdge)]))
        ++leftEdge;
    const int m = int(2 * s1.size() / 3);
    const double ref = sum(s1, m - 7, m) / sum(s1, m, m + 7) * 1000.0;
    Dips dips;
    dips.kB = smallest(b, 0).first;
    // Without a left edge before the last five entries there is no second dip.
    if (leftEdge + 5 < int(a.size()))
        std::tie(dips.k2, dips.min2) = smallest(a, leftEdge);
    else
        dips.min2 = 1e6;
    dips.threshold = minA + 0.4 * (ref - minA);
    return dips;
}

// The single band's column as the finder places it.
double foundColumn(Img::Image& image)
{
    BoxOInterfaces interfaces;
    interfaces.tubeTop.set(0.0);
    interfaces.tubeBottom.set(20.0);
    interfaces.buffyCenterRow.set(15.0);
    PltPlasma finder(image, interfaces);
    finder.windowStart = WINDOW_START;
    finder.windowEnd = WINDOW_END;
    std::vector<double> list;
    // The band loop reads nothing of the analysis.
    finder.locateInterface(nullptr, list);
    EXPECT_EQ(finder.chunkPositions.size(), 1u);
    return finder.chunkPositions.empty() ? -2.0 : finder.chunkPositions.front();
}

}  // namespace

TEST(PltPlasmaSecondDip, SecondDipAtOrBelowFortyPercentIsTaken)
{
    QuietDebug quiet;
    const short secondStart = FIRST_DIP + 30;
    // A paler second notch raises its minimum: the darkest level whose dip lies above the
    // threshold, found by bisection between the first notch's level and the background.
    short below = DEEP, above = BACKGROUND - 1;
    {
        const Dips d = dipsOf(*twoNotches(secondStart, above));
        ASSERT_GT(d.min2, d.threshold);
    }
    while (above - below > 1) {
        const short level = short((below + above) / 2);
        const Dips d = dipsOf(*twoNotches(secondStart, level));
        (d.min2 > d.threshold ? above : below) = level;
    }

    struct Case {
        const char* name;
        short secondStart;
        short level;
        int side;  // of the second dip's minimum against the threshold
    };
    const Case cases[] = {
        {"just below", secondStart, below, -1},
        {"just above", secondStart, above, 1},
        // The same notch 54 columns on (an even shift keeps the mosaic's pattern), where its
        // minimum falls on the reference column, two thirds along the 137-column scan (column 91): ref = minA,
        // so the threshold is minA and equals the second dip's minimum.
        {"equal", short(FIRST_DIP + 54), DEEP, 0},
    };
    for (const Case& c : cases) {
        auto image = twoNotches(c.secondStart, c.level);
        const Dips d = dipsOf(*image);
        const int side = d.min2 < d.threshold ? -1 : d.min2 > d.threshold ? 1 : 0;
        ASSERT_EQ(side, c.side) << c.name << ": " << d.min2 << " against " << d.threshold;
        // Near enough that a tenth more or less of the way to ref crosses over.
        if (c.side != 0) {
            EXPECT_LT(std::abs(d.min2 - d.threshold), 2.0) << c.name;
        }
        ASSERT_GE(d.k2, c.secondStart - WINDOW_START) << c.name << ": the dip lies in the second notch";
        ASSERT_LT(d.kB, c.secondStart - WINDOW_START) << c.name << ": the long profile's minimum lies before it";
        EXPECT_EQ(foundColumn(*image), WINDOW_START + (c.side <= 0 ? d.k2 : d.kB)) << c.name;
    }
}

// A flat band: both profiles are equal everywhere, the short one has no second dip and the long
// one's first equal minimum, the window's first column, is the band's column.
TEST(PltPlasmaSecondDip, EqualMinimaTakeTheWindowsFirstColumn)
{
    QuietDebug quiet;
    std::vector<std::vector<short>> buffer(COLUMNS, std::vector<short>(ROWS, BACKGROUND));
    Img::Image image;
    ASSERT_EQ(image.put_image(buffer, 0), 1);
    const Dips d = dipsOf(image);
    ASSERT_EQ(d.k2, -1);
    ASSERT_EQ(d.kB, 0);
    EXPECT_EQ(foundColumn(image), WINDOW_START);
}
