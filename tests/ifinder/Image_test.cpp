// Tests of the analysis image: 12-bit mask, stretch, demosaic phases, borders and refusals.
#include "ifinder/Image.h"

#include "DebugCapture.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The colour letter ('r', 'g', 'b') of the site at (row, col) for a Bayer code, from the code's
// two letters: the first row alternates them, the next row holds green in the other columns and
// the other colour beside it.
char siteColour(quint16 code, int row, int col)
{
    const char first = char(code >> 8);
    const char second = char(code & 0xFF);
    const char firstRow[2] = {first, second};
    if (row % 2 == 0)
        return firstRow[col % 2];
    const char rowColour = first == 'g' ? second : first;
    return firstRow[col % 2] == 'g' ? (rowColour == 'r' ? 'b' : 'r') : 'g';
}

struct Frame {
    ImageEnvironment env;
    RawImage raw;
    Frame(int width, int height, RawImage::bayer code, const std::function<unsigned short(int, int)>& value)
        : raw(short(width), short(height), 0, 0, env)
    {
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                raw.append(value(r, c));
        raw.setBayer(code);
    }
};

Frame uniformColour(RawImage::bayer code, int width, int height, double red, double green, double blue)
{
    return Frame(width, height, code, [=](int r, int c) {
        const char colour = siteColour(code, r, c);
        return (unsigned short)(colour == 'r' ? red : colour == 'g' ? green : blue);
    });
}

TEST(AnalysisImage, UniformRegionDemosaicsToItsColourForEveryBayerCode)
{
    for (RawImage::bayer code : {RawImage::gr, RawImage::rg, RawImage::bg, RawImage::gb}) {
        SCOPED_TRACE(code);
        Frame frame = uniformColour(code, 8, 6, 1000, 1500, 500);  // max 1500: no stretch
        Img::Image image;
        ASSERT_EQ(image.put_image(&frame.raw), 1);
        ASSERT_EQ(image.get_NumCol(), 8);
        ASSERT_EQ(image.get_NumRows(), 6);
        for (short r = 0; r < 6; ++r)
            for (short c = 0; c < 8; ++c) {
                EXPECT_NEAR(image.getImagePoint(Img::RED, r, c), 1000, 1e-9) << r << "," << c;
                EXPECT_NEAR(image.getImagePoint(Img::GREEN, r, c), 1500, 1e-9) << r << "," << c;
                EXPECT_NEAR(image.getImagePoint(Img::BLUE, r, c), 500, 1e-9) << r << "," << c;
            }
    }
}

TEST(AnalysisImage, MeasuredSitesFollowTheBayerCode)
{
    // Every pixel a different value: a site's measured colour holds its pixel unchanged.
    for (RawImage::bayer code : {RawImage::gr, RawImage::rg, RawImage::bg, RawImage::gb}) {
        Frame frame(6, 4, code, [](int r, int c) { return (unsigned short)(100 + 10 * r + c); });
        Img::Image image;
        ASSERT_EQ(image.put_image(&frame.raw), 1);
        for (short r = 0; r < 4; ++r)
            for (short c = 0; c < 6; ++c) {
                const char colour = siteColour(code, r, c);
                const short channel = colour == 'r' ? Img::RED : colour == 'g' ? Img::GREEN : Img::BLUE;
                EXPECT_EQ(image.getImagePoint(channel, r, c), 100 + 10 * r + c);
            }
    }
}

TEST(AnalysisImage, StretchesTheBrightestPixelTo3900UnlessTheGainExceeds2_5)
{
    struct Case {
        unsigned short brightest;
        double expectedBrightest;
        double expected100;
    };
    const Case cases[] = {
        {4095, 3900, 100 * 3900.0 / 4095},
        {0x1FFF, 3900, 100 * 3900.0 / 4095},  // upper bits dropped first: 4095
        {1560, 3900, 250},                     // gain exactly 2.5
        {1559, 1559, 100},                     // gain above 2.5: not stretched
        {3900, 3900, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brightest);
        // gr: (0, 0) and (1, 1) are green sites.
        Frame frame(4, 4, RawImage::gr, [&](int r, int col) {
            return (unsigned short)(r == 0 && col == 0 ? c.brightest : 100);
        });
        Img::Image image;
        ASSERT_EQ(image.put_image(&frame.raw), 1);
        EXPECT_DOUBLE_EQ(image.getImagePoint(Img::GREEN, 0, 0), c.expectedBrightest);
        EXPECT_DOUBLE_EQ(image.getImagePoint(Img::GREEN, 1, 1), c.expected100);
    }
}

