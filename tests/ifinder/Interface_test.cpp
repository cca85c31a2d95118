// The finder base's members: construction values, windows, chunk text and the position tests.
#include "ifinder/Interface.h"

#include "DebugCapture.h"
#include "ScanTestImages.h"

#include <gtest/gtest.h>

class FinderBase : public ::testing::Test {
protected:
    std::unique_ptr<Img::Image> image = ScanTestImages::uniform(4, 4);
    BoxOInterfaces interfaces;
    Interface finder{*image, interfaces, true};
};

// Each case sets value and length and reads both back, so the finder's own starting values are
// pinned here before any setter or window call changes them.
TEST_F(FinderBase, StartsWithItsConstructionValues)
{
    EXPECT_EQ(finder.chunkRows, 0);
    EXPECT_TRUE(finder.chunkPositions.empty());
    EXPECT_TRUE(finder.slidingChunks);
    EXPECT_FALSE(finder.found);
    EXPECT_EQ(&finder.image, image.get());
    EXPECT_EQ(&finder.interfaces, &interfaces);
    EXPECT_EQ(finder.windowStart, -1);
    EXPECT_EQ(finder.windowEnd, -1);
    EXPECT_EQ(finder.slope, -1.0);
    EXPECT_EQ(finder.minIntensity, -1);
    EXPECT_EQ(finder.maxIntensity, -1);
    // centerRowOffset 35 and gaussianRadius 6 are the construction values, and the filter below is
    // built with the same radius of 6.
    EXPECT_EQ(finder.centerRowOffset, 35);
    EXPECT_EQ(finder.gaussianRadius, 6);
    EXPECT_FALSE(finder.direction);
    EXPECT_EQ(finder.position, -1.0);
    EXPECT_EQ(finder.platsLoc, -1);
    EXPECT_EQ(finder.lmsLoc, -1);
    EXPECT_EQ(finder.gransLoc, -1);
    EXPECT_FALSE(finder.buffy);
    EXPECT_EQ(finder.markers, interface_Node::instance());
    EXPECT_EQ(finder.filter.getRadius(), 6.0);
    EXPECT_EQ(finder.filter.getKernel().size(), 7u);
    // The base finder searches nothing: even with a null analysis its findInterface returns false.
    EXPECT_FALSE(finder.findInterface(nullptr));

    // The third constructor argument alone decides slidingChunks, so false gives a stepping finder
    // with the same other values.
    Interface stepping(*image, interfaces, false);
    EXPECT_FALSE(stepping.slidingChunks);
}

TEST_F(FinderBase, SettersStoreTheirArguments)
{
    finder.setBuffy(true);
    finder.setDirection(true);
    finder.setMinIntensity(100);
    finder.setMaxIntensity(3000);
    finder.setSlope(-2.5);
    finder.setInPG(1400, 1500, 1600);
    EXPECT_TRUE(finder.buffy);
    EXPECT_TRUE(finder.direction);
    EXPECT_EQ(finder.minIntensity, 100);
    EXPECT_EQ(finder.maxIntensity, 3000);
    EXPECT_EQ(finder.slope, -2.5);
    EXPECT_EQ(finder.platsLoc, 1400);
    EXPECT_EQ(finder.lmsLoc, 1500);
    EXPECT_EQ(finder.gransLoc, 1600);
}

// A requested bound of 0 or less keeps the old one, then a start above the end is swapped: 900,0
// keeps end 400, so the window 900..400 becomes 400..900 with a second log line.
TEST_F(FinderBase, SetWindowKeepsBoundsOfZeroOrLessAndSwapsACrossover)
{
    struct Case { short startBefore, endBefore, start, end, startAfter, endAfter; bool swapped; };
    const Case cases[] = {
        {300, 400, 0, 0, 300, 400, false},
        {300, 400, -10, 350, 300, 350, false},
        {300, 400, 900, 500, 500, 900, true},
        {300, 400, 900, 0, 400, 900, true},  // the kept end lies below the new start
        {-1, -1, 100, 200, 100, 200, false},
        {-1, -1, 0, 200, -1, 200, false},
    };
    for (const Case& c : cases) {
        // The capture is made anew in each pass, so the messages compared belong to this case's
        // call only.
        DebugCapture log;
        finder.windowStart = c.startBefore;
        finder.windowEnd = c.endBefore;
        finder.setWindow(c.start, c.end);
        EXPECT_EQ(finder.windowStart, c.startAfter) << c.start << "," << c.end;
        EXPECT_EQ(finder.windowEnd, c.endAfter) << c.start << "," << c.end;
        // The first line is logged for every call and shows the requested values, not the stored
        // ones.
        QStringList expected{QStringLiteral("Interface::setWindow start/end =  %1 ,  %2").arg(c.start).arg(c.end)};
        if (c.swapped)
            expected << QStringLiteral("Window crossover averted...\n");
        EXPECT_EQ(log.messages(), expected);
    }
}

