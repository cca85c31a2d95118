// Tests of the result set: its results, the sample-error catalogue and the error operations.
#include "cbc/OxelResultSet.h"
#include "CbcTestSupport.h"

#include <gtest/gtest.h>

namespace {
using P = OxelResultSet::param;
// Listed in the param enum's order, so index i lines up with the rows and values tables below.
const P allParams[] = {OxelResultSet::HCT,   OxelResultSet::HGB,    OxelResultSet::MCHC,
                       OxelResultSet::PLT,   OxelResultSet::WBC,    OxelResultSet::GRANS,
                       OxelResultSet::LYMPHS, OxelResultSet::PGRANS, OxelResultSet::PLYMPHS};

// Casts any int, including ids missing from the catalogue such as 5 or −5, so lookups of absent
// errors can be tested.
OxelResultSet::errors id(int n) { return OxelResultSet::errors(n); }

// A value inside every limit of each result.
void fillValid(OxelResultSet& set)
{
    // Each value lies between its result's L1 limit and over limit, e.g. PLT 250 within 20..999,
    // so on their own all nine are Valid.
    const double values[] = {40.0, 13.0, 33.0, 250.0, 7.0, 4.0, 3.0, 57.0, 43.0};
    for (int i = 0; i < 9; ++i)
        set.getResult(allParams[i])->set(values[i]);
}

// getErrors lists active errors in catalogue order, not in the order they were set, which the
// primary-error test relies on.
QList<int> activeIds(const OxelResultSet& set)
{
    QList<int> ids;
    for (const OxelError* e : set.getErrors())
        ids.append(e->id());
    return ids;
}
}  // namespace

TEST(OxelResultSet, ResultsInParamOrderWithTheirLimitsAndFormats)
{
    struct Row {
        const char* name;
        const char* format;
        double l1, under, over;
        bool derived;
    };
    // Where l1 exceeds under (PLT 20/10, GRANS 0.8/0.6, LYMPHS 0.8/0.3), there is a band between
    // them that reads as L1Under.
    const Row rows[] = {
        {"HCT", "%4.1f", 15.0, 15.0, 65.0, false},  {"HGB", "%4.1f", 5.0, 5.0, 20.0, false},
        {"MCHC", "%4.1f", 25.0, 25.0, 37.3, true},  {"PLT", "%4.0f", 20.0, 10.0, 999.0, false},
        {"WBC", "%4.1f", 1.6, 1.6, 99.9, true},     {"GRANS", "%4.1f", 0.8, 0.6, 70.0, false},
        {"LYMPHS", "%4.1f", 0.8, 0.3, 99.9, false}, {"PGRANS", "%4.0f", 0.0, 0.0, 100.0, true},
        {"PLYMPHS", "%4.0f", 0.0, 0.0, 100.0, true},
    };
    auto set = makeResultSet(true);
    for (int i = 0; i < 9; ++i) {
        OxelResult* r = set->getResult(allParams[i]);
        EXPECT_STREQ(r->name(), rows[i].name);
        EXPECT_STREQ(r->format(), rows[i].format);
        EXPECT_EQ(r->l1UnderLimit(), rows[i].l1);
        EXPECT_EQ(r->underLimit(), rows[i].under);
        EXPECT_EQ(r->overLimit(), rows[i].over);
        EXPECT_EQ(dynamic_cast<OxelDerivedResult*>(r) != nullptr, rows[i].derived) << rows[i].name;
    }
    // An index outside the enum yields a placeholder result named "-none-", with value −1 and
    // Unfound, rather than a null pointer.
    for (int outside : {9, -1}) {
        OxelResult* none = set->getResult(P(outside));
        EXPECT_STREQ(none->name(), "-none-");
        EXPECT_EQ(none->get(), -1.0);
        EXPECT_EQ(none->getValidity(), OxelResult::Unfound);
    }
}

TEST(OxelResultSet, FreshSetIsEmpty)
{
    auto set = makeResultSet(true);
    for (P p : allParams)
        EXPECT_EQ(set->getResult(p)->getValidity(), OxelResult::Unfound);
    // A fresh set reports sample type 3 and no active error.
    EXPECT_EQ(set->sampleType(), 3);
    EXPECT_FALSE(set->errorFlag());
    EXPECT_TRUE(set->getErrors().isEmpty());
    EXPECT_EQ(set->getPrimaryError(), nullptr);
}