TEST(AnalysisImage, FirstRowUsesTheMirroredRowBelow)
{
    // gr: red site (0, 1); its rows above and below are both row 1.
    const unsigned short values[4][4] = {
        {100, 900, 300, 900},
        {40, 100, 80, 100},
        {100, 900, 300, 900},
        {40, 100, 80, 100},
    };
    Frame frame(4, 4, RawImage::gr, [&](int r, int c) { return values[r][c]; });
    Img::Image image;
    ASSERT_EQ(image.put_image(&frame.raw), 1);
    // S1 = S4 = G[1][1] + G[0][2] = 400, S2 = S3 = G[1][1] + G[0][0] = 200:
    // B = (2 x 40 + 0.5 x 80 + 2 x 40 + 0.5 x 80) / 4 = 60; G = (100 + 100 + 100 + 300) / 4 = 150.
    EXPECT_DOUBLE_EQ(image.getImagePoint(Img::BLUE, 0, 1), 60);
    EXPECT_DOUBLE_EQ(image.getImagePoint(Img::GREEN, 0, 1), 150);
}

TEST(AnalysisImage, InterpolatedValuesAreCutAt4095AndMeasuredOnesNever)
{
    // gr: green site (0, 2) at 3900 between greens of 10 below its red neighbours.
    Frame frame(4, 4, RawImage::gr, [](int r, int c) {
        if (r == 0 && c == 2)
            return (unsigned short)3900;
        if (siteColour(RawImage::gr, r, c) == 'g')
            return (unsigned short)10;
        return (unsigned short)3900;
    });
    Img::Image image;
    ASSERT_EQ(image.put_image(&frame.raw), 1);
    EXPECT_EQ(image.getImagePoint(Img::RED, 0, 2), 4095);
    EXPECT_EQ(image.getImagePoint(Img::GREEN, 0, 2), 3900);
    EXPECT_EQ(image.getImagePoint(Img::RED, 0, 1), 3900);
}

TEST(AnalysisImage, ZeroGreensGiveZeroWhereTheirRatiosAreNotANumber)
{
    // Every green 0: the colour sites' diagonal ratios are 0/0, the green sites' colour ratios
    // infinite times a green of 0. The measured colours stay; everything interpolated is 0.
    for (RawImage::bayer code : {RawImage::gr, RawImage::rg, RawImage::bg, RawImage::gb}) {
        SCOPED_TRACE(code);
        Frame frame(6, 4, code, [code](int r, int c) { return (unsigned short)(siteColour(code, r, c) == 'g' ? 0 : 500); });
        Img::Image image;
        ASSERT_EQ(image.put_image(&frame.raw), 1);
        for (short r = 0; r < 4; ++r)
            for (short c = 0; c < 6; ++c) {
                const char colour = siteColour(code, r, c);
                EXPECT_EQ(image.getImagePoint(Img::GREEN, r, c), 0) << r << "," << c;
                EXPECT_EQ(image.getImagePoint(Img::RED, r, c), colour == 'r' ? 500 : 0) << r << "," << c;
                EXPECT_EQ(image.getImagePoint(Img::BLUE, r, c), colour == 'b' ? 500 : 0) << r << "," << c;
            }
    }
}

