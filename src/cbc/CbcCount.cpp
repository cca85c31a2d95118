// The blood count: raw values from the band lengths, calibration, and the derived results.
#include "cbc/Cbc.h"

#include "Log.h"
#include "cbc/CountFormulas.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"

// A console line of the count. The count is the second half of processCBC and its lines carry
// that function's name, wherever they are written.
#define COUNT_LOG(text)                                                                              \
    do {                                                                                             \
        if (Log::Instance()->enabled(LOG_LEVEL))                                                     \
            Log::Instance()->logCon(LOG_LEVEL, QStringLiteral("%1:%2:processCBC: ")                  \
                                                   .arg(__LINE__)                                    \
                                                   .arg(Log::shortFileName(QLatin1String(__FILE__))) \
                                                   + (text));                                        \
    } while (0)

namespace {
// Counts Valid and L1Under (below the first under limit but not below the under limit) as usable;
// Unfound, Over, Under, NoReport and ForceTrue are not.
bool isGood(OxelResult::valid v) { return v == OxelResult::Valid || v == OxelResult::L1Under; }
}  // namespace

using namespace CountFormulas;

// Sets the species and sample type from the tube type, measures the band lengths, and computes the
// count only when errorCheck returns false. An unknown tube gets sample type 3 and returns at
// once, so its unknown-sample error is not cleared here and nothing is computed.
void CBC::processCBC(OxelResultSet& cbcResults, const BoxOInterfaces& interfaces)
{
    // speciesIndex chooses the row of the G_*_INTERCEPT and G_*_SLOPE tables used in computeCount,
    // while the sample type is what the result set reports. A synthetic tube uses the human row
    // (index 0) but reports sample type 2.
    switch (interfaces.tubeType) {
    case BoxOInterfaces::HUMAN_BLOOD:
        cbcResults.clearError(OxelResultSet::UNKNOWN_SAMPLE_ERROR);
        speciesIndex = 0;
        cbcResults.setSampleType(0);
        LOG_CON(LOG_LEVEL, QStringLiteral("CBC::HUMAN_BLOOD"));
        break;
    case BoxOInterfaces::PORCINE:
        cbcResults.clearError(OxelResultSet::UNKNOWN_SAMPLE_ERROR);
        speciesIndex = 1;
        cbcResults.setSampleType(1);
        LOG_CON(LOG_LEVEL, QStringLiteral("CBC::PORCINE"));
        break;
    case BoxOInterfaces::SYNTHETIC:
        cbcResults.clearError(OxelResultSet::UNKNOWN_SAMPLE_ERROR);
        speciesIndex = 0;
        cbcResults.setSampleType(2);
        LOG_CON(LOG_LEVEL, QStringLiteral("CBC::SYNTHETIC"));
        break;
    // Here speciesIndex keeps whatever value the previous tube left in it.
    default:
        cbcResults.setSampleType(3);
        LOG_CON(LOG_LEVEL, QStringLiteral("CBC::UNKNOWN_TUBE"));
        return;
    }

    // computeCount reads the len_ members and tube_fill_len, so the lengths must be measured
    // before the count.
    calc_lengths(interfaces);
    if (errorCheck(cbcResults, interfaces))
        return;
    computeCount(cbcResults);
}

