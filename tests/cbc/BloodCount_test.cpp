// Tests of the blood count: a reference tube, species, early ends, zero bands, derived results.
#include "cbc/Cbc.h"
#include "CbcTestSupport.h"
#include "TubeLayout.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {
using S = OxelResultSet;

// Band lengths of a reference human tube whose fill factor F is 1: g = 40, l = 35, p = 100.
void setExampleLengths(CBC& cbc)
{
    cbc.len_RbcCloseToFloatBot = 8.0;
    cbc.len_RbcOnFloat = 9.0;
    cbc.len_Grans = 0.40;
    cbc.len_Lm = 0.35;
    cbc.len_Plts = 1.00;
    cbc.len_PlasmaOnFloat = 10.0;
    cbc.len_PlasmaToMeniscus = 7.0;
    cbc.len_lmGransOverlap = 0.0;
    // The seven lengths above add up to 35.75, which the count logs as the "OLD actualFill". The
    // fill actually used is tube_fill_len.
    cbc.tube_fill_len = 49.76861;
}

// Compares through six significant digits, matching how the log prints values, so the long
// constants below need no tolerance.
QString sig6(double x) { return QString::number(x, 'g', 6); }

QList<int> activeIds(const OxelResultSet& set)
{
    QList<int> ids;
    for (const OxelError* e : set.getErrors())
        ids.append(e->id());
    return ids;
}

// The nine results that a count fills. The tests loop over them to check that a skipped or failed
// count left each one untouched.
const S::param allParams[] = {S::HCT, S::HGB, S::MCHC, S::PLT, S::WBC, S::GRANS, S::LYMPHS, S::PGRANS, S::PLYMPHS};
}  // namespace

// One result of a count: its reported value and the raw value kept beside it (0: none kept).
struct ExpectedResult {
    S::param p;
    double reported;
    double raw;
};

// Every listed result has its value to six digits, is valid and keeps its raw value.
template <size_t N>
void expectValidCount(OxelResultSet& set, const ExpectedResult (&expected)[N])
{
    // A raw value of 0 in the table skips the getUb check. This is used for the derived results,
    // which keep no raw value.
    for (const auto& e : expected) {
        OxelResult* r = set.getResult(e.p);
        EXPECT_EQ(sig6(r->get()), sig6(e.reported)) << r->name();
        EXPECT_EQ(r->getValidity(), OxelResult::Valid) << r->name();
        if (e.raw != 0) {
            EXPECT_EQ(sig6(r->getUb()), sig6(e.raw)) << r->name();
        }
    }
}

// The derived results follow from the others. WBC is the rounded grans 3.6 plus the rounded lymphs
// 3.3, giving 6.9. PGRANS is 3.6 / 6.9 × 100 = 52.17391, PLYMPHS is 3.3 / 6.9 × 100 = 47.82609,
// and MCHC is 13.05034 / 38.98229 × 100 = 33.47761.
TEST(BloodCount, ReferenceTubeWithFillFactorOne)
{
    auto set = makeResultSet(true);
    CBC cbc(TubeLayout::PPM);
    setExampleLengths(cbc);
    cbc.computeCount(*set);

    const ExpectedResult expected[] = {
        {S::HCT, 38.98229, 42.30382}, {S::HGB, 13.05034, 14.35772}, {S::GRANS, 3.577984, 3.6},
        {S::LYMPHS, 3.280956, 3.86},  {S::PLT, 222.3668, 200.0},    {S::WBC, 6.9, 0},
        {S::PGRANS, 52.17391, 0},     {S::PLYMPHS, 47.82609, 0},    {S::MCHC, 33.47761, 0},
    };
    expectValidCount(*set, expected);
    // The three results built from rounded grans and lymphs lock their validity, while MCHC does
    // not.
    EXPECT_TRUE(set->getResult(S::WBC)->validityLocked);
    EXPECT_TRUE(set->getResult(S::PGRANS)->validityLocked);
    EXPECT_TRUE(set->getResult(S::PLYMPHS)->validityLocked);
    EXPECT_FALSE(set->getResult(S::MCHC)->validityLocked);
    EXPECT_TRUE(set->getErrors().isEmpty());
}