TEST(AnalysisImage, BlackRegionDemosaicsToZeroAndItsEdgeToTheOtherSidesShare)
{
    // gr, columns 0 to 3 black, the others red 1000, green 1500, blue 500 (no stretch).
    Frame frame(12, 6, RawImage::gr, [](int r, int c) {
        const char colour = siteColour(RawImage::gr, r, c);
        return (unsigned short)(c < 4 ? 0 : colour == 'r' ? 1000 : colour == 'g' ? 1500 : 500);
    });
    Img::Image image;
    ASSERT_EQ(image.put_image(&frame.raw), 1);
    const double uniform[3] = {1000, 1500, 500};
    for (short ch = 0; ch < 3; ++ch)
        for (short r = 0; r < 6; ++r)
            for (short c = 0; c < 12; ++c) {
                const double value = image.getImagePoint(ch, r, c);
                EXPECT_TRUE(std::isfinite(value)) << ch << ": " << r << "," << c;
                if (c < 3) {
                    EXPECT_EQ(value, 0) << ch << ": " << r << "," << c;
                }
                if (c > 5) {
                    EXPECT_EQ(value, uniform[ch]) << ch << ": " << r << "," << c;
                }
            }
    // Green site (0, 4): red from its left neighbour is 0 over a green sum of 0 and counts 0, from
    // its right 1000 / (1500 + 1500): 1500 x 1/3.
    EXPECT_DOUBLE_EQ(image.getImagePoint(Img::RED, 0, 4), 500);
}

TEST(AnalysisImage, ClearedChannelIsZeroed)
{
    Frame frame = uniformColour(RawImage::gr, 4, 4, 1000, 1500, 500);
    Img::Image::channels = 5;  // red and blue only
    Img::Image image;
    const int built = image.put_image(&frame.raw);
    Img::Image::channels = 7;
    ASSERT_EQ(built, 1);
    for (short r = 0; r < 4; ++r)
        for (short c = 0; c < 4; ++c) {
            EXPECT_EQ(image.getImagePoint(Img::GREEN, r, c), 0);
            EXPECT_NEAR(image.getImagePoint(Img::RED, r, c), 1000, 1e-9);
        }
}

TEST(AnalysisImage, NormalisationTakesEachColoursBrightestMeasuredSiteToItsTarget)
{
    // Each colour's brightest site differs, and the brightest pixel (green) sets a stretch of 1.95.
    for (RawImage::bayer code : {RawImage::gr, RawImage::gb}) {
        SCOPED_TRACE(code);
        Frame frame = uniformColour(code, 6, 4, 1000, 2000, 500);
        Img::Image::normalize = true;
        Img::Image::r_normal = 3000.0;
        Img::Image::b_normal = 1000.0;
        Img::Image image;
        const int built = image.put_image(&frame.raw);
        Img::Image::normalize = false;
        Img::Image::r_normal = 3900.0;
        Img::Image::b_normal = 3900.0;
        ASSERT_EQ(built, 1);
        for (short r = 0; r < 4; ++r)
            for (short c = 0; c < 6; ++c) {
                EXPECT_NEAR(image.getImagePoint(Img::RED, r, c), 3000, 1e-9) << r << "," << c;
                EXPECT_NEAR(image.getImagePoint(Img::GREEN, r, c), 3900, 1e-9) << r << "," << c;
                EXPECT_NEAR(image.getImagePoint(Img::BLUE, r, c), 1000, 1e-9) << r << "," << c;
            }
    }
}

TEST(AnalysisImage, GreenSitesTakeRedAndBlueFromTheirNeighboursWeightedByTheirOwnGreenSums)
{
    // A frame whose every pixel differs, so each ratio of a green-site formula has its own
    // numerator and green sum. The expected values were worked out from the formulas, e.g. at a
    // green site of a red row: R = G x (R[left] / (G[above left] + G[below left]) +
    // R[right] / (G[above right] + G[below right])).
    const auto pixel = [](int r, int c) { return (unsigned short)(100 + 37 * r * r + 11 * c * c + 5 * r * c); };
    const struct {
        RawImage::bayer code;
        int row;
        int col;
        double red;
        double blue;
    } sites[] = {
        {RawImage::gr, 1, 1, 143.0971018735363, 124.31828493647913},
        {RawImage::gr, 2, 2, 279.1952259164535, 300.19220918230815},
        {RawImage::rg, 1, 2, 180.97025866373716, 160.13353435672514},
        {RawImage::rg, 2, 1, 237.27928417031117, 256.8307861961598},
        {RawImage::bg, 1, 2, 160.13353435672514, 180.97025866373716},
        {RawImage::bg, 2, 1, 256.8307861961598, 237.27928417031117},
        {RawImage::gb, 1, 1, 124.31828493647913, 143.0971018735363},
        {RawImage::gb, 2, 2, 300.19220918230815, 279.1952259164535},
    };
    for (const auto& site : sites) {
        SCOPED_TRACE(testing::Message() << char(site.code >> 8) << char(site.code & 0xFF) << " " << site.row << "/" << site.col);
        Frame frame(4, 4, site.code, pixel);  // brightest 577: no stretch
        Img::Image image;
        ASSERT_EQ(image.put_image(&frame.raw), 1);
        EXPECT_EQ(image.getImagePoint(Img::GREEN, site.row, site.col), pixel(site.row, site.col));
        EXPECT_NEAR(image.getImagePoint(Img::RED, site.row, site.col), site.red, 1e-9);
        EXPECT_NEAR(image.getImagePoint(Img::BLUE, site.row, site.col), site.blue, 1e-9);
    }
}

