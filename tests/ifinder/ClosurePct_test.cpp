// Tests of the closure finder's class-wide rise fraction while searches run.
#include "DebugCapture.h"
#include "LandmarkTube.h"
#include "RodAnalysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A rendered tube with every finder before the closure run, as the interface search runs them.
struct ClosureTube : LandmarkTube {
    explicit ClosureTube(quint32 layoutSeed) : LandmarkTube(SpunTubeParams::draw(layoutSeed))
    {
        render();
        placeFromLayout();
        findFloatTop();
        putBuffyCentre();
        findFloatBottom();
    }
    // The band votes and the closure column of one search.
    QString search()
    {
        findClosure();
        return interfaces.closure.list() + QStringLiteral(" -> ") + QString::number(interfaces.closure.get());
    }
};

// Puts the class-wide fraction back to its default when a test ends.
struct PctRestore {
    ~PctRestore() { Closure::setClosurePct(Closure::DEFAULT_CLOSURE_PCT); }
};

TEST(ClosurePct, DefaultIsSeventeenPercent)
{
    EXPECT_EQ(Closure::getClosurePct(), 0.17);
    EXPECT_EQ(Closure::DEFAULT_CLOSURE_PCT, 0.17);
}

// Two searches run while another thread keeps switching the fraction between two values: each
// gives exactly what a search alone gives with one of the two values, never a mix of both.
TEST(ClosurePct, EachSearchKeepsTheValueItStartedWith)
{
    QuietDebug quiet;
    PctRestore restore;
    const double values[2] = {0.17, 0.45};
    const quint32 seeds[2] = {101, 102};
    QString alone[2][2];
    for (int t = 0; t < 2; ++t) {
        for (int v = 0; v < 2; ++v) {
            Closure::setClosurePct(values[v]);
            alone[t][v] = ClosureTube(seeds[t]).search();
        }
        // The two values give different band votes, so a mix would show.
        ASSERT_NE(alone[t][0], alone[t][1]);
    }

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ClosureTube first(seeds[0]);
        ClosureTube second(seeds[1]);
        QString found[2];
        std::atomic<int> running{2};
        std::thread a([&] {
            found[0] = first.search();
            --running;
        });
        std::thread b([&] {
            found[1] = second.search();
            --running;
        });
        for (int flip = 0; running.load() > 0; ++flip) {
            Closure::setClosurePct(values[flip % 2]);
            std::this_thread::yield();
        }
        a.join();
        b.join();
        for (int t = 0; t < 2; ++t)
            EXPECT_TRUE(found[t] == alone[t][0] || found[t] == alone[t][1]) << found[t].toStdString();
    }
}

}  // namespace