TEST(OxelResultSet, EverySetHasTerminalErrorsFromTheFirstOfTheProcessOn)
{
    // The control as the program leaves it between sets, from its start on.
    OxelResultSet first(QStringLiteral("sample"));
    // errorControl is a static shared by every set. Each set fixes its terminal flags from the
    // control in force when it is built. So underOtherControl, built under NONE, has none of them
    // terminal, whereas first and later keep theirs.
    EXPECT_EQ(OxelResultSet::errorControl, QStringLiteral("FULL"));
    OxelResultSet later(QStringLiteral("cal"));
    auto underOtherControl = makeResultSet(false);

    const int declaredTerminal[] = {1, 2, 7, 8, 9, 20, 30, 99};
    for (int n : declaredTerminal) {
        EXPECT_TRUE(first.getError(id(n))->terminal()) << n;
        EXPECT_TRUE(later.getError(id(n))->terminal()) << n;
        EXPECT_FALSE(underOtherControl->getError(id(n))->terminal()) << n;
    }
    // Even under FULL, some catalogue errors are not terminal, such as 10.
    EXPECT_FALSE(first.getError(OxelResultSet::NO_CLOSURE)->terminal());

    for (OxelResultSet* set : {&first, &later, underOtherControl.get()})
        fillValid(*set);
    // setError answers the error's terminal flag, not whether anything changed, so setting it
    // twice still answers true.
    EXPECT_TRUE(first.setError(OxelResultSet::LOW_FILL_ERROR));
    EXPECT_TRUE(first.setError(OxelResultSet::LOW_FILL_ERROR)) << "setting again answers the same";
    // Under NONE, the same error answers false yet is still activated, raises the flag, and forces
    // all nine results to NoReport.
    EXPECT_FALSE(underOtherControl->setError(OxelResultSet::LOW_FILL_ERROR));
    for (OxelResultSet* set : {&first, underOtherControl.get()}) {
        EXPECT_TRUE(set->getError(OxelResultSet::LOW_FILL_ERROR)->active());
        EXPECT_TRUE(set->errorFlag());
        for (P p : allParams)
            EXPECT_EQ(set->getResult(p)->getValidity(), OxelResult::NoReport) << p;
    }
}

TEST(OxelResultSet, CatalogueEntries)
{
    auto set = makeResultSet(true);
    struct Entry {
        int id;
        const char* text;
        OxelError::eType type;
        OxelError::eVisibility visibility;
        OxelResult::valid forced;
    };
    // Error 47 is hidden and forces Under. Error 100 forces ForceTrue. The other sampled entries
    // force NoReport.
    const Entry samples[] = {
        {0, "EQC Failure", OxelError::ASSAY, OxelError::SHOWN, OxelResult::NoReport},
        {1, "Low Fill Error", OxelError::LOW_FILL, OxelError::SHOWN, OxelResult::NoReport},
        {2, "High Fill Error", OxelError::HIGH_FILL, OxelError::SHOWN, OxelResult::NoReport},
        {6, "Unreadable Buffy Coat", OxelError::SAMPLE, OxelError::SHOWN, OxelResult::NoReport},
        {10, "Could Not Find Closure", OxelError::TUBE, OxelError::SHOWN, OxelResult::NoReport},
        {44, "Bad L/M Signature", OxelError::SAMPLE, OxelError::SHOWN, OxelResult::NoReport},
        {47, "L3 Too Small", OxelError::SAMPLE, OxelError::HIDDEN, OxelResult::Under},
        {56, "Meniscus Out Of Acceptable View", OxelError::SAMPLE, OxelError::SHOWN, OxelResult::NoReport},
        {100, "CBC Range Force True", OxelError::ASSAY, OxelError::HIDDEN, OxelResult::ForceTrue},
    };
    for (const Entry& e : samples) {
        const OxelError* error = set->getError(id(e.id));
        ASSERT_NE(error, nullptr) << e.id;
        EXPECT_EQ(error->text(), QLatin1String(e.text));
        EXPECT_EQ(error->type(), e.type) << e.id;
        EXPECT_EQ(error->visibility(), e.visibility) << e.id;
        EXPECT_EQ(error->forcedValidity(), e.forced) << e.id;
        EXPECT_FALSE(error->active());
    }
    int count = 0;
    // Counting over −5..120 shows the catalogue holds 46 errors with gaps, so neighbouring ids are
    // not guaranteed to exist.
    for (int n = -5; n <= 120; ++n)
        count += set->getError(id(n)) != nullptr;
    EXPECT_EQ(count, 46);
    for (int missing : {5, 21, 23, 29, 32, 39, 46, 57, 59, 61, 79, 82, 96, 101})
        EXPECT_EQ(set->getError(id(missing)), nullptr) << missing;
}

