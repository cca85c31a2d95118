// The blood count: raw values from the band lengths, calibration, and the derived results.
#include "cbc/Cbc.h"

#include "Log.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"

#include <cmath>

namespace {
// The fill factor scales the band lengths to a nominally filled tube.
constexpr double FILL_FACTOR_NUMERATOR = 30.71861;
constexpr double FILL_OFFSET = 19.05;

// Red-cell column in hundredths of a millimetre, the cells beside the float weighted by the
// share of the tube's cross-section that they fill.
double rawHematocrit(double l1, double l2, double f)
{
    return f * (((l1 * 0.0022005343072994 + l2 * 0.000205341939135564) / 0.0022005343072994) * 100) * 0.0464 +
           1.287;
}

double rawGranulocytes(double g, double f)
{
    if (g <= 17)
        return g * f * f * 0.085 - 0.2;
    if (g <= 50)
        return g * f * f * 0.095 - 0.2;
    if (g <= 60)
        return (g - 50) * f * f * 0.065 + 4.6;
    return g * f * f * 0.1025 - 1.25;
}

double rawLymphs(double l, double f)
{
    if (l < 30)
        return l * f * 0.148 - 0.75;
    if (l <= 36)
        return (l - 29) * f * 0.06 + 3.5;
    if (l <= 84)
        return l * f * 0.125 - 0.65;
    return (l - 84) * f * 0.285 + 9.9;
}

double rawHemoglobin(double rawHct, double g, double l, double p, double l6, double f)
{
    const double x = g * 0.2 + l * 0.35 + p * 0.54 + l6 / 0.01;
    const double h = (rawHct * 0.339) * (((x / f) / 700 - 1) * 0.1 + 1) - 0.75;
    if (h < 7.0)
        return h + 0.4;
    if (h < 8.0)
        return h + 0.2;
    return h;
}

// Low-range polynomials, the same for every species.
double lowGrans(double raw) { return raw * 0.0013083 * raw + raw * 0.86243 + 0.45628; }
double lowPlatelets(double raw) { return raw * -0.00048083 * raw + raw * 1.208; }
double lowLymphs(double raw) { return raw * -0.21581 * raw + raw * 1.7648 - 1.227; }

// The nearest tenth, halves rounded upward. Done in doubles, so a value that is not finite
// passes through instead of overflowing an integer.
double roundToTenth(double x)
{
    const double t = 10.0 * x;
    double n;
    if (t >= 0) {
        n = std::trunc(t + 0.5);
    } else {
        const double k = std::trunc(t - 1);
        n = k + std::trunc(t - k + 0.5);
    }
    return n / 10;
}

bool isGood(OxelResult::valid v) { return v == OxelResult::Valid || v == OxelResult::L1Under; }
}  // namespace

