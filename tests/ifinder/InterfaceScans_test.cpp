// The finder base's scan builders: their values, row rules, divisors and bounds.
#include "ifinder/Interface.h"

#include "DebugCapture.h"
#include "ScanTestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using Scan = std::function<std::vector<double>(Img::Image&)>;

namespace {
// The uniform image has 200 rows and 6 columns, so the 71-row centre band around row 100 fits
// inside it, and the columns 0..5 are the whole width.
constexpr int ROWS = 200;
constexpr int COLS = 6;

// (R/G)^2 x (R+G) of the uniform image, and the other per-pixel values it gives.
constexpr double RED = 1000, GREEN = 500, BLUE = 250;

// Checks the length first, then every element against one value. The tolerance is relative (1e-9)
// plus a tiny absolute term, so an expected 0 still has some slack. A NaN never passes.
void expectAll(const std::vector<double>& scan, size_t size, double value, const char* what)
{
    // ASSERT_EQ inside a void helper returns only from the helper, so the calling test goes on to
    // its next case after a wrong length.
    ASSERT_EQ(scan.size(), size) << what;
    for (const double v : scan)
        EXPECT_NEAR(v, value, 1e-9 * std::fabs(value) + 1e-12) << what;
}
}  // namespace

// The image is built once for the whole suite and shared by every test in it, so no test may
// change its pixels. It is released from its owner and deleted in the suite teardown.
class UniformImage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { image = ScanTestImages::uniform(ROWS, COLS).release(); }
    static void TearDownTestSuite() { delete image; }
    static Img::Image* image;
};
Img::Image* UniformImage::image = nullptr;

TEST_F(UniformImage, DemosaicGivesTheSameColourEverywhere)
{
    // Samples the first, second, middle and last rows and the edge columns. Demosaicing must give
    // the same colour at the image borders as in the middle.
    for (const int r : {0, 1, 100, ROWS - 1})
        for (const int c : {0, 1, COLS - 1}) {
            EXPECT_DOUBLE_EQ(image->getImagePoint(Img::RED, r, c), RED);
            EXPECT_DOUBLE_EQ(image->getImagePoint(Img::GREEN, r, c), GREEN);
            EXPECT_DOUBLE_EQ(image->getImagePoint(Img::BLUE, r, c), BLUE);
        }
}

