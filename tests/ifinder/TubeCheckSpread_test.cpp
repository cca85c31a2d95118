// The tube check's patch-spread tests: seven 400-column patches against the first (isTubeSpun) and
// two 80-column patches before a column (checkStandardDev), on frames whose patches hold a stripe
// of a chosen contrast on a flat ground.
#include "SyntheticTubes.h"
#include "support/LogCapture.h"

#include "ifinder/Patch.h"
#include "ifinder/TubeCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace SyntheticTubes;

namespace {

// The patches read the 40 rows from row 80: the stripes lie on exactly those rows, so a patch
// moved by a row or a column reads a different spread.
constexpr int PATCH_ROW = 80;
constexpr int PATCH_ROWS = 40;

struct Stripe {
    int start;
    int end;
    Colour colour;
};

// A frame of colour `ground` with the stripes on rows 80 to 119.
TubeLayout stripedFrame(Colour ground, const std::vector<Stripe>& stripes)
{
    TubeLayout layout;
    layout.tubeTop = PATCH_ROW;
    layout.tubeBottom = PATCH_ROW + PATCH_ROWS - 1;
    layout.shadeDrop = 0;
    layout.background = ground;
    layout.bands = {{0, ground}};
    for (const Stripe& s : stripes) {
        layout.bands.push_back({s.start, s.colour});
        layout.bands.push_back({s.end, ground});
    }
    return layout;
}

double spreadOf(FullAnalysis& analysis, int firstColumn, int width)
{
    Patch patch(PATCH_ROW, firstColumn, PATCH_ROWS, width, analysis.image);
    double r = 0, g = 0, b = 0;
    patch.getSd(r, g, b);
    return r + g + b;
}

// ---- isTubeSpun ----

constexpr double GROUND = 300;
const Colour GROUND_COLOUR{GROUND, GROUND, GROUND};

// Patch k covers columns 400k to 400k + 399; its stripe lies on the middle 200 columns.
enum class Kind { FLAT, REFERENCE, WIDE };

Stripe stripeIn(int patch, Colour colour)
{
    return {patch * 400 + 100, patch * 400 + 300, colour};
}

// The reference stripe with red raised by `red` over the ground: the first patch's spread grows
// with it by about half a unit per unit.
Colour referenceColour(double red)
{
    return {GROUND + red, GROUND + 300, GROUND + 300};
}

// A patch spreading far more than any reference used here (about 900).
const Colour WIDE_COLOUR{GROUND + 600, GROUND + 600, GROUND + 600};

TubeLayout spreadFrame(Colour reference, const std::vector<Kind>& laterPatches)
{
    std::vector<Stripe> stripes{stripeIn(0, reference)};
    for (size_t i = 0; i < laterPatches.size(); ++i)
        if (laterPatches[i] == Kind::WIDE)
            stripes.push_back(stripeIn(int(i) + 1, WIDE_COLOUR));
    return stripedFrame(GROUND_COLOUR, stripes);
}

// The red raise that puts the first patch's spread in [target, target + 1).
double referenceRedFor(int target)
{
    double low = 0, high = 1000;
    while (high - low > 1) {
        const double mid = std::floor((low + high) / 2);
        TubeAnalysis tube(spreadFrame(referenceColour(mid), {}));
        (spreadOf(*tube.analysis, 0, 400) < target ? low : high) = mid;
    }
    return high;
}

struct SpunCase {
    const char* name;
    int reference;  // the first patch's spread truncated; -1 for a spread below 1
    std::vector<Kind> later;
    bool spun;
    int spunCount;
    int unspunCount;
    QStringList verdicts;  // the verdict lines written, in order
};

}  // namespace