TEST(BloodCount, ReferenceTubeWithFillFactorOneLogLines)
{
    auto set = makeResultSet(true);
    CBC cbc(TubeLayout::PPM);
    setExampleLengths(cbc);
    StderrCapture capture;
    cbc.computeCount(*set);
    // The "Setting GRANS" and "Setting PLT" lines show values different from the stored GRANS
    // 3.577984 and PLT 222.3668. For that reason the log is pinned here on its own, separately
    // from the stored values.
    const QStringList expected = {
        " -------------------------------------------------------",
        "Band Length 1: 8",
        "Band Length 2: 9",
        "Band Length 3: 0.4",
        "Band Length 4: 0.35",
        "Band Length 5: 1",
        "Band Length 6: 10",
        "Band Length 7: 7",
        "*------Fill Length Calculations -----------------------------------------------*",
        " tube_fill_len = tube_fill_len = get_length(interfaces.closure, interfaces.meniscus",
        " tube_fill_len: 49.7686",
        " actualFill: 49.7686",
        " len_lmGransOverlap: 0",
        " ISSUE: len_lmGransOverlap == 0!!!",
        " OLD actualFill = L1 + L2 + L3 + L4 + L5 + L6 + L7 - len_lmGransOverlap",
        " OLD actualFill: 35.75",
        "*-------------------------------------------------------------------------------*",
        "Hematocrit: 42.3038",
        "Grans: 3.6",
        "Lymphs: 3.86",
        "Plts: 200",
        "Hemoglobin: 14.3577",
        "Setting HCT: 38.9823",
        "Setting HGB: 13.0503",
        "Setting GRANS: 3.97943",
        "Setting LYMPHS: 3.28096",
        "Setting PLT: 206.43",
        "Decided that Grans and Lymphs were good!",
        "Rounding Grans and LM for WBC Calculation:",
        "  cbcResults.GRANS.get() = 3.57798",
        "  GransRound = 3.6",
        "  cbcResults.LYMPHS.get() = 3.28096",
        "  LmRound = 3.3",
        "  cbcResults.WBC.get() = 6.9",
        "  cbcResults.PGRANS.get() = -1",
        "  cbcResults.PLYMPHS.get() = -1",
        "Rounding Complete",
        "  ------------- B cbcResults.PGRANS.getValidity() = 1",
        "  ------------- B cbcResults.WBC.getValidity() = 1",
        "  ------------- A cbcResults.PGRANS.getValidity() = 1",
        "  ------------- B cbcResults.PLYMPHS.getValidity() = 1",
        "  ------------- A cbcResults.PLYMPHS.getValidity() = 1",
        "CBC::DONE",
    };
    const QList<ConsoleLine> lines = consoleLines(capture);
    EXPECT_EQ(textsOf(lines, QStringLiteral("processCBC")), expected);
    // Only the first setValidity line is pinned. It is the first validity the count sets.
    EXPECT_EQ(textsOf(lines, QStringLiteral("setValidity")).first(), QStringLiteral("validity, v = 1, 1"));
}