// Worked values: R/G = 2, so getScan gives 4 x 1500 = 6000. B/R = 0.25, so getBuffyScan gives
// 0.0625 x 500 = 31.25. getFloatScan sums without dividing: 71 x 1000. getWexoScan takes an
// exclusive end column (0..6), while the other row-band scans include theirs (0..5). Both give 6
// values.
TEST_F(UniformImage, EachScanComputesItsValue)
{
    const double rOverG = RED / GREEN, bOverR = BLUE / RED, gOverR = GREEN / RED;
    const double rn = RED / (RED + GREEN), gn = GREEN / (RED + GREEN);
    struct Case { const char* name; Scan scan; size_t size; double value; };
    const Case cases[] = {
        // Centre scans over columns 1..4 around row 100 (71 rows).
        {"getScan", [](Img::Image& i) { return Interface::getScan(1, 4, i, 100); }, 4, rOverG * rOverG * (RED + GREEN)},
        {"getRPG", [](Img::Image& i) { return Interface::getRPG(1, 4, i, 100, -1); }, 4, RED + GREEN},
        {"getColor red", [](Img::Image& i) { return Interface::getColor(0, 1, 4, i, 100); }, 4, RED},
        {"getColor blue", [](Img::Image& i) { return Interface::getColor(2, 1, 4, i, 100); }, 4, BLUE},
        {"getBuffyScan", [](Img::Image& i) { return Interface::getBuffyScan(1, 4, i, 100); }, 4, bOverR * bOverR * GREEN},
        {"getFloatScan", [](Img::Image& i) { return Interface::getFloatScan(1, 4, i, 100); }, 4, 71 * RED},
        {"getExperimentalScan", [](Img::Image& i) { return Interface::getExperimentalScan(1, 4, i, 100); }, 4,
         rOverG * rOverG * (RED - GREEN + BLUE)},
        // Row-band scans over columns 0..5, rows 10..29.
        {"getRowScan", [](Img::Image& i) { return Interface::getRowScan(0, 5, i, 10, 20); }, 6, rOverG * rOverG * (RED + GREEN)},
        {"getGOR", [](Img::Image& i) { return Interface::getGOR(0, 5, i, 10, 20); }, 6, gOverR * gOverR},
        {"getWexoScan", [](Img::Image& i) { return Interface::getWexoScan(0, 6, i, 10, 20); }, 6, (rn - gn) * (rn / gn)},
        {"getControlRowScan", [](Img::Image& i) { return Interface::getControlRowScan(0, 5, i, 10, 20); }, 6, RED + GREEN},
        {"getClosureRowScan", [](Img::Image& i) { return Interface::getClosureRowScan(0, 5, i, 10, 20); }, 6, GREEN},
        {"getFloatTopScan", [](Img::Image& i) { return Interface::getFloatTopScan(0, 5, i, 10, 20); }, 6, RED + GREEN},
        {"getSyntheticRow", [](Img::Image& i) { return Interface::getSyntheticRow(0, 5, i, 10, 20); }, 6, RED + GREEN + BLUE},
        {"getNewRow", [](Img::Image& i) { return Interface::getNewRow(0, 5, i, 10, 20); }, 6,
         rOverG * rOverG * rOverG * (RED + GREEN)},
        {"getOneColorScan", [](Img::Image& i) { return Interface::getOneColorScan(Img::BLUE, 0, 5, i, 10, 20); }, 6, BLUE},
        {"getExpRowScan", [](Img::Image& i) { return Interface::getExpRowScan(0, 5, i, 10, 20); }, 6,
         rOverG * rOverG * (RED - GREEN + BLUE)},
        {"getBuffyRowScan", [](Img::Image& i) { return Interface::getBuffyRowScan(0, 5, i, 10, 20); }, 6,
         bOverR * bOverR * GREEN},
        // Whole image.
        {"getAllThree", [](Img::Image& i) { return Interface::getAllThree(2, 3, i); }, 2, RED + GREEN + BLUE},
        {"centerScan", [](Img::Image& i) { return Interface::centerScan(1, 3, i); }, ROWS, RED + GREEN},
    };
    // Each case carries its name into the failure message, so a failing scan can be told apart in
    // the one loop.
    for (const Case& c : cases)
        expectAll(c.scan(*image), c.size, c.value, c.name);
}

TEST_F(UniformImage, CentreBandIsClippedToTheImage)
{
    // getFloatScan sums red over the band without dividing, so it counts the band's rows.
    struct Case { short centerRow; double rows; };
    // The band runs 35 rows either side of the centre, clipped to 0..ROWS-1. For example, centre
    // 20 gives -15..55, clipped to 0..55, which is 56 rows. Centre 199 gives 164..234, clipped to
    // 164..199, which is 36 rows.
    const Case cases[] = {
        {100, 71},  // rows 65..135
        {20, 56},   // rows 0..55
        {1, 37},    // rows 0..36
        {180, 55},  // rows 145..199
        {199, 36},  // rows 164..199
    };
    // The mean scans divide by the rows of the clipped band, so on a uniform image they give the
    // same values wherever the band lies.
    const double rOverG = RED / GREEN, bOverR = BLUE / RED;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centerRow);
        // A single column (0..0) keeps the check to one value, which is the clipped row count
        // times red.
        expectAll(Interface::getFloatScan(0, 0, *image, c.centerRow), 1, c.rows * RED, "centre band");
        expectAll(Interface::getRPG(0, 1, *image, c.centerRow, 0), 2, RED + GREEN, "getRPG");
        expectAll(Interface::getColor(Img::BLUE, 0, 1, *image, c.centerRow), 2, BLUE, "getColor");
        expectAll(Interface::getScan(0, 1, *image, c.centerRow), 2, rOverG * rOverG * (RED + GREEN), "getScan");
        expectAll(Interface::getBuffyScan(0, 1, *image, c.centerRow), 2, bOverR * bOverR * GREEN, "getBuffyScan");
        expectAll(Interface::getExperimentalScan(0, 1, *image, c.centerRow), 2, rOverG * rOverG * (RED - GREEN + BLUE),
                  "getExperimentalScan");
    }

    // A centre row of 0 is rejected along with rows outside the image, although centre row 1 is
    // accepted. The centre must lie strictly inside 1..ROWS-1.
    for (const short centerRow : {short(0), short(-5), short(ROWS), short(ROWS + 3)}) {
        EXPECT_TRUE(Interface::getScan(0, 5, *image, centerRow).empty()) << centerRow;
        EXPECT_TRUE(Interface::getRPG(0, 5, *image, centerRow, 0).empty()) << centerRow;
        EXPECT_TRUE(Interface::getColor(1, 0, 5, *image, centerRow).empty()) << centerRow;
    }
}