// The demosaic worked site by site from the formulas, each site on its own: the colour sites'
// diagonal colour from four ratios of green sums, the green sites' two colours from ratios of a
// measured colour over a green sum; a term that is not a number counts 0, a value above 4095 is
// cut to it; rows and columns past the edges are mirrored.
struct SiteBySiteDemosaic {
    int rows, cols;
    std::vector<double> measured;  // stretched sites, row-major
    std::vector<char> colour;      // 'r', 'g' or 'b'
    double at(int r, int c) const { return measured[size_t(r) * cols + c]; }

    static double nz(double v) { return v == v ? v : 0.0; }
    static double cut(double v) { return v > 4095.0 ? 4095.0 : v; }

    // {red, green, blue} of the site.
    std::array<double, 3> site(int r, int c) const
    {
        const int u = r == 0 ? 1 : r - 1, d = r == rows - 1 ? r - 1 : r + 1;
        const int l = c == 0 ? 1 : c - 1, t = c == cols - 1 ? c - 1 : c + 1;
        const double own = at(r, c);
        const char here = colour[size_t(r) * cols + c];
        if (here != 'g') {
            const double s1 = at(d, c) + at(r, t), s2 = at(u, c) + at(r, l);
            const double s3 = at(d, c) + at(r, l), s4 = at(u, c) + at(r, t);
            const double diagonal = cut((nz(s1 / s2 * at(u, l)) + nz(s3 / s4 * at(u, t)) + nz(s4 / s3 * at(d, l)) +
                                         nz(s2 / s1 * at(d, t))) * 0.25);
            const double green = cut((at(u, c) + at(d, c) + at(r, l) + at(r, t)) * 0.25);
            return here == 'r' ? std::array<double, 3>{own, green, diagonal} : std::array<double, 3>{diagonal, green, own};
        }
        const double fromSides = cut(nz(own * (nz(at(r, l) / (at(u, l) + at(d, l))) + nz(at(r, t) / (at(u, t) + at(d, t))))));
        const double fromAcross = cut(nz(own * (nz(at(u, c) / (at(u, l) + at(u, t))) + nz(at(d, c) / (at(d, l) + at(d, t))))));
        const bool redRow = colour[size_t(r) * cols + l] == 'r';
        return redRow ? std::array<double, 3>{fromSides, own, fromAcross} : std::array<double, 3>{fromAcross, own, fromSides};
    }
};