TEST(BloodCount, HumanTubeThroughTheChecks)
{
    auto set = makeResultSet(true);
    // Error 99 is set beforehand to show that a human tube which passes the checks clears it.
    set->setError(S::UNKNOWN_SAMPLE_ERROR);
    const BoxOInterfaces in = TubeLayout().build();
    CBC cbc(TubeLayout::PPM);
    StderrCapture capture;
    cbc.processCBC(*set, in);
    const QList<ConsoleLine> lines = consoleLines(capture);
    // Every line of the step, the count's included, names processCBC.
    const QStringList texts = textsOf(lines, QStringLiteral("processCBC"));
    ASSERT_GT(texts.size(), 2);
    EXPECT_EQ(texts.first(), QStringLiteral("CBC::HUMAN_BLOOD"));
    EXPECT_EQ(texts[1], QStringLiteral(" -------------------------------------------------------"));
    EXPECT_EQ(texts.last(), QStringLiteral("CBC::DONE"));
    // The count's lines are logged under processCBC even when processCBC calls the count, so none
    // carry computeCount.
    EXPECT_TRUE(textsOf(lines, QStringLiteral("computeCount")).isEmpty());
    EXPECT_EQ(set->sampleType(), 0);
    EXPECT_TRUE(set->getErrors().isEmpty());
    EXPECT_FALSE(set->errorFlag());

    // The same lengths through the count alone give the same values.
    auto direct = makeResultSet(true);
    CBC same(TubeLayout::PPM);
    same.calc_lengths(in);
    same.computeCount(*direct);
    // processCBC must give exactly the values of calc_lengths followed by computeCount on the same
    // interfaces, compared without tolerance.
    for (S::param p : allParams) {
        EXPECT_EQ(set->getResult(p)->get(), direct->getResult(p)->get()) << p;
        EXPECT_EQ(set->getResult(p)->getValidity(), OxelResult::Valid) << p;
    }
}

// The tube type chooses the sample type (human 0, porcine 1, synthetic 2) and the calibration row
// (0, 1, 0), so a synthetic tube is calibrated with the human row. HCT and HGB are then (raw -
// intercept) / slope using that row.
TEST(BloodCount, SpeciesChooseTheCalibration)
{
    const struct {
        TubeLayout layout;
        int sampleType;
        int speciesIndex;
        const char* logText;
    } cases[] = {
        {TubeLayout(), 0, 0, "CBC::HUMAN_BLOOD"},
        {TubeLayout::porcine(), 1, 1, "CBC::PORCINE"},
        {[] {
             TubeLayout l;
             l.tubeType = BoxOInterfaces::SYNTHETIC;
             return l;
         }(),
         2, 0, "CBC::SYNTHETIC"},
    };
    for (const auto& c : cases) {
        auto set = makeResultSet(true);
        CBC cbc(TubeLayout::PPM);
        StderrCapture capture;
        cbc.processCBC(*set, c.layout.build());
        const QList<ConsoleLine> lines = consoleLines(capture);
        const QStringList texts = textsOf(lines, QStringLiteral("processCBC"));
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.first(), QLatin1String(c.logText));
        EXPECT_EQ(set->sampleType(), c.sampleType);
        EXPECT_EQ(cbc.getSpeciesIndex(), c.speciesIndex);
        const int s = c.speciesIndex;
        const OxelResult* hct = set->getResult(S::HCT);
        const OxelResult* hgb = set->getResult(S::HGB);
        EXPECT_DOUBLE_EQ(hct->get(), (hct->getUb() - CBC::G_HCT_INTERCEPT[s]) / CBC::G_HCT_SLOPE[s]);
        EXPECT_DOUBLE_EQ(hgb->get(), (hgb->getUb() - CBC::G_HGB_INTERCEPT[s]) / CBC::G_HGB_SLOPE[s]);
        // Only the porcine tube logs the control length and adds it to the old fill sum.
        EXPECT_EQ(texts.contains(QStringLiteral(" len_Control: 0.24")), c.sampleType == 1);
        EXPECT_EQ(texts.contains(QStringLiteral(
                      " OLD actualFill = L1 + L2 + L3 + L4 + L5 + L6 + L7 - len_lmGransOverlap + len_Control")),
                  c.sampleType == 1);
        // Porcine: L1..L7 sum to 50 - 0.24 (the control band), plus the control band.
        if (c.sampleType == 1) {
            EXPECT_TRUE(texts.contains(QStringLiteral(" OLD actualFill: 50")));
        }
    }
}

