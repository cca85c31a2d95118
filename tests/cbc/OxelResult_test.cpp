// Tests of one result's validity: limits, forcing errors, locking, derived mapping, fixed width.
#include "cbc/OxelError.h"
#include "cbc/OxelResult.h"
#include "CbcTestSupport.h"

#include <gtest/gtest.h>

namespace {
// Arguments are name, format, L1-under limit, under limit, over limit. PLT has an L1 band; HCT has
// none, since both lower limits are 15.
OxelResult plt() { return OxelResult("PLT", "%4.0f", 20.0, 10.0, 999.0); }
OxelResult hct() { return OxelResult("HCT", "%4.1f", 15.0, 15.0, 65.0); }
OxelResult grans() { return OxelResult("GRANS", "%4.1f", 0.8, 0.6, 70.0); }
OxelDerivedResult wbc() { return OxelDerivedResult("WBC", "%4.1f", 1.6, 1.6, 99.9); }
// Every forcing error shares id 1 and is non-terminal and shown; only the validity it forces
// matters in these tests.
OxelError forcing(OxelResult::valid v) { return OxelError(1, OxelError::ASSAY, false, QStringLiteral("x"), OxelError::SHOWN, v); }

struct LimitCase {
    OxelResult (*make)();
    double value;
    OxelResult::valid expected;
};
}  // namespace

TEST(OxelResult, SetDerivesValidityFromStrictLimits)
{
    const LimitCase cases[] = {
        {plt, 15.0, OxelResult::L1Under},  {plt, 9.99, OxelResult::Under},  {plt, 10.0, OxelResult::L1Under},
        {plt, 20.0, OxelResult::Valid},    {plt, 999.0, OxelResult::Valid}, {plt, 999.5, OxelResult::Over},
        {plt, -1.0, OxelResult::Unfound},  {hct, 14.9, OxelResult::Under},  {hct, 15.0, OxelResult::Valid},
        {hct, 65.0, OxelResult::Valid},    {hct, 65.01, OxelResult::Over},  {hct, -0.5, OxelResult::Under},
        {grans, 0.6, OxelResult::L1Under}, {grans, 0.59, OxelResult::Under}, {grans, 0.8, OxelResult::Valid},
    };
    for (const LimitCase& c : cases) {
        OxelResult result = c.make();
        result.set(c.value);
        EXPECT_EQ(result.validity(), c.expected) << result.name() << " " << c.value;
        EXPECT_EQ(result.getValidity(), c.expected) << result.name() << " " << c.value;
        EXPECT_EQ(result.get(), c.value);
    }
}

TEST(OxelResult, ConstructionAndInit)
{
    OxelResult result = plt();
    EXPECT_EQ(result.get(), -1.0);
    EXPECT_EQ(result.getUb(), -99.0);
    EXPECT_EQ(result.validity(), OxelResult::Unfound);
    EXPECT_FALSE(result.validityLocked);

    OxelError error = forcing(OxelResult::NoReport);
    error.addAffectedParameter(&result);
    result.set(250.0);
    result.setUb(12.0);
    result.validityLocked = true;
    // init clears the value, the ub (back to −99), the validity and the lock, but keeps error
    // links and limits.
    result.init();
    EXPECT_EQ(result.get(), -1.0);
    EXPECT_EQ(result.validity(), OxelResult::Unfound);
    EXPECT_FALSE(result.validityLocked);
    EXPECT_EQ(result.getUb(), -99.0);
    EXPECT_EQ(result.errors().size(), 1);
    EXPECT_EQ(result.overLimit(), 999.0);
}

TEST(OxelResult, NoReportSurvivesSetUntilRecomputed)
{
    OxelResult result = hct();
    result.setValidity(OxelResult::NoReport);
    result.set(40.0);
    EXPECT_EQ(result.get(), 40.0);
    EXPECT_EQ(result.validity(), OxelResult::NoReport);
    // set leaves a stored NoReport in place, but getValidity recomputes from the value and answers
    // Valid.
    EXPECT_EQ(result.getValidity(), OxelResult::Valid);
}

TEST(OxelResult, ActiveErrorsForceTheLargestValidity)
{
    OxelResult result = hct();
    OxelError under = forcing(OxelResult::Under);
    OxelError noReport = forcing(OxelResult::NoReport);
    OxelError forceTrue = forcing(OxelResult::ForceTrue);
    under.addAffectedParameter(&result);
    noReport.addAffectedParameter(&result);
    forceTrue.addAffectedParameter(&result);
    result.set(40.0);

    EXPECT_EQ(result.getValidity(), OxelResult::Valid) << "inactive errors force nothing";
    // Several active errors force the largest validity in enum order: Under, then NoReport, then
    // ForceTrue. Inactive ones force nothing.
    under.setError();
    EXPECT_EQ(result.getValidity(), OxelResult::Under);
    noReport.setError();
    EXPECT_EQ(result.getValidity(), OxelResult::NoReport);
    forceTrue.setError();
    EXPECT_EQ(result.getValidity(), OxelResult::ForceTrue);
    forceTrue.clearError();
    noReport.clearError();
    result.set(70.0);
    EXPECT_EQ(result.validity(), OxelResult::Over);
    // The stored Over from the limits gives way to the active Under error.
    EXPECT_EQ(result.getValidity(), OxelResult::Under) << "an active Under error turns Over into Under";

    OxelResult empty = hct();
    EXPECT_EQ(empty.getValidity(), OxelResult::Unfound);
    noReport.addAffectedParameter(&empty);
    noReport.setError();
    EXPECT_EQ(empty.getValidity(), OxelResult::NoReport) << "an error counts even without a value";
}