TEST(AnalysisImage, DemosaicGivesTheSiteBySiteValuesBitForBit)
{
    // Random frames of every Bayer code and of odd, even and the smallest sizes, with black and
    // green-less patches (not-a-number and infinite ratios) and saturated sites; the brightest
    // pixel sets the stretch (below 1, 1.95, and none). Rows of more than 64 sites are written in
    // several stretches of site pairs: the wider shapes check the seams between them and a short
    // last stretch.
    std::mt19937 random(44);
    const struct {
        int width, height, brightest;
    } shapes[] = {{2, 2, 4095}, {3, 2, 2000}, {2, 3, 1000}, {5, 7, 4095}, {7, 5, 2000}, {64, 9, 4095}, {33, 12, 1000},
                  {131, 6, 3000}, {1201, 4, 3000}, {1030, 3, 4095}};
    for (RawImage::bayer code : {RawImage::gr, RawImage::rg, RawImage::bg, RawImage::gb})
        for (const auto& shape : shapes) {
            SCOPED_TRACE(testing::Message() << char(code >> 8) << char(code & 0xFF) << " " << shape.width << "x" << shape.height);
            std::vector<unsigned short> pixels(size_t(shape.width) * shape.height);
            for (int r = 0; r < shape.height; ++r)
                for (int c = 0; c < shape.width; ++c) {
                    const unsigned roll = random() % 10;
                    const char colour = siteColour(code, r, c);
                    unsigned short value = (unsigned short)(random() % (shape.brightest + 1));
                    if (roll == 0 || (roll == 1 && colour == 'g'))
                        value = 0;
                    else if (roll == 2)
                        value = (unsigned short)shape.brightest;
                    pixels[size_t(r) * shape.width + c] = value;
                }
            pixels[0] = (unsigned short)shape.brightest;
            Frame frame(shape.width, shape.height, code,
                        [&](int r, int c) { return pixels[size_t(r) * shape.width + c]; });
            Img::Image image;
            ASSERT_EQ(image.put_image(&frame.raw), 1);

            double scale = 3900.0 / shape.brightest;
            if (scale > 2.5)
                scale = 1.0;
            SiteBySiteDemosaic reference{shape.height, shape.width, {}, {}};
            for (int r = 0; r < shape.height; ++r)
                for (int c = 0; c < shape.width; ++c) {
                    reference.measured.push_back(pixels[size_t(r) * shape.width + c] * scale);
                    reference.colour.push_back(siteColour(code, r, c));
                }
            for (short r = 0; r < shape.height; ++r)
                for (short c = 0; c < shape.width; ++c) {
                    const std::array<double, 3> expected = reference.site(r, c);
                    for (short ch = 0; ch < 3; ++ch) {
                        const double value = image.getImagePoint(ch, r, c);
                        EXPECT_EQ(std::memcmp(&value, &expected[size_t(ch)], sizeof value), 0)
                            << "channel " << ch << " at " << r << "," << c << ": " << value << " against " << expected[size_t(ch)];
                    }
                }
        }
}

TEST(AnalysisImage, RefusedFramesLeaveTheImageAsItWas)
{
    Frame good = uniformColour(RawImage::gr, 4, 4, 1000, 1500, 500);
    Img::Image image;
    ASSERT_EQ(image.put_image(&good.raw), 1);

    Frame empty(4, 0, RawImage::gr, [](int, int) { return 0; });
    Frame shortList(4, 4, RawImage::gr, [](int, int) { return 7; });
    shortList.raw.getPixels()->removeLast();
    Frame oneRow(4, 1, RawImage::gr, [](int, int) { return 7; });
    DebugCapture debug;
    EXPECT_EQ(image.put_image(&empty.raw), 0);
    EXPECT_TRUE(debug.has(QStringLiteral("Nothin in the picture")));
    EXPECT_EQ(image.put_image(&shortList.raw), 0);
    EXPECT_EQ(image.put_image(&oneRow.raw), 0);
    EXPECT_EQ(image.put_image({{1, 2}}, RawImage::gr), 0);             // one column
    EXPECT_EQ(image.put_image({{1, 2}, {3}}, RawImage::gr), 0);        // ragged
    EXPECT_EQ(image.get_NumCol(), 4);
    EXPECT_NEAR(image.getImagePoint(Img::GREEN, 2, 2), 1500, 1e-9);
}