TEST_F(UniformImage, RowBandStopsAtTheLastRowButDividesByTheRowCount)
{
    struct Case { short firstRow; short rowCount; double visited; };
    const Case cases[] = {
        {190, 20, 10},  // rows 190..199, divided by 20
        {199, 1, 1},
        {199, 4, 1},
        {0, 200, 200},
    };
    for (const Case& c : cases) {
        // The fraction of the requested rows that lie inside the image. It is 1 when the whole
        // band fits.
        const double share = c.visited / c.rowCount;
        expectAll(Interface::getControlRowScan(0, 1, *image, c.firstRow, c.rowCount), 2, share * (RED + GREEN),
                  "control");
        // Both means of a product shrink: (share x R/G)^2 x share x (R + G).
        const double meanRatio = share * RED / GREEN;
        // With share 0.5, the mean ratio is 0.5 x 2 = 1, so the row scan gives 1 x 1 x 0.5 x 1500
        // = 750.
        expectAll(Interface::getRowScan(0, 1, *image, c.firstRow, c.rowCount), 2,
                  meanRatio * meanRatio * share * (RED + GREEN), "row scan");
    }
    // No row visited: every mean is 0 / 0.
    const std::vector<double> none = Interface::getClosureRowScan(0, 1, *image, 50, 0);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_TRUE(std::isnan(none[0]));

    // A band that starts outside the image gives an empty result. This differs from a band that
    // merely runs past the last row, which is shortened.
    for (const short firstRow : {short(-1), short(ROWS), short(ROWS + 1)})
        EXPECT_TRUE(Interface::getRowScan(0, 5, *image, firstRow, 10).empty()) << firstRow;
}

TEST_F(UniformImage, ReversedAndSingleColumnWindows)
{
    // An end column below the start gives nothing. Equal ends give one value, because the end
    // column is included.
    EXPECT_TRUE(Interface::getScan(5, 4, *image, 100).empty());
    EXPECT_EQ(Interface::getScan(5, 5, *image, 100).size(), 1u);
    EXPECT_TRUE(Interface::getRowScan(3, 2, *image, 10, 5).empty());
    EXPECT_EQ(Interface::getRowScan(2, 2, *image, 10, 5).size(), 1u);
    EXPECT_TRUE(Interface::getAllThree(3, 2, *image).empty());
}

TEST_F(UniformImage, ColumnsOutsideTheImageAreARangeError)
{
    // Column ends are inclusive, so COLS itself is already outside. centerScan takes a first
    // column and a count, so (COLS-2, 3) reaches column COLS.
    const Scan outside[] = {
        [](Img::Image& i) { return Interface::getScan(-1, 3, i, 100); },
        [](Img::Image& i) { return Interface::getRPG(0, COLS, i, 100, 0); },
        [](Img::Image& i) { return Interface::getColor(1, 4, COLS + 2, i, 100); },
        [](Img::Image& i) { return Interface::getRowScan(0, COLS, i, 10, 5); },
        [](Img::Image& i) { return Interface::getBuffyRowScan(-3, 2, i, 10, 5); },
        [](Img::Image& i) { return Interface::getAllThree(0, COLS, i); },
        [](Img::Image& i) { return Interface::centerScan(COLS - 2, 3, i); },
        [](Img::Image& i) { return Interface::centerScan(-1, 2, i); },
    };
    for (const Scan& scan : outside)
        EXPECT_THROW(scan(*image), std::out_of_range);
    // A channel that does not exist is a range error too.
    EXPECT_THROW(Interface::getColor(3, 0, 1, *image, 100), std::out_of_range);
    // Casting -1 to the channel enum gives a channel with no data. The scan must reject it with
    // the same exception as a bad column.
    EXPECT_THROW(Interface::getOneColorScan(Img::rgb_color(-1), 0, 1, *image, 10, 5), std::out_of_range);
}

TEST_F(UniformImage, CenterScanWithoutColumnsDividesNothingByTheCount)
{
    // A column count of 0 still yields one value per row, each one a division of 0 by 0.
    const std::vector<double> none = Interface::centerScan(2, 0, *image);
    ASSERT_EQ(none.size(), size_t(ROWS));
    EXPECT_TRUE(std::isnan(none[0]));
}