// Which results each error spoils, read through validity.
TEST(OxelResultSet, ErrorsSpoilExactlyTheResultsTheyAffect)
{
    struct Case {
        int id;
        QList<P> affected;
    };
    const QList<P> all(std::begin(allParams), std::end(allParams));
    auto allBut = [&](QList<P> excluded) {
        QList<P> r;
        for (P p : all)
            if (!excluded.contains(p))
                r.append(p);
        return r;
    };
    using S = OxelResultSet;
    const QList<P> buffy = {S::PLT, S::WBC, S::GRANS, S::PGRANS, S::LYMPHS, S::PLYMPHS};
    // 30 and 45 spoil nothing. 97 spoils all nine. 100 reaches only HCT and HGB. 6 skips HCT, MCHC
    // and WBC.
    const Case cases[] = {
        {12, allBut({S::PLT})},
        {13, allBut({S::HCT, S::PLT})},
        {14, allBut({S::HCT})},
        {22, {S::GRANS, S::PGRANS, S::PLYMPHS, S::WBC}},
        {31, {S::PLT}},
        {80, allBut({S::HCT})},
        {40, buffy},
        {44, buffy},
        {45, {}},
        {30, {}},
        {6, {S::HGB, S::GRANS, S::PGRANS, S::LYMPHS, S::PLYMPHS, S::PLT}},
        {49, {S::PLT}},
        {100, {S::HCT, S::HGB}},
        {97, all},
    };
    for (const Case& c : cases) {
        // A fresh set per case keeps exactly one error active, so each result shows either that
        // error's forcing or Valid.
        auto set = makeResultSet(false);
        fillValid(*set);
        set->setError(id(c.id));
        const OxelResult::valid forced = set->getError(id(c.id))->forcedValidity();
        for (P p : all) {
            OxelResult* r = set->getResult(p);
            OxelResult::valid expected = c.affected.contains(p) ? forced : OxelResult::Valid;
            // Derived results report Under as NoReport, so the expectation follows that mapping.
            if (expected == OxelResult::Under && dynamic_cast<OxelDerivedResult*>(r))
                expected = OxelResult::NoReport;
            EXPECT_EQ(r->getValidity(), expected) << "error " << c.id << " result " << r->name();
        }
    }
}

TEST(OxelResultSet, HiddenErrorIsListedButNotPrimary)
{
    auto set = makeResultSet(false);
    fillValid(*set);
    set->setError(OxelResultSet::L3_TOO_SMALL);
    EXPECT_EQ(activeIds(*set), QList<int>({47}));
    EXPECT_EQ(set->getPrimaryError(), nullptr);
    EXPECT_EQ(set->getResult(OxelResultSet::GRANS)->getValidity(), OxelResult::Under);
    EXPECT_EQ(set->getResult(OxelResultSet::WBC)->getValidity(), OxelResult::NoReport);
    // getValidity stored the forced Under in the field; only the derived mapping turned the
    // reported value into NoReport.
    EXPECT_EQ(set->getResult(OxelResultSet::WBC)->validity(), OxelResult::Under);
    EXPECT_EQ(set->getResult(OxelResultSet::LYMPHS)->getValidity(), OxelResult::Valid);
}

TEST(OxelResultSet, PrimaryErrorFollowsCatalogueOrder)
{
    auto set = makeResultSet(false);
    set->setError(OxelResultSet::JUNK_ON_FLOAT);
    set->setError(OxelResultSet::NO_CLOSURE);
    set->setError(OxelResultSet::L4_TOO_SMALL);
    // Set in the order 81, 10, 48, the errors are listed as 10, 81, 48. The primary is the first
    // shown active error in catalogue order, so clearing 10 hands it to 81.
    EXPECT_EQ(activeIds(*set), QList<int>({10, 81, 48}));
    ASSERT_NE(set->getPrimaryError(), nullptr);
    EXPECT_EQ(set->getPrimaryError()->id(), 10);
    set->clearError(OxelResultSet::NO_CLOSURE);
    EXPECT_EQ(set->getPrimaryError()->id(), 81);
}