TEST(AnalysisImage, FramesLargerThanTheSensorAreRefused)
{
    Frame good = uniformColour(RawImage::gr, 4, 4, 1000, 1500, 500);
    Img::Image image;
    ASSERT_EQ(image.put_image(&good.raw), 1);
    DebugCapture debug;
    Frame tooWide(Img::Image::MAX_COLUMNS + 1, 2, RawImage::gr, [](int, int) { return 7; });
    Frame tooTall(2, Img::Image::MAX_ROWS + 1, RawImage::gr, [](int, int) { return 7; });
    EXPECT_EQ(image.put_image(&tooWide.raw), 0);
    EXPECT_TRUE(debug.has(QStringLiteral("Img::Image::put_image: FAIL: frame of 2593 x 2 is outside 2 x 2 to 2592 x 2048")));
    EXPECT_EQ(image.put_image(&tooTall.raw), 0);
    using Columns = std::vector<std::vector<short>>;
    EXPECT_EQ(image.put_image(Columns(Img::Image::MAX_COLUMNS + 1, std::vector<short>(2, 7)), RawImage::gr), 0);
    EXPECT_EQ(image.put_image(Columns(2, std::vector<short>(Img::Image::MAX_ROWS + 1, 7)), RawImage::gr), 0);
    EXPECT_EQ(image.get_NumCol(), 4);
    EXPECT_EQ(image.get_NumRows(), 4);

    // The sensor's own width and height are taken.
    Frame fullWidth(Img::Image::MAX_COLUMNS, 2, RawImage::gr, [](int, int) { return 7; });
    Frame fullHeight(2, Img::Image::MAX_ROWS, RawImage::gr, [](int, int) { return 7; });
    EXPECT_EQ(image.put_image(&fullWidth.raw), 1);
    EXPECT_EQ(image.get_NumCol(), Img::Image::MAX_COLUMNS);
    EXPECT_EQ(image.put_image(&fullHeight.raw), 1);
    EXPECT_EQ(image.get_NumRows(), Img::Image::MAX_ROWS);
}