// getWexoScan does not throw. Columns below 0 come out as 0, the end column is excluded, and a
// window past the right edge is cut short.
TEST_F(UniformImage, WexoScanKeepsItsOwnBounds)
{
    const std::vector<double> inside = Interface::getWexoScan(0, 2, *image, 10, 20);
    ASSERT_EQ(inside.size(), 2u);

    EXPECT_TRUE(Interface::getWexoScan(3, 3, *image, 10, 20).empty());
    EXPECT_TRUE(Interface::getWexoScan(4, 3, *image, 10, 20).empty());

    // Negative columns give 0 without a read; the end column is excluded.
    EXPECT_EQ(Interface::getWexoScan(-2, 2, *image, 10, 20),
              (std::vector<double>{0.0, 0.0, inside[0], inside[1]}));
    // Columns -5, -4 and -3 lie below 0 and -2 is the excluded end, giving three zeros.
    EXPECT_EQ(Interface::getWexoScan(-5, -2, *image, 10, 20), (std::vector<double>{0.0, 0.0, 0.0}));
    // The scan ends at the image's last column, so it comes out shorter.
    EXPECT_EQ(Interface::getWexoScan(COLS - 2, COLS + 5, *image, 10, 20).size(), 2u);
    EXPECT_TRUE(Interface::getWexoScan(COLS, COLS + 5, *image, 10, 20).empty());

    // Negative rows are skipped and rows past the image end the walk; the divisor stays.
    const double t = inside[0];
    expectAll(Interface::getWexoScan(0, 1, *image, -3, 5), 1, t * 2 / 5, "rows -3..1");
    expectAll(Interface::getWexoScan(0, 1, *image, 195, 10), 1, t * 5 / 10, "rows 195..204");
}

TEST_F(UniformImage, ScansLogAsTheAnalysisExpects)
{
    {
        DebugCapture log;
        // The logged start and end are the clipped band rows, 0 and 55 for centre 20, not the
        // unclipped -15.
        Interface::getRPG(0, 1, *image, 20, 0);
        EXPECT_EQ(log.messages(), (QStringList{"RPG::Start:  0", "RPG::End  :  55"}));
    }
    {
        DebugCapture log;
        // A rejected centre row returns before anything is logged.
        Interface::getRPG(0, 1, *image, 0, 0);
        EXPECT_TRUE(log.messages().isEmpty());
        // A reversed window still logs both band lines, because the band is computed from the
        // centre row before the columns are looked at.
        Interface::getRPG(3, 1, *image, 100, 0);  // the centre row passed, the window did not
        EXPECT_EQ(log.messages().size(), 2);
    }
    {
        DebugCapture log;
        // The "Synthetic Scan" line is logged even when the start row is rejected and the result
        // is empty.
        EXPECT_TRUE(Interface::getSyntheticRow(0, 1, *image, -1, 5).empty());
        EXPECT_EQ(log.messages(), QStringList{"Synthetic Scan"});
    }
}

// On an image whose pixels all differ, the bands take exactly the rows the rules name.
TEST(ScanRows, BandsTakeExactlyTheNamedRows)
{
    auto image = ScanTestImages::varied(ROWS, COLS);
    // Sums red over an inclusive row range at one column. It serves as the reference for
    // getFloatScan's band.
    auto redSum = [&](int column, int firstRow, int lastRow) {
        double sum = 0;
        for (int r = firstRow; r <= lastRow; ++r)
            sum += image->getImagePoint(Img::RED, r, column);
        return sum;
    };
    struct Case { short centerRow; int first; int last; };
    // These are the same centre rows as the uniform test. On a varied image, a band off by one row
    // would change the sum.
    for (const Case c : {Case{20, 0, 55}, Case{180, 145, 199}, Case{100, 65, 135}}) {
        const std::vector<double> scan = Interface::getFloatScan(2, 3, *image, c.centerRow);
        ASSERT_EQ(scan.size(), 2u);
        EXPECT_DOUBLE_EQ(scan[0], redSum(2, c.first, c.last)) << c.centerRow;
        EXPECT_DOUBLE_EQ(scan[1], redSum(3, c.first, c.last)) << c.centerRow;
    }

    // getRowScan at rows 190..199 with a count of 20: both means over those ten rows, over 20.
    double ratio = 0, sum = 0;
    for (int r = 190; r < 200; ++r) {
        const double R = image->getImagePoint(Img::RED, r, 4), G = image->getImagePoint(Img::GREEN, r, 4);
        ratio += R / G;
        sum += R + G;
    }
    // Both means divide by 20 although only 10 rows exist. The scan is expected to equal meanRatio
    // squared times meanSum.
    const double meanRatio = ratio / 20, meanSum = sum / 20;
    const std::vector<double> scan = Interface::getRowScan(4, 4, *image, 190, 20);
    ASSERT_EQ(scan.size(), 1u);
    EXPECT_DOUBLE_EQ(scan[0], meanRatio * (meanSum * meanRatio));

    // centerScan: per row the mean of G + R over the given columns.
    const std::vector<double> profile = Interface::centerScan(1, 2, *image);
    ASSERT_EQ(profile.size(), size_t(ROWS));
    // centerScan(1, 2) covers columns 1 and 2, so row 7's expected value is the sum of G + R at
    // both columns, divided by 2.
    const double row7 = (image->getImagePoint(Img::GREEN, 7, 1) + image->getImagePoint(Img::RED, 7, 1) +
                         image->getImagePoint(Img::GREEN, 7, 2) + image->getImagePoint(Img::RED, 7, 2)) /
                        2;
    EXPECT_DOUBLE_EQ(profile[7], row7);
}