TEST(OxelResultSet, ErrorFlagFollowsClearAndUnknownIds)
{
    auto set = makeResultSet(false);
    // An id absent from the catalogue is ignored: false is answered, the flag stays down, and
    // clearing it is harmless.
    EXPECT_FALSE(set->setError(id(5)));
    EXPECT_FALSE(set->errorFlag());
    set->clearError(id(5));

    set->setError(OxelResultSet::UNKNOWN_SAMPLE_ERROR);
    set->clearError(OxelResultSet::UNKNOWN_SAMPLE_ERROR);
    EXPECT_FALSE(set->errorFlag());

    set->setError(OxelResultSet::UNKNOWN_SAMPLE_ERROR);
    set->setError(OxelResultSet::HIGH_EXHAUST_TEMP);
    set->clearError(OxelResultSet::UNKNOWN_SAMPLE_ERROR);
    // The flag tracks whether any error remains active, not just the last one touched.
    EXPECT_TRUE(set->errorFlag());
    EXPECT_EQ(activeIds(*set), QList<int>({31}));

    // init deactivates every error and lowers the flag.
    set->init();
    EXPECT_FALSE(set->errorFlag());
    EXPECT_TRUE(set->getErrors().isEmpty());
}

TEST(OxelResultSet, InitTwiceKeepsOneLinkPerError)
{
    auto set = makeResultSet(true);
    set->init();
    set->init();
    // One link per catalogue error that affects the result.
    const int expected[] = {30, 34, 32, 38, 40, 40, 39, 41, 41};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(set->getResult(allParams[i])->errors().size(), expected[i]) << i;
    for (P p : allParams) {
        const QList<OxelError*>& links = set->getResult(p)->errors();
        // A set of the links being as large as the list proves no error is linked twice.
        EXPECT_EQ(QSet<OxelError*>(links.begin(), links.end()).size(), links.size());
    }
}

TEST(OxelResultSet, SiUnits)
{
    // HGB and MCHC are scaled by 0.621 (10 → 6.21). The other seven pass through unchanged.
    EXPECT_DOUBLE_EQ(OxelResultSet::toSIUnits(OxelResultSet::HGB, 10.0), 6.21);
    EXPECT_DOUBLE_EQ(OxelResultSet::toSIUnits(OxelResultSet::MCHC, 33.0), 33.0 * 0.621);
    for (P p : {OxelResultSet::HCT, OxelResultSet::PLT, OxelResultSet::WBC, OxelResultSet::GRANS,
                OxelResultSet::LYMPHS, OxelResultSet::PGRANS, OxelResultSet::PLYMPHS})
        EXPECT_EQ(OxelResultSet::toSIUnits(p, 250.0), 250.0);
}

TEST(OxelResultSet, CopyIsLinkedToItsOwnErrors)
{
    auto source = makeResultSet(true);
    fillValid(*source);
    source->setSampleType(1);
    source->setError(OxelResultSet::HIGH_EXHAUST_TEMP);
    source->getResult(OxelResultSet::WBC)->setValidity(OxelResult::L1Under);
    source->getResult(OxelResultSet::WBC)->validityLocked = true;

    // The copy must point at its own catalogue entries. Otherwise it would follow the source's
    // errors and dangle once the source is destroyed.
    auto copy = std::make_unique<OxelResultSet>(*source);
    for (P p : allParams) {
        const QList<OxelError*>& copied = copy->getResult(p)->errors();
        const QList<OxelError*>& original = source->getResult(p)->errors();
        ASSERT_EQ(copied.size(), original.size());
        for (int i = 0; i < copied.size(); ++i) {
            EXPECT_EQ(copied[i], copy->getError(OxelResultSet::errors(original[i]->id())));
            EXPECT_NE(copied[i], original[i]);
        }
    }

    // The copy's validities follow its own errors only, and survive the source.
    source->setError(OxelResultSet::EQC_FAILURE);
    EXPECT_EQ(copy->getResult(OxelResultSet::HCT)->getValidity(), OxelResult::Valid);
    source.reset();
    // Error 31, copied active, spoils PLT. WBC keeps its locked L1Under, and the terminal flags
    // come from the FULL-built source.
    EXPECT_EQ(copy->getResult(OxelResultSet::PLT)->getValidity(), OxelResult::NoReport);
    EXPECT_EQ(copy->getResult(OxelResultSet::WBC)->getValidity(), OxelResult::L1Under);
    EXPECT_EQ(copy->sampleType(), 1);
    EXPECT_TRUE(copy->errorFlag());
    EXPECT_TRUE(copy->getError(OxelResultSet::LOW_FILL_ERROR)->terminal());
    EXPECT_EQ(activeIds(*copy), QList<int>({31}));
    copy->setError(OxelResultSet::EQC_FAILURE);
    EXPECT_EQ(copy->getResult(OxelResultSet::HCT)->getValidity(), OxelResult::NoReport);
}