TEST(BloodCount, UnknownTubeTypesTouchNothing)
{
    // Each type outside the three known ones logs only UNKNOWN_TUBE and sets sample type 3. Error
    // 99 stays as the only error, and neither the lengths nor the results are computed.
    for (int type : {3, 4, 5, -1}) {
        auto set = makeResultSet(true);
        set->setError(S::UNKNOWN_SAMPLE_ERROR);
        TubeLayout layout;
        layout.tubeType = type;
        CBC cbc(TubeLayout::PPM);
        StderrCapture capture;
        cbc.processCBC(*set, layout.build());
        const QList<ConsoleLine> lines = consoleLines(capture);
        EXPECT_EQ(textsOf(lines, QStringLiteral("processCBC")), QStringList({"CBC::UNKNOWN_TUBE"}));
        EXPECT_EQ(set->sampleType(), 3);
        EXPECT_EQ(activeIds(*set), QList<int>({99}));
        EXPECT_EQ(cbc.len_RbcCloseToFloatBot, -1.0) << "lengths not computed";
        for (S::param p : allParams)
            EXPECT_EQ(set->getResult(p)->get(), -1.0);
    }
}

// With a missing closure and a set made from true, the checks stop at errors 1 and 10 before any
// count. Every result keeps -1 as its value and -99 as its raw value.
TEST(BloodCount, TerminalCheckErrorStopsBeforeAnyResult)
{
    auto set = makeResultSet(true);
    set->setError(S::UNKNOWN_SAMPLE_ERROR);
    TubeLayout layout;
    layout.closure = -1;
    CBC cbc(TubeLayout::PPM);
    StderrCapture capture;
    cbc.processCBC(*set, layout.build());
    EXPECT_EQ(textsOf(consoleLines(capture), QStringLiteral("processCBC")), QStringList({"CBC::HUMAN_BLOOD"}));
    EXPECT_EQ(activeIds(*set), QList<int>({1, 10})) << "99 cleared, the checks stopped at the low fill";
    EXPECT_EQ(set->sampleType(), 0);
    for (S::param p : allParams) {
        EXPECT_EQ(set->getResult(p)->get(), -1.0);
        EXPECT_EQ(set->getResult(p)->getUb(), -99.0);
    }
}

// An empty lymph-mono band sets error 6, but the count goes on. HCT stays valid, the band-based
// results are marked NoReport, and WBC, the percentages and MCHC are never computed.
TEST(BloodCount, ZeroLymphMonoBandSetsUnreadableBuffyCoatAndGoesOn)
{
    auto set = makeResultSet(true);
    CBC cbc(TubeLayout::PPM);
    setExampleLengths(cbc);
    cbc.len_Lm = 0.0;
    cbc.computeCount(*set);
    EXPECT_EQ(activeIds(*set), QList<int>({6}));
    for (S::param p : {S::HCT, S::HGB, S::GRANS, S::LYMPHS, S::PLT})
        EXPECT_NE(set->getResult(p)->get(), -1.0) << p;
    EXPECT_EQ(set->getResult(S::HCT)->getValidity(), OxelResult::Valid);
    for (S::param p : {S::HGB, S::GRANS, S::LYMPHS, S::PLT})
        EXPECT_EQ(set->getResult(p)->getValidity(), OxelResult::NoReport) << p;
    for (S::param p : {S::WBC, S::PGRANS, S::PLYMPHS, S::MCHC})
        EXPECT_EQ(set->getResult(p)->get(), -1.0) << p;
}