// The window narrows to the overlap of old and new, and only when the request is ordered and
// overlaps or touches: 100..400 against 400..500 leaves 400..400.
TEST_F(FinderBase, SetWindowTightestNarrowsToTheIntersection)
{
    struct Case { short startBefore, endBefore, start, end, startAfter, endAfter; };
    const Case cases[] = {
        {300, 400, 100, 200, 300, 400},  // disjoint: unchanged
        {150, 400, 100, 200, 150, 200},
        {100, 400, 150, 300, 150, 300},
        {100, 400, 300, 200, 100, 400},  // reversed request: unchanged
        {100, 400, 400, 500, 400, 400},  // touching at one column
    };
    for (const Case& c : cases) {
        DebugCapture log;
        finder.windowStart = c.startBefore;
        finder.windowEnd = c.endBefore;
        finder.setWindowTightest(c.start, c.end);
        EXPECT_EQ(finder.windowStart, c.startAfter);
        EXPECT_EQ(finder.windowEnd, c.endAfter);
        QStringList expected{QStringLiteral("Interface::setWindowTightest Before: start, end =  %1 ,  %2")
                                 .arg(c.startBefore)
                                 .arg(c.endBefore)};
        // The After line appears only for a change, under the same three conditions the cases
        // follow; a disjoint or reversed request logs just the Before line.
        const bool changed = c.start <= c.end && c.start <= c.endBefore && c.startBefore <= c.end;
        if (changed)
            expected << QStringLiteral("Interface::setWindowTightest After: start, end =  %1 ,  %2")
                            .arg(c.startAfter)
                            .arg(c.endAfter);
        EXPECT_EQ(log.messages(), expected);
    }
}

// The row count leads and each position follows after a comma; 1234567 prints as 1.23457e+06, six
// significant digits.
TEST_F(FinderBase, ChunkOutputListsTheRowCountThenEveryPosition)
{
    finder.chunkRows = 10;
    EXPECT_EQ(finder.formatChunkOutput(), QStringLiteral("10"));
    finder.chunkPositions = {1234.5, 1236, -1, 1234567.0, 0.125};
    EXPECT_EQ(finder.formatChunkOutput(), QStringLiteral("10,1234.5,1236,-1,1.23457e+06,0.125"));
}

// A list passes if its range fits maxRange or if every step between neighbours fits maxStep; the
// empty list passes.
TEST_F(FinderBase, FirstDerivativeContinuity)
{
    struct Case { std::vector<double> positions; int maxRange, maxStep; bool continuous; };
    const Case cases[] = {
        {{}, 5, 1, true},
        {{1000, 1004, 1002}, 4, 1, true},           // range 4 within 4
        {{1000, 1010, 1020, 1030}, 20, 10, true},   // range too wide, steps of 10 allowed
        {{1000, 1010, 1021}, 20, 10, false},        // one step of 11
        {{1000}, 0, 0, true},
        {{-1, 1000, 1001}, 5, 2, true},             // -1 is left out of the range...
        {{-1, 1000, 1001}, 0, 2, false},            // ...but not out of the steps
    };
    // With {-1, 1000, 1001}, the -1 is left out of the range (1) but its step of 1001 still
    // counts, so the case fails only when the range limit is 0.
    for (const Case& c : cases) {
        finder.chunkPositions = c.positions;
        EXPECT_EQ(finder.isFirstDerivativeContinuous(c.maxRange, c.maxStep), c.continuous);
    }
}

// length comes in as the number of entries to use and goes out as the index of the first largest
// positive bend, or -1 when there is none; value gets that bend or 0.
TEST_F(FinderBase, MaxSecondDerivative)
{
    struct Case { std::vector<double> scan; double length; double lengthAfter; double value; };
    const Case cases[] = {
        {{0, 0, 5, 5}, 4, 1, 5},
        {{0, 0, 5, 5}, 1.0, -1, 0},
        {{0, 0, 5, 5}, 2.0, -1, 0},        // one first difference only
        {{0, 0, 5, 5}, 3.0, 1, 5},
        {{0, 1, 3, 6, 7}, 5, 1, 1},        // bends of 1, 1, -2: the first of the largest
        {{5, 4, 3, 2}, 4, -1, 0},          // straight line: no positive bend
        {{7}, 4, 4, 0},                    // too short: length untouched
    };
    for (const Case& c : cases) {
        std::vector<double> scan = c.scan;
        double length = c.length;
        // value starts at -9, so every case shows it is overwritten, with 0 even for the one-entry
        // scan whose length stays 4.
        double value = -9;
        finder.findMaxSecondDerivative(scan, length, value);
        EXPECT_EQ(length, c.lengthAfter);
        EXPECT_EQ(value, c.value);
    }
    // Asking for 5 entries of a 3-entry scan throws out_of_range instead of returning a result.
    std::vector<double> scan{0, 1, 2};
    double length = 5;
    double value = 0;
    EXPECT_THROW(finder.findMaxSecondDerivative(scan, length, value), std::out_of_range);
}