// Turns band lengths into raw values scaled by the fill factor, calibrates them with the species
// row, stores raw values as each result's Ub and reported values through set, then derives WBC,
// the two percentages and MCHC from the stored results.
void CBC::computeCount(OxelResultSet& cbcResults)
{
    const double l1 = len_RbcCloseToFloatBot;
    const double l2 = len_RbcOnFloat;
    const double l3 = len_Grans;
    const double l4 = len_Lm;
    const double l5 = len_Plts;
    const double l6 = len_PlasmaOnFloat;
    const double l7 = len_PlasmaToMeniscus;
    COUNT_LOG(QStringLiteral(" -------------------------------------------------------"));
    COUNT_LOG(QStringLiteral("Band Length 1: %1").arg(l1));
    COUNT_LOG(QStringLiteral("Band Length 2: %1").arg(l2));
    COUNT_LOG(QStringLiteral("Band Length 3: %1").arg(l3));
    COUNT_LOG(QStringLiteral("Band Length 4: %1").arg(l4));
    COUNT_LOG(QStringLiteral("Band Length 5: %1").arg(l5));
    COUNT_LOG(QStringLiteral("Band Length 6: %1").arg(l6));
    COUNT_LOG(QStringLiteral("Band Length 7: %1").arg(l7));

    // A zero buffy-coat band spoils the values that depend on it; the count still goes on.
    if ((l3 == 0.0 || l4 == 0.0 || l5 == 0.0) && cbcResults.setError(OxelResultSet::UNREADABLE_BUFFY_COAT))
        return;

    COUNT_LOG(QStringLiteral("*------Fill Length Calculations -----------------------------------------------*"));
    COUNT_LOG(QStringLiteral(" tube_fill_len = tube_fill_len = get_length(interfaces.closure, interfaces.meniscus"));
    COUNT_LOG(QStringLiteral(" tube_fill_len: %1").arg(tube_fill_len));
    COUNT_LOG(QStringLiteral(" actualFill: %1").arg(tube_fill_len));
    COUNT_LOG(QStringLiteral(" len_lmGransOverlap: %1").arg(len_lmGransOverlap));
    if (len_lmGransOverlap == 0.0)
        COUNT_LOG(QStringLiteral(" ISSUE: len_lmGransOverlap == 0!!!"));
    // bandSum feeds only the log lines below and no computed value; for a porcine tube (sample
    // type 1) the logged sum also adds len_Control.
    const double bandSum = l1 + l2 + l3 + l4 + l5 + l6 + l7 - len_lmGransOverlap;
    if (cbcResults.sampleType() == 1) {
        COUNT_LOG(QStringLiteral(" len_Control: %1").arg(len_Control));
        COUNT_LOG(QStringLiteral(
                               " OLD actualFill = L1 + L2 + L3 + L4 + L5 + L6 + L7 - len_lmGransOverlap + len_Control"));
        COUNT_LOG(QStringLiteral(" OLD actualFill: %1").arg(bandSum + len_Control));
    } else {
        COUNT_LOG(QStringLiteral(" OLD actualFill = L1 + L2 + L3 + L4 + L5 + L6 + L7 - len_lmGransOverlap"));
        COUNT_LOG(QStringLiteral(" OLD actualFill: %1").arg(bandSum));
    }
    COUNT_LOG(QStringLiteral("*-------------------------------------------------------------------------------*"));

    // A fill of exactly 19.05 mm makes the factor infinite; such a tube always carries a fill error
    // that keeps its values from being reported.
    const double f = fillFactor(tube_fill_len);
    // Converts millimetres to hundredths, the unit of the formulas' breakpoints; for example a
    // 0.25 mm granulocyte band gives g = 25, which takes the 17 < g <= 50 branch of
    // rawGranulocytes.
    const double g = l3 / 0.01;
    const double l = l4 / 0.01;
    const double p = l5 / 0.01;

    const double rawHct = rawHematocrit(l1, l2, f);
    COUNT_LOG(QStringLiteral("Hematocrit: %1").arg(rawHct));
    const double rawGrans = rawGranulocytes(g, f);
    COUNT_LOG(QStringLiteral("Grans: %1").arg(rawGrans));
    const double rawLms = rawLymphs(l, f);
    COUNT_LOG(QStringLiteral("Lymphs: %1").arg(rawLms));
    const double rawPlt = rawPlatelets(p, f);
    COUNT_LOG(QStringLiteral("Plts: %1").arg(rawPlt));
    // l6 is passed in millimetres and converted inside hemoglobinEstimate; the estimate is then
    // lifted by 0.4 below 7.0 and by 0.2 below 8.0.
    const double rawHgb = rawHemoglobin(hemoglobinEstimate(rawHct, g, l, p, l6, f));
    COUNT_LOG(QStringLiteral("Hemoglobin: %1").arg(rawHgb));

    const int s = speciesIndex;
    // calibrated is (raw - intercept) / slope. HCT and HGB are reported with these values; the
    // three cell calibrations computed here are only logged, because the reported values come from
    // the reported* functions.
    const double hctCalibrated = calibrated(rawHct, G_HCT_INTERCEPT[s], G_HCT_SLOPE[s]);
    const double hgbCalibrated = calibrated(rawHgb, G_HGB_INTERCEPT[s], G_HGB_SLOPE[s]);
    const double gransCalibrated = calibrated(rawGrans, G_GRANS_INTERCEPT[s], G_GRANS_SLOPE[s]);
    const double lymphsCalibrated = calibrated(rawLms, G_LYMPHS_INTERCEPT[s], G_LYMPHS_SLOPE[s]);
    const double pltCalibrated = calibrated(rawPlt, G_PLT_INTERCEPT[s], G_PLT_SLOPE[s]);
    COUNT_LOG(QStringLiteral("Setting HCT: %1").arg(hctCalibrated));
    COUNT_LOG(QStringLiteral("Setting HGB: %1").arg(hgbCalibrated));
    COUNT_LOG(QStringLiteral("Setting GRANS: %1").arg(gransCalibrated));
    COUNT_LOG(QStringLiteral("Setting LYMPHS: %1").arg(lymphsCalibrated));
    COUNT_LOG(QStringLiteral("Setting PLT: %1").arg(pltCalibrated));

    OxelResult& hct = *cbcResults.getResult(OxelResultSet::HCT);
    OxelResult& hgb = *cbcResults.getResult(OxelResultSet::HGB);
    OxelResult& mchc = *cbcResults.getResult(OxelResultSet::MCHC);
    OxelResult& plt = *cbcResults.getResult(OxelResultSet::PLT);
    OxelResult& wbc = *cbcResults.getResult(OxelResultSet::WBC);
    OxelResult& grans = *cbcResults.getResult(OxelResultSet::GRANS);
    OxelResult& lymphs = *cbcResults.getResult(OxelResultSet::LYMPHS);
    OxelResult& pgrans = *cbcResults.getResult(OxelResultSet::PGRANS);
    OxelResult& plymphs = *cbcResults.getResult(OxelResultSet::PLYMPHS);

    // Ub keeps the uncalibrated value that the text form prints after the comma.
    hct.setUb(rawHct);
    hgb.setUb(rawHgb);
    grans.setUb(rawGrans);
    lymphs.setUb(rawLms);
    plt.setUb(rawPlt);

    // In the low range a fixed polynomial replaces the calibration; for example raw grans of 10
    // (at most 15) give 0.13083 + 8.6243 + 0.45628 = 9.21141. set also derives each validity from
    // the result's limits.
    grans.set(reportedGrans(rawGrans, G_GRANS_INTERCEPT[s], G_GRANS_SLOPE[s]));
    plt.set(reportedPlatelets(rawPlt, G_PLT_INTERCEPT[s], G_PLT_SLOPE[s]));
    lymphs.set(reportedLymphs(rawLms, G_LYMPHS_INTERCEPT[s], G_LYMPHS_SLOPE[s]));
    hct.set(hctCalibrated);
    hgb.set(hgbCalibrated);

    // WBC is summed from rounded parts so that it matches the displayed Grans and Lymphs; for
    // example 4.25 and 2.14 give 4.3 + 2.1 = 6.4.
    const double gransRound = roundToTenth(grans.get());
    const double lmRound = roundToTenth(lymphs.get());

    // The white count and the percentages keep the validity given here, whatever their limits.
    const OxelResult::valid gransValidity = grans.getValidity();
    const OxelResult::valid lymphsValidity = lymphs.getValidity();
    // getValidity recomputes from the value and the active linked errors, so an active error
    // forcing a higher validity also keeps WBC from being set. When either part is not good, WBC
    // and both percentages are left as they were.
    if (isGood(gransValidity) && isGood(lymphsValidity)) {
        COUNT_LOG(QStringLiteral("Decided that Grans and Lymphs were good!"));
        wbc.set(gransRound + lmRound);
        // WBC takes L1Under when either part is L1Under. Once it is locked, only
        // setErrorAfterCount can raise it.
        const bool l1Under = gransValidity == OxelResult::L1Under || lymphsValidity == OxelResult::L1Under;
        wbc.setValidity(l1Under ? OxelResult::L1Under : OxelResult::Valid);
        wbc.validityLocked = true;
        COUNT_LOG(QStringLiteral("Rounding Grans and LM for WBC Calculation:"));
        COUNT_LOG(QStringLiteral("  cbcResults.GRANS.get() = %1").arg(grans.get()));
        COUNT_LOG(QStringLiteral("  GransRound = %1").arg(gransRound));
        COUNT_LOG(QStringLiteral("  cbcResults.LYMPHS.get() = %1").arg(lymphs.get()));
        COUNT_LOG(QStringLiteral("  LmRound = %1").arg(lmRound));
        COUNT_LOG(QStringLiteral("  cbcResults.WBC.get() = %1").arg(wbc.get()));
        COUNT_LOG(QStringLiteral("  cbcResults.PGRANS.get() = %1").arg(pgrans.get()));
        COUNT_LOG(QStringLiteral("  cbcResults.PLYMPHS.get() = %1").arg(plymphs.get()));
        COUNT_LOG(QStringLiteral("Rounding Complete"));
    }

    if (isGood(gransValidity) && isGood(wbc.getValidity())) {
        // The percentage uses the rounded grans, for example 4.3 / 6.4 * 100 = 67.1875, and then
        // takes WBC's validity in place of one derived from its own limits.
        pgrans.set((gransRound / wbc.get()) * 100);
        COUNT_LOG(QStringLiteral("  ------------- B cbcResults.PGRANS.getValidity() = %1").arg(int(pgrans.getValidity())));
        const OxelResult::valid wbcValidity = wbc.getValidity();
        COUNT_LOG(QStringLiteral("  ------------- B cbcResults.WBC.getValidity() = %1").arg(int(wbcValidity)));
        pgrans.setValidity(wbcValidity);
        pgrans.validityLocked = true;
        COUNT_LOG(QStringLiteral("  ------------- A cbcResults.PGRANS.getValidity() = %1").arg(int(pgrans.getValidity())));
    }

    const OxelResult::valid wbcValidity = wbc.getValidity();
    if (isGood(lymphsValidity) && isGood(wbcValidity)) {
        plymphs.set((lmRound / wbc.get()) * 100);
        COUNT_LOG(QStringLiteral("  ------------- B cbcResults.PLYMPHS.getValidity() = %1")
                               .arg(int(plymphs.getValidity())));
        plymphs.setValidity(wbcValidity);
        plymphs.validityLocked = true;
        COUNT_LOG(QStringLiteral("  ------------- A cbcResults.PLYMPHS.getValidity() = %1")
                               .arg(int(plymphs.getValidity())));
    }

    // MCHC needs both values strictly Valid, so an L1Under HGB or HCT leaves it unset; for example
    // 15 / 45 * 100 gives 33.3.
    if (hgb.getValidity() == OxelResult::Valid && hct.getValidity() == OxelResult::Valid)
        mchc.set((hgb.get() / hct.get()) * 100);

    COUNT_LOG(QStringLiteral("CBC::DONE"));
}