#ifndef OXEL_SANITIZED
// The sanitizers reserve far more address space than any limit below would allow.
TEST(AnalysisImage, FailedAllocationLeavesTheImageAsItWas)
{
    Frame good = uniformColour(RawImage::gr, 4, 4, 1000, 1500, 500);
    Frame full(Img::Image::MAX_COLUMNS, Img::Image::MAX_ROWS, RawImage::gr, [](int, int) { return 7; });
    DebugCapture debug;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Img::Image image;
        if (image.put_image(&good.raw) != 1)
            _exit(2);
        // Room for one of the new 42 MB planes but not for three.
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (60u << 20);
        const rlimit space{limit, limit};
        if (pages == 0 || setrlimit(RLIMIT_AS, &space) != 0)
            _exit(3);
        bool threw = false;
        try {
            image.put_image(&full.raw);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        const bool unchanged = image.get_NumCol() == 4 && image.get_NumRows() == 4
                               && image.getImagePoint(Img::RED, 2, 2) == 1000
                               && image.getImagePoint(Img::GREEN, 2, 2) == 1500
                               && image.getImagePoint(Img::BLUE, 2, 2) == 500;
        _exit(threw && unchanged ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

TEST(AnalysisImage, ReadsOutsideThePlanesThrow)
{
    Img::Image empty;
    EXPECT_THROW(empty.getImagePoint(Img::RED, 0, 0), std::out_of_range);

    Frame frame(5, 3, RawImage::gr, [](int r, int c) { return (unsigned short)(10 * r + c + 1); });
    Img::Image image;
    ASSERT_EQ(image.put_image(&frame.raw), 1);
    EXPECT_THROW(image.getImagePoint(3, 0, 0), std::out_of_range);
    EXPECT_THROW(image.getImagePoint(Img::RED, 3, 0), std::out_of_range);
    EXPECT_THROW(image.getImagePoint(Img::RED, 0, -1), std::out_of_range);
    EXPECT_THROW(image.getImageRow(Img::GREEN, 1, 0, 6), std::out_of_range);
    EXPECT_THROW(image.getImageRow(Img::GREEN, -1, 0, 2), std::out_of_range);
    EXPECT_THROW(image.getImageCol(Img::GREEN, 5, 0, 2), std::out_of_range);
    EXPECT_THROW(image.getImageCol(Img::GREEN, 0, 0, 4), std::out_of_range);
    EXPECT_TRUE(image.getImageRow(Img::GREEN, 1, 3, 3).empty());
    EXPECT_TRUE(image.getImageCol(Img::GREEN, 99, 2, 1).empty());

    // gr: row 1 is a blue row, green at the odd columns; column 0 is green on row 0 and 2.
    EXPECT_EQ(image.getImageRow(Img::GREEN, 1, 1, 4)[0], 12);
    EXPECT_EQ(image.getImageRow(Img::GREEN, 1, 1, 4)[2], 14);
    EXPECT_EQ(image.getImageRow(Img::GREEN, 1, 1, 4).size(), 3u);
    const std::vector<double> column = image.getImageCol(Img::GREEN, 0, 0, 3);
    ASSERT_EQ(column.size(), 3u);
    EXPECT_EQ(column[0], 1);
    EXPECT_EQ(column[2], 21);
}

// The kept values of each site's red and green, asked for in windows inside, before, after and
// apart from those made, and again after the image is rebuilt from another frame: each is made of
// the planes' values at the moment it is read.
TEST(AnalysisImage, KeptRedGreenValuesAreThoseOfThePlanesInAnyWindowOrder)
{
    const auto pixel = [](int shift) {
        return [shift](int r, int c) { return (unsigned short)(200 + (37 * r + 101 * c + shift) % 997); };
    };
    Frame first(12, 3, RawImage::gr, pixel(0));
    Frame second(12, 3, RawImage::gr, pixel(500));
    Img::Image image;
    const auto expected = [&](Img::Image::RedGreenValue kind, short row, short c) {
        const double r = image.getImagePoint(Img::RED, row, c), g = image.getImagePoint(Img::GREEN, row, c);
        if (kind == Img::Image::RED_OVER_GREEN)
            return r / g;
        const double rn = r / (r + g), gn = g / (r + g);
        return (rn - gn) * (rn / gn);
    };
    const struct {
        short row, from, to;
    } windows[] = {{1, 5, 7}, {1, 5, 7}, {1, 6, 7}, {1, 0, 2}, {1, 9, 12}, {1, 0, 12}, {0, 3, 8}, {2, 0, 12}};
    const auto checkAll = [&] {
        for (const auto& w : windows)
            for (const auto kind : {Img::Image::RED_OVER_GREEN, Img::Image::WEXO}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " row " << w.row << " columns " << w.from << ".." << w.to - 1);
                const double* values = image.redGreenRow(kind, w.row, w.from, w.to);
                ASSERT_NE(values, nullptr);
                for (short c = w.from; c < w.to; ++c)
                    EXPECT_EQ(values[c - w.from], expected(kind, w.row, c)) << c;
            }
    };
    ASSERT_EQ(image.put_image(&first.raw), 1);
    checkAll();
    ASSERT_EQ(image.put_image(&second.raw), 1);
    checkAll();

    EXPECT_EQ(image.redGreenRow(Img::Image::WEXO, 1, 4, 4), nullptr);
    EXPECT_THROW(image.redGreenRow(Img::Image::RED_OVER_GREEN, 3, 0, 2), std::out_of_range);
    EXPECT_THROW(image.redGreenRow(Img::Image::WEXO, 1, -1, 2), std::out_of_range);
    EXPECT_THROW(image.redGreenRow(Img::Image::RED_OVER_GREEN, 1, 0, 13), std::out_of_range);
}

TEST(AnalysisImage, ColumnBufferGivesTheSameImageAsTheFrame)
{
    Frame frame(6, 4, RawImage::bg, [](int r, int c) { return (unsigned short)(200 + 37 * r + 11 * c); });
    std::vector<std::vector<short>> buffer(6, std::vector<short>(4));
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 4; ++r)
            buffer[c][r] = short(200 + 37 * r + 11 * c);
    Img::Image fromFrame, fromBuffer;
    ASSERT_EQ(fromFrame.put_image(&frame.raw), 1);
    ASSERT_EQ(fromBuffer.put_image(buffer, RawImage::bg), 1);
    for (short ch = 0; ch < 3; ++ch)
        for (short r = 0; r < 4; ++r)
            EXPECT_EQ(fromFrame.getImageRow(ch, r, 0, 6), fromBuffer.getImageRow(ch, r, 0, 6));
}

}  // namespace