TEST(OxelResult, LockedValidityStands)
{
    OxelResult result = hct();
    result.setValidity(OxelResult::Valid);
    // Without the lock, setValidity is overwritten by the recomputation, here to Unfound because
    // no value was set.
    EXPECT_EQ(result.getValidity(), OxelResult::Unfound) << "unlocked: recomputed from the missing value";

    OxelError noReport = forcing(OxelResult::NoReport);
    noReport.addAffectedParameter(&result);
    result.setValidity(OxelResult::Valid);
    result.validityLocked = true;
    EXPECT_EQ(result.getValidity(), OxelResult::Valid);
    noReport.setError();
    // A locked validity ignores even an active NoReport error.
    EXPECT_EQ(result.getValidity(), OxelResult::Valid);
}

TEST(OxelResult, DerivedResultReportsOverAndUnderAsNoReport)
{
    OxelDerivedResult over = wbc();
    over.set(120.0);
    EXPECT_EQ(over.getValidity(), OxelResult::NoReport);
    EXPECT_EQ(over.validity(), OxelResult::Over) << "the field keeps Over";

    OxelDerivedResult under = wbc();
    under.set(1.0);
    EXPECT_EQ(under.getValidity(), OxelResult::NoReport);
    EXPECT_EQ(under.validity(), OxelResult::Under);

    OxelDerivedResult lockedOver = wbc();
    lockedOver.setValidity(OxelResult::Over);
    lockedOver.validityLocked = true;
    EXPECT_EQ(lockedOver.getValidity(), OxelResult::NoReport);

    OxelDerivedResult plymphs("PLYMPHS", "%4.0f", 0.0, 0.0, 100.0);
    plymphs.set(40.0);
    plymphs.setValidity(OxelResult::L1Under);
    plymphs.validityLocked = true;
    // L1Under is not remapped, even on a derived result.
    EXPECT_EQ(plymphs.getValidity(), OxelResult::L1Under);

    // Through the base class the override still answers.
    OxelResult& base = over;
    // getValidity is virtual, so the derived mapping applies through a base reference.
    EXPECT_EQ(base.getValidity(), OxelResult::NoReport);
}

TEST(OxelResult, LinksAreKeptOnce)
{
    OxelResult result = hct();
    OxelError error = forcing(OxelResult::NoReport);
    error.addAffectedParameter(&result);
    error.addAffectedParameter(&result);
    result.associateWithError(&error);
    EXPECT_EQ(result.errors().size(), 1);
    result.disassociateFromError(&error);
    EXPECT_TRUE(result.errors().isEmpty());
}

TEST(OxelResult, FixedWidthTextOrAsterisks)
{
    char buffer[80];
    OxelResult result = hct();
    result.set(123.4);
    // The text must fit in size−1 characters plus the terminator. "123.4" needs 6, so sizes 4 and
    // 5 yield size−1 asterisks.
    EXPECT_STREQ(result.tostring(buffer, 4), "***");
    EXPECT_STREQ(result.tostring(buffer, 6), "123.4");
    EXPECT_STREQ(result.tostring(buffer, 5), "****");

    OxelResult platelets = plt();
    platelets.set(253.4);
    // %4.0f pads 253.4 to " 253".
    EXPECT_STREQ(platelets.tostring(buffer, 8), " 253");

    // Longer than the 64-byte working buffer: too long whatever the size given.
    result.set(1e100);
    // 1e100 formats longer than 64 bytes, so all 79 usable characters become asterisks.
    EXPECT_STREQ(result.tostring(buffer, 80), std::string(79, '*').c_str());

    buffer[0] = 'x';
    // With size 0, not even a terminator fits, so the buffer is untouched.
    result.tostring(buffer, 0);
    EXPECT_EQ(buffer[0], 'x') << "no room at all: nothing written";
}

TEST(OxelResult, ValidityLogLines)
{
    OxelResult result = hct();
    result.set(40.0);
    StderrCapture capture;
    result.getValidity();
    result.setValidity(OxelResult::L1Under);
    result.setValidity(OxelResult::ForceTrue);
    const QList<ConsoleLine> lines = consoleLines(capture);
    // The numbers in the log are the integer validity codes: 1 is Valid after set(40), 3 is
    // L1Under and 6 is ForceTrue.
    EXPECT_EQ(textsOf(lines, QStringLiteral("determineValidity")),
              QStringList({"Start - HCT, value, validity = 40, 1", "HCT, value = 40", "End - HCT, value, validity = 40, 1"}));
    EXPECT_EQ(textsOf(lines, QStringLiteral("setValidity")),
              QStringList({"validity, v = 3, 3", "Setting HCT to L1 Under", "validity, v = 6, 6"}));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first().file, QStringLiteral("OxelResult.cpp"));
}
