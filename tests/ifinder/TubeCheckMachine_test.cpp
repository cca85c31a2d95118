// The tube check machine: its log lines, version, failure outcomes, and tCheck's use of them.
#include "SyntheticTubes.h"

#include "cbc/OxelError.h"
#include "ifinder/Interface.h"
#include "ifinder/TubeCheck.h"
#include "ifinder/interfaces/CenterLine.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace SyntheticTubes;

namespace {

TubeLayout narrowLayout(int width)
{
    TubeLayout layout;
    layout.width = width;
    layout.bands = {{0, {2300, 2700, 1200}}};
    return layout;
}

TEST(TubeCheckMachine, VersionTagIsReportedSecond)
{
    EXPECT_EQ(TubeCheck::_VERSION, QStringLiteral("tc.01.12.20140311"));
    EXPECT_EQ(FullAnalysis::getVersions().at(1), TubeCheck::_VERSION);
}

TEST(TubeCheckMachine, EachStepLogsItsStateOnEntryAndTheOutcomeIsLogged)
{
    TubeAnalysis tube(SpunTube().layout());
    ASSERT_EQ(tube.analysis->tubeCheck->start(), TubeCheck::SPUN);
    const QStringList entries = tube.debug.messages().filter(QStringLiteral(": on entry"));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0].endsWith(QLatin1String(": FIND_CENTERLINE: on entry\" ")));
    EXPECT_TRUE(entries[1].endsWith(QLatin1String(": VERIFY_SPUN_TUBE_PROFILE: on entry\" ")));
    EXPECT_TRUE(entries[2].endsWith(QLatin1String(": FILL_LINE_LOCALE: on entry\" ")));
    EXPECT_TRUE(tube.debug.messages().last().contains(QLatin1String(": TUBE_PRESENT_SPUN\"")));
    EXPECT_FALSE(tube.debug.messages().filter(QStringLiteral("Found CenterLINE: 100")).isEmpty());
}

// A machine whose step leaves a state outside the table, as a fault in a step would.
class StrayStateCheck : public TubeCheck {
public:
    using TubeCheck::TubeCheck;
    int theFSM() override
    {
        ++steps;
        state = 9;
        return TubeCheck::theFSM();
    }
    int steps = 0;
};

TEST(TubeCheckMachine, AStateOutsideTheTableEndsWithOutcomeFiveInsteadOfLooping)
{
    TubeAnalysis tube(SpunTube().layout());
    StrayStateCheck check(tube.analysis.get());
    EXPECT_EQ(check.start(), TubeCheck::EXCEPTION);
    EXPECT_EQ(check.steps, 1);
    EXPECT_TRUE(tube.debug.has(QStringLiteral("\n-----\tUnexpected TUBECHECK state\n-----")) ||
                !tube.debug.messages().filter(QStringLiteral("Unexpected TUBECHECK state")).isEmpty());
    EXPECT_FALSE(tube.debug.messages().filter(QStringLiteral("DEFAULT: Unexpected TUBECHECK state: on entry")).isEmpty());
}

TEST(TubeCheckMachine, ReadsOutsideTheImageEndTheCheckWithOutcomeFive)
{
    // 700 columns: the centre line's profile at column 740 lies outside the image.
    TubeAnalysis narrow(narrowLayout(700));
    EXPECT_EQ(narrow.analysis->tubeCheck->start(), TubeCheck::EXCEPTION);
    EXPECT_TRUE(narrow.debug.messages().filter(QStringLiteral("TUBE_PRESENT")).isEmpty());

    // The reference-tube test with the centre row never set has empty profiles.
    TubeAnalysis tube(SpunTube().layout());
    EXPECT_THROW(tube.analysis->tubeCheck->isALumogen(), std::out_of_range);
}

struct TCheckCase {
    const char* name;
    TubeLayout layout;
    int result;
    int tubeType;
    bool floatError;
};

TEST(TubeCheckMachine, TCheckTurnsTheOutcomeIntoItsResultAndTubeType)
{
    TubeLayout floatUp;
    floatUp.bands = {{0, {150, 150, 150}}, {200, {2300, 2700, 1200}}, {2000, {500, 550, 300}},
                     {2100, {1800, 700, 400}}, {2390, {3000, 3900, 3000}}};
    const TCheckCase cases[] = {
        {"spun", SpunTube().layout(), FullAnalysis::ANALYZE, BoxOInterfaces::HUMAN_BLOOD, false},
        {"float not descended", floatUp, FullAnalysis::SPIN, BoxOInterfaces::LUMOGEN, true},
        {"exception", narrowLayout(700), FullAnalysis::ERROR, BoxOInterfaces::UNCLASSIFIED, false},
    };
    for (const TCheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        TubeAnalysis tube(c.layout);
        FullAnalysis& a = *tube.analysis;
        EXPECT_EQ(a.tCheck(), c.result);
        EXPECT_EQ(a.interfaces.tubeType, c.tubeType);
        const OxelError* error = a.resultSet.getError(OxelResultSet::FLOAT_NOT_DESCENDED);
        EXPECT_EQ(error && error->active(), c.floatError);
        // Only a spun tube gets a step: the interface search.
        EXPECT_EQ(a.analyzer != nullptr, c.result == FullAnalysis::ANALYZE);
        // The scan along the centre row is set up for every outcome but the exception.
        EXPECT_EQ(a.scan.empty(), c.result == FullAnalysis::ERROR);
    }
}

}  // namespace