// The white count is built only from grans that are valid or L1Under. With L1Under it is the
// rounded 0.7 + 3.3 = 4.0, and PGRANS is 0.7 / 4.0 × 100 = 17.5, both carrying L1Under. With
// Under, WBC and both percentages stay -1 and Unfound.
TEST(BloodCount, WhiteCountFollowsTheGranulocyteValidity)
{
    // L3 0.05 mm: GRANS 0.650 (L1 Under). L3 0.03 mm: GRANS 0.504 (Under).
    {
        auto set = makeResultSet(true);
        CBC cbc(TubeLayout::PPM);
        setExampleLengths(cbc);
        cbc.len_Grans = 0.05;
        cbc.computeCount(*set);
        EXPECT_EQ(set->getResult(S::GRANS)->getValidity(), OxelResult::L1Under);
        EXPECT_DOUBLE_EQ(set->getResult(S::WBC)->get(), 0.7 + 3.3);
        EXPECT_DOUBLE_EQ(set->getResult(S::PGRANS)->get(), 0.7 / 4.0 * 100);
        for (S::param p : {S::WBC, S::PGRANS, S::PLYMPHS})
            EXPECT_EQ(set->getResult(p)->getValidity(), OxelResult::L1Under) << p;
    }
    {
        auto set = makeResultSet(true);
        CBC cbc(TubeLayout::PPM);
        setExampleLengths(cbc);
        cbc.len_Grans = 0.03;
        cbc.computeCount(*set);
        EXPECT_EQ(set->getResult(S::GRANS)->getValidity(), OxelResult::Under);
        for (S::param p : {S::WBC, S::PGRANS, S::PLYMPHS}) {
            EXPECT_EQ(set->getResult(p)->get(), -1.0) << p;
            EXPECT_EQ(set->getResult(p)->getValidity(), OxelResult::Unfound) << p;
        }
    }
    {
        // A white count that already held a good validity still gives the lymph-mono percentage.
        auto set = makeResultSet(true);
        set->getResult(S::WBC)->set(5.0);
        CBC cbc(TubeLayout::PPM);
        setExampleLengths(cbc);
        cbc.len_Grans = 0.03;
        cbc.computeCount(*set);
        EXPECT_EQ(set->getResult(S::WBC)->get(), 5.0);
        EXPECT_EQ(set->getResult(S::PGRANS)->get(), -1.0);
        // PLYMPHS uses the rounded lymphs 3.3 over the kept WBC of 5.0, giving 66. PGRANS stays -1
        // because the grans were Under.
        EXPECT_DOUBLE_EQ(set->getResult(S::PLYMPHS)->get(), 3.3 / 5.0 * 100);
        EXPECT_EQ(set->getResult(S::PLYMPHS)->getValidity(), OxelResult::Valid);
    }
}

TEST(BloodCount, HemoglobinOverLeavesMchcAlone)
{
    auto set = makeResultSet(true);
    CBC cbc(TubeLayout::PPM);
    setExampleLengths(cbc);
    // A long plasma band pushes HGB over its range. MCHC needs a usable HGB, so it keeps -1 while
    // HCT stays valid.
    cbc.len_PlasmaOnFloat = 45.0;
    cbc.computeCount(*set);
    EXPECT_EQ(set->getResult(S::HGB)->getValidity(), OxelResult::Over);
    EXPECT_EQ(set->getResult(S::HCT)->getValidity(), OxelResult::Valid);
    EXPECT_EQ(set->getResult(S::MCHC)->get(), -1.0);
}