// A zero green value is not tested: the ratio follows IEEE arithmetic.
TEST(ScanRows, ZeroGreenGivesAnInfiniteRatio)
{
    // Every pixel whose row and column parity match is 0. The ratio is expected to come out
    // non-finite rather than raise an exception.
    auto dark = ScanTestImages::fromMosaic(4, 4, [](int r, int c) -> short { return (r % 2) == (c % 2) ? 0 : 1000; });
    const std::vector<double> scan = Interface::getRowScan(0, 0, *dark, 0, 4);
    ASSERT_EQ(scan.size(), 1u);
    EXPECT_FALSE(std::isfinite(scan[0]));
}

// The row-band scans the image keeps once made: a caller's change to its copy, a rebuilt image and
// a window outside the image each give what a fresh scan gives.
TEST(ScanRows, KeptScansMatchFreshScans)
{
    using RowBandScan = std::vector<double> (*)(short, short, Img::Image&, short, short);
    // These are the three row-band scans with one shared signature, so the same retention checks
    // run over each.
    const std::pair<const char*, RowBandScan> scans[] = {
        {"row", &Interface::getRowScan},
        {"experimental row", &Interface::getExpRowScan},
        {"buffy row", &Interface::getBuffyRowScan},
    };
    auto build = [](Img::Image& image, int shift) {
        // The buffer is indexed column first, then row. Pixel values stay between 300 and 1296,
        // and the shift changes them without reaching 0.
        std::vector<std::vector<short>> buffer(size_t(COLS), std::vector<short>(size_t(ROWS), 0));
        for (int c = 0; c < COLS; ++c)
            for (int r = 0; r < ROWS; ++r)
                buffer[size_t(c)][size_t(r)] = short(300 + (r * 37 + c * 101 + shift) % 997);
        // This ASSERT returns only from the lambda. A failed put_image still lets the loop run its
        // scans.
        ASSERT_EQ(image.put_image(buffer, short(RawImage::gr)), 1);
    };
    for (const auto& [name, scan] : scans) {
        Img::Image image;
        build(image, 0);
        std::vector<double> first = scan(1, 4, image, 30, 10);
        const std::vector<double> made = first;
        // Overwriting the returned vector must not change what the next call with the same window
        // returns.
        first.assign(first.size(), -1.0);
        EXPECT_EQ(scan(1, 4, image, 30, 10), made) << name;

        // Rebuilding the same image object with new pixels must not let an earlier result come
        // back.
        build(image, 500);
        Img::Image fresh;
        build(fresh, 500);
        const std::vector<double> rebuilt = scan(1, 4, image, 30, 10);
        EXPECT_EQ(rebuilt, scan(1, 4, fresh, 30, 10)) << name;
        // The rebuilt scan must differ from the first, otherwise the equality with the fresh image
        // above would prove nothing.
        EXPECT_NE(rebuilt, made) << name;

        // The call is made twice, so a first failing call must not leave anything behind that lets
        // the second one succeed.
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_THROW(scan(2, short(COLS), image, 30, 10), std::out_of_range) << name;
    }
}