void CBC::processCBC(OxelResultSet& cbcResults, const BoxOInterfaces& interfaces)
{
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
    default:
        cbcResults.setSampleType(3);
        LOG_CON(LOG_LEVEL, QStringLiteral("CBC::UNKNOWN_TUBE"));
        return;
    }

    calc_lengths(interfaces);
    if (errorCheck(cbcResults, interfaces))
        return;

    const double l1 = len_RbcCloseToFloatBot;
    const double l2 = len_RbcOnFloat;
    const double l3 = len_Grans;
    const double l4 = len_Lm;
    const double l5 = len_Plts;
    const double l6 = len_PlasmaOnFloat;
    const double l7 = len_PlasmaToMeniscus;
    LOG_CON(LOG_LEVEL, QStringLiteral(" -------------------------------------------------------"));
    LOG_CON(LOG_LEVEL, QStringLiteral("Band Length 1: %1").arg(l1));
    LOG_CON(LOG_LEVEL, QStringLiteral("Band Length 2: %1").arg(l2));
    LOG_CON(LOG_LEVEL, QStringLiteral("Band Length 3: %1").arg(l3));
    LOG_CON(LOG_LEVEL, QStringLiteral("Band Length 4: %1").arg(l4));
    LOG_CON(LOG_LEVEL, QStringLiteral("Band Length 5: %1").arg(l5));
    LOG_CON(LOG_LEVEL, QStringLiteral("Band Length 6: %1").arg(l6));
    LOG_CON(LOG_LEVEL, QStringLiteral("Band Length 7: %1").arg(l7));

    // A zero buffy-coat band spoils the values that depend on it; the count still goes on.
    if ((l3 == 0.0 || l4 == 0.0 || l5 == 0.0) && cbcResults.setError(OxelResultSet::UNREADABLE_BUFFY_COAT))
        return;

    LOG_CON(LOG_LEVEL,
            QStringLiteral("*------Fill Length Calculations -----------------------------------------------*"));
    LOG_CON(LOG_LEVEL,
            QStringLiteral(" tube_fill_len = tube_fill_len = get_length(interfaces.closure, interfaces.meniscus"));
    LOG_CON(LOG_LEVEL, QStringLiteral(" tube_fill_len: %1").arg(tube_fill_len));
    LOG_CON(LOG_LEVEL, QStringLiteral(" actualFill: %1").arg(tube_fill_len));
    LOG_CON(LOG_LEVEL, QStringLiteral(" len_lmGransOverlap: %1").arg(len_lmGransOverlap));
    if (len_lmGransOverlap == 0.0)
        LOG_CON(LOG_LEVEL, QStringLiteral(" ISSUE: len_lmGransOverlap == 0!!!"));
    const double bandSum = l1 + l2 + l3 + l4 + l5 + l6 + l7 - len_lmGransOverlap;
    if (cbcResults.sampleType() == 1) {
        LOG_CON(LOG_LEVEL, QStringLiteral(" len_Control: %1").arg(len_Control));
        LOG_CON(LOG_LEVEL, QStringLiteral(
                               " OLD actualFill = L1 + L2 + L3 + L4 + L5 + L6 + L7 - len_lmGransOverlap + len_Control"));
        LOG_CON(LOG_LEVEL, QStringLiteral(" OLD actualFill: %1").arg(bandSum + len_Control));
    } else {
        LOG_CON(LOG_LEVEL, QStringLiteral(" OLD actualFill = L1 + L2 + L3 + L4 + L5 + L6 + L7 - len_lmGransOverlap"));
        LOG_CON(LOG_LEVEL, QStringLiteral(" OLD actualFill: %1").arg(bandSum));
    }
    LOG_CON(LOG_LEVEL,
            QStringLiteral("*-------------------------------------------------------------------------------*"));

    // A fill of exactly FILL_OFFSET makes the factor infinite; such a tube always carries a fill
    // error that keeps its values from being reported.
    const double f = FILL_FACTOR_NUMERATOR / (tube_fill_len - FILL_OFFSET);
    const double g = l3 / 0.01;
    const double l = l4 / 0.01;
    const double p = l5 / 0.01;

    const double rawHct = rawHematocrit(l1, l2, f);
    LOG_CON(LOG_LEVEL, QStringLiteral("Hematocrit: %1").arg(rawHct));
    const double rawGrans = rawGranulocytes(g, f);
    LOG_CON(LOG_LEVEL, QStringLiteral("Grans: %1").arg(rawGrans));
    const double rawLms = rawLymphs(l, f);
    LOG_CON(LOG_LEVEL, QStringLiteral("Lymphs: %1").arg(rawLms));
    const double rawPlt = p * f * 2.05 - 5.0;
    LOG_CON(LOG_LEVEL, QStringLiteral("Plts: %1").arg(rawPlt));
    const double rawHgb = rawHemoglobin(rawHct, g, l, p, l6, f);
    LOG_CON(LOG_LEVEL, QStringLiteral("Hemoglobin: %1").arg(rawHgb));

    const int s = speciesIndex;
    const double hctCalibrated = (rawHct - G_HCT_INTERCEPT[s]) / G_HCT_SLOPE[s];
    const double hgbCalibrated = (rawHgb - G_HGB_INTERCEPT[s]) / G_HGB_SLOPE[s];
    const double gransCalibrated = (rawGrans - G_GRANS_INTERCEPT[s]) / G_GRANS_SLOPE[s];
    const double lymphsCalibrated = (rawLms - G_LYMPHS_INTERCEPT[s]) / G_LYMPHS_SLOPE[s];
    const double pltCalibrated = (rawPlt - G_PLT_INTERCEPT[s]) / G_PLT_SLOPE[s];
    LOG_CON(LOG_LEVEL, QStringLiteral("Setting HCT: %1").arg(hctCalibrated));
    LOG_CON(LOG_LEVEL, QStringLiteral("Setting HGB: %1").arg(hgbCalibrated));
    LOG_CON(LOG_LEVEL, QStringLiteral("Setting GRANS: %1").arg(gransCalibrated));
    LOG_CON(LOG_LEVEL, QStringLiteral("Setting LYMPHS: %1").arg(lymphsCalibrated));
    LOG_CON(LOG_LEVEL, QStringLiteral("Setting PLT: %1").arg(pltCalibrated));

    OxelResult& hct = *cbcResults.getResult(OxelResultSet::HCT);
    OxelResult& hgb = *cbcResults.getResult(OxelResultSet::HGB);
    OxelResult& mchc = *cbcResults.getResult(OxelResultSet::MCHC);
    OxelResult& plt = *cbcResults.getResult(OxelResultSet::PLT);
    OxelResult& wbc = *cbcResults.getResult(OxelResultSet::WBC);
    OxelResult& grans = *cbcResults.getResult(OxelResultSet::GRANS);
    OxelResult& lymphs = *cbcResults.getResult(OxelResultSet::LYMPHS);
    OxelResult& pgrans = *cbcResults.getResult(OxelResultSet::PGRANS);
    OxelResult& plymphs = *cbcResults.getResult(OxelResultSet::PLYMPHS);

    hct.setUb(rawHct);
    hgb.setUb(rawHgb);
    grans.setUb(rawGrans);
    lymphs.setUb(rawLms);
    plt.setUb(rawPlt);

    grans.set(rawGrans <= 15.0 ? lowGrans(rawGrans) : gransCalibrated);
    plt.set(rawPlt <= 425.0 ? lowPlatelets(rawPlt) : pltCalibrated);
    lymphs.set(rawLms <= 2.8 ? lowLymphs(rawLms) : lymphsCalibrated);
    hct.set(hctCalibrated);
    hgb.set(hgbCalibrated);

    const double gransRound = roundToTenth(grans.get());
    const double lmRound = roundToTenth(lymphs.get());

    // The white count and the percentages keep the validity given here, whatever their limits.
    const OxelResult::valid gransValidity = grans.getValidity();
    const OxelResult::valid lymphsValidity = lymphs.getValidity();
    if (isGood(gransValidity) && isGood(lymphsValidity)) {
        LOG_CON(LOG_LEVEL, QStringLiteral("Decided that Grans and Lymphs were good!"));
        wbc.set(gransRound + lmRound);
        const bool l1Under = gransValidity == OxelResult::L1Under || lymphsValidity == OxelResult::L1Under;
        wbc.setValidity(l1Under ? OxelResult::L1Under : OxelResult::Valid);
        wbc.validityLocked = true;
        LOG_CON(LOG_LEVEL, QStringLiteral("Rounding Grans and LM for WBC Calculation:"));
        LOG_CON(LOG_LEVEL, QStringLiteral("  cbcResults.GRANS.get() = %1").arg(grans.get()));
        LOG_CON(LOG_LEVEL, QStringLiteral("  GransRound = %1").arg(gransRound));
        LOG_CON(LOG_LEVEL, QStringLiteral("  cbcResults.LYMPHS.get() = %1").arg(lymphs.get()));
        LOG_CON(LOG_LEVEL, QStringLiteral("  LmRound = %1").arg(lmRound));
        LOG_CON(LOG_LEVEL, QStringLiteral("  cbcResults.WBC.get() = %1").arg(wbc.get()));
        LOG_CON(LOG_LEVEL, QStringLiteral("  cbcResults.PGRANS.get() = %1").arg(pgrans.get()));
        LOG_CON(LOG_LEVEL, QStringLiteral("  cbcResults.PLYMPHS.get() = %1").arg(plymphs.get()));
        LOG_CON(LOG_LEVEL, QStringLiteral("Rounding Complete"));
    }

    if (isGood(gransValidity) && isGood(wbc.getValidity())) {
        pgrans.set((gransRound / wbc.get()) * 100);
        LOG_CON(LOG_LEVEL,
                QStringLiteral("  ------------- B cbcResults.PGRANS.getValidity() = %1").arg(int(pgrans.getValidity())));
        const OxelResult::valid wbcValidity = wbc.getValidity();
        LOG_CON(LOG_LEVEL, QStringLiteral("  ------------- B cbcResults.WBC.getValidity() = %1").arg(int(wbcValidity)));
        pgrans.setValidity(wbcValidity);
        pgrans.validityLocked = true;
        LOG_CON(LOG_LEVEL,
                QStringLiteral("  ------------- A cbcResults.PGRANS.getValidity() = %1").arg(int(pgrans.getValidity())));
    }

    const OxelResult::valid wbcValidity = wbc.getValidity();
    if (isGood(lymphsValidity) && isGood(wbcValidity)) {
        plymphs.set((lmRound / wbc.get()) * 100);
        LOG_CON(LOG_LEVEL, QStringLiteral("  ------------- B cbcResults.PLYMPHS.getValidity() = %1")
                               .arg(int(plymphs.getValidity())));
        plymphs.setValidity(wbcValidity);
        plymphs.validityLocked = true;
        LOG_CON(LOG_LEVEL, QStringLiteral("  ------------- A cbcResults.PLYMPHS.getValidity() = %1")
                               .arg(int(plymphs.getValidity())));
    }

    if (hgb.getValidity() == OxelResult::Valid && hct.getValidity() == OxelResult::Valid)
        mchc.set((hgb.get() / hct.get()) * 100);

    LOG_CON(LOG_LEVEL, QStringLiteral("CBC::DONE"));
}