// A fill of exactly 19.05 mm makes the fill factor infinite, and with an empty band the products
// are not numbers: the values are stored as computed and the count runs to its end.
TEST(BloodCount, NonFiniteValuesAreStoredNotFatal)
{
    auto set = makeResultSet(true);
    CBC cbc(TubeLayout::PPM);
    setExampleLengths(cbc);
    cbc.tube_fill_len = 19.05;
    cbc.len_Grans = 0.0;
    StderrCapture capture;
    cbc.computeCount(*set);
    // The count still reaches its last log line despite the infinite and NaN values.
    EXPECT_EQ(textsOf(consoleLines(capture), QStringLiteral("processCBC")).last(), QStringLiteral("CBC::DONE"));
    EXPECT_TRUE(std::isinf(set->getResult(S::HCT)->get()));
    EXPECT_TRUE(std::isnan(set->getResult(S::GRANS)->getUb()));
    EXPECT_TRUE(std::isnan(set->getResult(S::GRANS)->get()));
    EXPECT_TRUE(std::isinf(set->getResult(S::LYMPHS)->get()));
    EXPECT_EQ(set->getResult(S::WBC)->get(), -1.0);
    EXPECT_EQ(set->getResult(S::GRANS)->getValidity(), OxelResult::NoReport) << "error 6, the empty band";
}

// Through the checks such a tube carries a fill error that keeps every value from being reported;
// a scale of zero pixels per millimetre likewise.
TEST(BloodCount, NonFiniteTubesAreNeverReported)
{
    TubeLayout fill1905;
    // Places the meniscus 19.05 mm (at 50 pixels per mm) above the closure, so calc_lengths yields
    // the fill of 19.05 mm that makes the factor infinite.
    fill1905.meniscus = fill1905.closure - 19.05 * TubeLayout::PPM;
    const struct {
        TubeLayout layout;
        double ppm;
        int fillError;
    } cases[] = {{fill1905, TubeLayout::PPM, 1}, {TubeLayout(), 0.0, 2}};
    for (const auto& c : cases) {
        auto set = makeResultSet(false);
        CBC cbc(c.ppm);
        cbc.processCBC(*set, c.layout.build());
        EXPECT_TRUE(set->getError(S::errors(c.fillError))->active());
        for (S::param p : allParams)
            EXPECT_EQ(set->getResult(p)->getValidity(), OxelResult::NoReport) << p;
        // Even after such a tube, the band-length dump still produces text.
        EXPECT_FALSE(cbc.formatBandlength().isEmpty());
    }
}
TEST(BloodCount, PorcineControlTubeWithItsCalibration)
{
    // A porcine control tube: its raw values are calibrated with the porcine row of the tables.
    // The calibrated values below are (raw - intercept) / slope worked out with the porcine
    // constants: HCT 3.4622 / 0.982, HGB 0.7682 / 1.0213, GRANS -1.713 / 1.2582,
    // LYMPHS 0.5529 / 0.9607, PLT -16.531 / 1.0482.
    auto set = makeResultSet(true);
    CBC cbc(TubeLayout::PPM);
    StderrCapture capture;
    cbc.processCBC(*set, TubeLayout::porcine().build());
    const QStringList texts = textsOf(consoleLines(capture), QStringLiteral("processCBC"));
    // The logged HCT, HGB and LYMPHS match the stored values, while GRANS and PLT are logged
    // differently. As a check, raw HCT 41.5674 gives (41.5674 - 3.4622) / 0.982 = 38.8037. WBC 7
    // is the rounded 3.5 + 3.5, each percentage is 50, and MCHC is 12.8886 / 38.8037 × 100 =
    // 33.2148.
    for (const char* line : {"Setting HCT: 38.8037", "Setting HGB: 12.8886", "Setting GRANS: 4.17771",
                             "Setting LYMPHS: 3.50157", "Setting PLT: 158.525"})
        EXPECT_TRUE(texts.contains(QLatin1String(line))) << line;

    const ExpectedResult expected[] = {
        {S::HCT, 38.8037, 41.5674},  {S::HGB, 12.8886, 13.9313},   {S::GRANS, 3.52863, 3.54339},
        {S::LYMPHS, 3.50157, 3.91686}, {S::PLT, 169.993, 149.635}, {S::WBC, 7, 0},
        {S::PGRANS, 50, 0},          {S::PLYMPHS, 50, 0},          {S::MCHC, 33.2148, 0},
    };
    expectValidCount(*set, expected);
    EXPECT_EQ(set->sampleType(), 1);
}