TEST(OxelResultSet, AssignmentRelinksToo)
{
    auto source = makeResultSet(true);
    fillValid(*source);
    source->setError(OxelResultSet::STREAMING_GRANS);
    // The target is built under NONE, yet after assignment it carries the source's terminal flags
    // and active errors.
    auto target = makeResultSet(false);
    *target = *source;
    source.reset();
    EXPECT_EQ(target->getResult(OxelResultSet::GRANS)->getValidity(), OxelResult::NoReport);
    EXPECT_EQ(target->getResult(OxelResultSet::HCT)->getValidity(), OxelResult::Valid);
    EXPECT_TRUE(target->getError(OxelResultSet::TUBE_THROWN)->terminal()) << "flags come with the copy";
    target->clearError(OxelResultSet::STREAMING_GRANS);
    // Clearing the copied error on the target restores GRANS, showing the target's links reach its
    // own entries.
    EXPECT_EQ(target->getResult(OxelResultSet::GRANS)->getValidity(), OxelResult::Valid);
}

// The count fixes WBC, %Granulocytes and %Lymphs+Monos; an error found after it still reaches
// them when it affects them, and never makes a result more reportable than it was.
TEST(OxelResultSet, AnErrorFoundAfterTheCountReachesTheResultsTheCountLocked)
{
    using S = OxelResultSet;
    struct Case {
        const char* name;
        int id;
        OxelResult::valid locked;  // the validity the count gave the three
        OxelResult::valid wbc, pgrans;  // what getValidity answers afterwards (PLYMPHS as PGRANS)
    };
    // Each case locks WBC, PGRANS and PLYMPHS at the count's validity, then raises one
    // non-terminal error after the count.
    const Case cases[] = {
        {"label check failed: no report", S::EQC_FAILURE, OxelResult::Valid, OxelResult::NoReport, OxelResult::NoReport},
        {"level-1 under becomes no report", S::EQC_FAILURE, OxelResult::L1Under, OxelResult::NoReport,
         OxelResult::NoReport},
        {"a forced under is no report for a derived result", S::L4_TOO_SMALL, OxelResult::Valid, OxelResult::NoReport,
         OxelResult::NoReport},
        {"an error that spares the three leaves them", S::HIGH_EXHAUST_TEMP, OxelResult::Valid, OxelResult::Valid,
         OxelResult::Valid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = makeResultSet(true);
        fillValid(*set);
        for (P p : {S::WBC, S::PGRANS, S::PLYMPHS}) {
            set->getResult(p)->setValidity(c.locked);
            set->getResult(p)->validityLocked = true;
        }
        // Like setError, setErrorAfterCount answers the error's terminal flag. It reaches locked
        // results when the error affects them, but the lock itself stays set.
        EXPECT_FALSE(set->setErrorAfterCount(id(c.id))) << "none of these is terminal";
        EXPECT_TRUE(set->getError(id(c.id))->active());
        EXPECT_TRUE(set->errorFlag());
        EXPECT_EQ(set->getResult(S::WBC)->getValidity(), c.wbc);
        EXPECT_EQ(set->getResult(S::PGRANS)->getValidity(), c.pgrans);
        EXPECT_EQ(set->getResult(S::PLYMPHS)->getValidity(), c.pgrans);
        EXPECT_TRUE(set->getResult(S::WBC)->validityLocked) << "the count's lock stays";
    }

    // Error 0 reaches all nine, and the record file's validity too.
    auto set = makeResultSet(true);
    fillValid(*set);
    for (P p : {S::WBC, S::PGRANS, S::PLYMPHS}) {
        set->getResult(p)->setValidity(OxelResult::Valid);
        set->getResult(p)->validityLocked = true;
    }
    set->setErrorAfterCount(S::EQC_FAILURE);
    // After EQC failure every result reads NoReport, both through getValidity and in the stored
    // field written to the record file.
    for (P p : allParams) {
        EXPECT_EQ(set->getResult(p)->getValidity(), OxelResult::NoReport) << set->getResult(p)->name();
        EXPECT_EQ(set->getResult(p)->validity(), OxelResult::NoReport) << set->getResult(p)->name();
    }
    // A terminal error answers terminal, as setError does.
    EXPECT_TRUE(makeResultSet(true)->setErrorAfterCount(S::LOW_FILL_ERROR));
    // An id absent from the catalogue answers false here too.
    EXPECT_FALSE(makeResultSet(true)->setErrorAfterCount(id(5))) << "no such error";
}