TEST(TubeCheckSpread, IsTubeSpunCountsPatchesAgainstTheFirstPatchsTruncatedSpread)
{
    using K = Kind;
    const QString spunTube = QStringLiteral(" ----- SPUN TUBE -----");
    const QString noIdea = QStringLiteral(" ----- I HAVE NO IDEA WHAT THIS TUBE IS -----");
    const QString unspunGuess = QStringLiteral(" -----UNSPUN TUBE , I THINK-----");
    const QString spunGuess = QStringLiteral(" ----- SPUN TUBE , I THINK-----");
    const SpunCase cases[] = {
        {"six flatter patches", 500, {K::FLAT, K::FLAT, K::FLAT, K::FLAT, K::FLAT, K::FLAT}, true, 6, 0, {spunTube}},
        {"five of six flatter", 500, {K::FLAT, K::WIDE, K::FLAT, K::FLAT, K::FLAT, K::FLAT}, true, 5, 1, {spunTube}},
        {"four of six flatter", 500, {K::FLAT, K::WIDE, K::FLAT, K::WIDE, K::FLAT, K::FLAT}, false, 4, 2, {noIdea}},
        {"four flatter, reference 501", 501, {K::WIDE, K::FLAT, K::FLAT, K::FLAT, K::WIDE, K::FLAT}, false, 4, 2,
         {noIdea, spunGuess}},
        {"four wider, reference 500", 500, {K::WIDE, K::FLAT, K::WIDE, K::WIDE, K::FLAT, K::WIDE}, false, 2, 4,
         {noIdea}},
        {"four wider, reference 499", 499, {K::WIDE, K::FLAT, K::WIDE, K::WIDE, K::FLAT, K::WIDE}, false, 2, 4,
         {noIdea, unspunGuess}},
        // Most patches spreading more than the first is an unspun tube: never reported spun.
        {"five wider", 500, {K::WIDE, K::WIDE, K::FLAT, K::WIDE, K::WIDE, K::WIDE}, false, 1, 5, {}},
        {"six wider", 500, {K::WIDE, K::WIDE, K::WIDE, K::WIDE, K::WIDE, K::WIDE}, false, 0, 6, {}},
        // A first patch spreading less than 1 counts as 0, which the flat patches equal exactly:
        // they count neither way.
        {"flat patches equal the truncated reference", -1, {K::FLAT, K::FLAT, K::FLAT, K::FLAT, K::FLAT, K::FLAT},
         false, 0, 0, {noIdea}},
    };
    const double red499 = referenceRedFor(499);
    const double red500 = referenceRedFor(500);
    const double red501 = referenceRedFor(501);
    for (const SpunCase& c : cases) {
        // Below 1: a stripe one unit redder than the ground.
        const Colour stripe = c.reference == 499   ? referenceColour(red499)
                                 : c.reference == 500 ? referenceColour(red500)
                                 : c.reference == 501 ? referenceColour(red501)
                                                      : Colour{GROUND + 1, GROUND, GROUND};
        TubeAnalysis tube(spreadFrame(stripe, c.later));
        const double reference = spreadOf(*tube.analysis, 0, 400);
        ASSERT_EQ(int(reference), std::max(c.reference, 0)) << c.name << ": " << reference;
        if (c.reference < 0) {
            ASSERT_GT(reference, 0.0) << c.name;
        }

        LogCapture log;
        TubeCheck check(tube.analysis.get());
        EXPECT_EQ(check.isTubeSpun(), c.spun) << c.name;
        EXPECT_TRUE(log.contains(QStringLiteral("spunCnt = %1").arg(c.spunCount))) << c.name;
        EXPECT_TRUE(log.contains(QStringLiteral("unspunCnt = %1").arg(c.unspunCount))) << c.name;
        QStringList verdicts;
        for (const QString& line : log.lines())
            for (const QString& verdict : {spunTube, noIdea, unspunGuess, spunGuess})
                if (line.startsWith(verdict + QStringLiteral(" :")))
                    verdicts << verdict;
        EXPECT_EQ(verdicts, c.verdicts) << c.name;
    }
}

// ---- checkStandardDev ----

namespace {

constexpr int COLUMN = 1000;
// Stripes well inside the two patches [COLUMN - 120, COLUMN - 40) and [COLUMN - 40, COLUMN + 40),
// 80 columns apart, on a black ground: a second stripe of exactly k times the first's values is
// demosaiced to exactly k times its pixels, so the spread ratio is exactly k.
const Colour FIRST_STRIPE{100, 120, 80};

Colour times(Colour c, double k)
{
    return {c.r * k, c.g * k, c.b * k};
}

struct NeighbourCase {
    const char* name;
    Colour first;
    Colour second;
    bool wider;
    bool exactlyTwice = false;
};

}  // namespace

TEST(TubeCheckSpread, CheckStandardDevNeedsTheLaterPatchToSpreadMoreThanTwiceTheEarlier)
{
    const NeighbourCase cases[] = {
        {"exactly twice", FIRST_STRIPE, times(FIRST_STRIPE, 2), false, true},
        {"just over twice", FIRST_STRIPE, {201, 240, 160}, true},
        {"three times", FIRST_STRIPE, times(FIRST_STRIPE, 3), true},
        {"the earlier three times the later", times(FIRST_STRIPE, 3), FIRST_STRIPE, false},
    };
    for (const NeighbourCase& c : cases) {
        TubeAnalysis tube(stripedFrame({0, 0, 0}, {{COLUMN - 100, COLUMN - 60, c.first}, {COLUMN - 20, COLUMN + 20, c.second}}));
        const double first = spreadOf(*tube.analysis, COLUMN - 120, 80);
        const double second = spreadOf(*tube.analysis, COLUMN - 40, 80);
        if (c.exactlyTwice) {
            ASSERT_EQ(second, 2.0 * first) << "the doubled stripe spreads exactly twice as much";
        }
        TubeCheck check(tube.analysis.get());
        EXPECT_EQ(check.checkStandardDev(COLUMN), c.wider) << c.name << ": " << second << " against " << first;
    }
}
