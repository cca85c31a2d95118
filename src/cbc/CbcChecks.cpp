// Plausibility checks of the band lengths before the blood count is computed.
#include "cbc/Cbc.h"

#include "Log.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"

// Each failed check sets its sample error and the checks go on, unless the error is terminal.
bool CBC::errorCheck(OxelResultSet& results, const BoxOInterfaces& in) const
{
    // Its result is ignored here; the call only writes the band-length diagnostic when every
    // length is 0.0.
    verifyBandLength();

    // setError runs only when the interface is missing; the checks follow the tube's interfaces
    // from the closure onward, so with several missing and none terminal, each of their errors is
    // recorded in that order.
    if (!in.closure.valid() && results.setError(OxelResultSet::NO_CLOSURE))
        return true;
    if (!in.floatBottom.valid() && results.setError(OxelResultSet::NO_FLOAT_BOTTOM))
        return true;
    if (!in.rbcGrans.valid() && results.setError(OxelResultSet::NO_RBC_GRANS))
        return true;
    if (!in.bottomOfLms.valid() && results.setError(OxelResultSet::NO_GRANS_LM))
        return true;
    // Human blood needs lmPlt and porcine tubes need both control boundaries; any other tube type
    // skips these three checks.
    if (in.tubeType == BoxOInterfaces::HUMAN_BLOOD) {
        if (!in.lmPlt.valid() && results.setError(OxelResultSet::NO_LM_PLATELETS))
            return true;
    } else if (in.tubeType == BoxOInterfaces::PORCINE) {
        if (!in.controlLm.valid() && results.setError(OxelResultSet::NO_LM_CONTROL))
            return true;
        if (!in.pltControl.valid() && results.setError(OxelResultSet::NO_CONTROL_PLATELETS))
            return true;
    }
    if (!in.pltPlasma.valid() && results.setError(OxelResultSet::NO_PLATELETS_PLASMA))
        return true;
    if (!in.floatTop.valid() && results.setError(OxelResultSet::NO_FLOAT_TOP))
        return true;

    LOG_CON(LOG_LEVEL, QStringLiteral("Fill Length: %1").arg(tube_fill_len));
    // The limits are inclusive, so a fill of exactly 53.96475 mm passes; a fill of 0.0 from an
    // unmeasurable band falls below FILL_MIN_LENGTH and reports low fill.
    if (tube_fill_len > FILL_MAX_LENGTH) {
        if (results.setError(OxelResultSet::HIGH_FILL_ERROR))
            return true;
    } else if (tube_fill_len < FILL_MIN_LENGTH) {
        if (results.setError(OxelResultSet::LOW_FILL_ERROR))
            return true;
    }
    // A float of 18.571 mm passes because FLOAT_MIN_LENGTH sits just below it, while a 0.0 float
    // fails.
    if ((len_float > FLOAT_MAX_LENGTH || len_float < FLOAT_MIN_LENGTH) &&
        results.setError(OxelResultSet::BAD_FLOAT_LENGTH))
        return true;

    // Reached only when no terminal error was set above; the band checks give the final answer.
    return detectL_Errors(in, results);
}

// Lengths in millimetres; the band gaps in pixels from the stored positions, found or not.
bool CBC::detectL_Errors(const BoxOInterfaces& in, OxelResultSet& results) const
{
    // i7 runs from the closure to the float top rather than using a stored band; when either
    // interface is missing it is 0.0, which falls below I7_MIN_FROM_CLOSURE.
    const double i7 = get_length(in.closure, in.floatTop);
    const double l1 = len_RbcCloseToFloatBot;

    if (l1 > L1_MAX_LENGTH) {
        LOG_CON(LOG_LEVEL, QStringLiteral("SETTING ERROR: %1 > L1_MAX_LENGTH").arg(l1));
        if (results.setError(OxelResultSet::L1_TOO_LARGE))
            return true;
    } else if (l1 < L1_MIN_LENGTH) {
        LOG_CON(LOG_LEVEL, QStringLiteral("SETTING ERROR: %1 < L1_MIN_LENGTH").arg(l1));
        if (results.setError(OxelResultSet::L1_TOO_SMALL))
            return true;
    }

    if (i7 > I7_MAX_FROM_CLOSURE) {
        LOG_CON(LOG_LEVEL, QStringLiteral("SETTING ERROR: %1 > I7_MAX_FROM_CLOSURE").arg(i7));
        if (results.setError(OxelResultSet::I7_TOO_HIGH))
            return true;
    } else if (i7 < I7_MIN_FROM_CLOSURE) {
        LOG_CON(LOG_LEVEL, QStringLiteral("SETTING ERROR: %1 < I7_MIN_FROM_CLOSURE").arg(i7));
        if (results.setError(OxelResultSet::I7_TOO_LOW))
            return true;
    }

    const bool porcine = in.tubeType == BoxOInterfaces::PORCINE;
    // Porcine tubes use the control boundaries; every other type uses lmPlt for both gaps, meeting
    // it from opposite sides.
    const TubeInterface& lmBoundary = porcine ? in.controlLm : in.lmPlt;
    const TubeInterface& pltBoundary = porcine ? in.pltControl : in.lmPlt;
    // Used only in the log text; the comparisons use the double.
    const int minGap = int(MIN_BAND_GAP);

    // rbcGrans at 420 and topOfGrans at 417 give a gap of 3 pixels, below MIN_BAND_GAP, so
    // L3_TOO_SMALL is set.
    const double gransGap = in.rbcGrans.get() - in.topOfGrans.get();
    if (gransGap < MIN_BAND_GAP) {
        LOG_CON(LOG_LEVEL, QStringLiteral("SETTING ERROR: %1  Grans < %2").arg(gransGap).arg(minGap));
        if (results.setError(OxelResultSet::L3_TOO_SMALL))
            return true;
    }
    const double lmsGap = in.bottomOfLms.get() - lmBoundary.get();
    if (lmsGap < MIN_BAND_GAP) {
        LOG_CON(LOG_LEVEL, QStringLiteral("SETTING ERROR: %1  LMs < %2").arg(lmsGap).arg(minGap));
        if (results.setError(OxelResultSet::L4_TOO_SMALL))
            return true;
    }
    const double pltsGap = pltBoundary.get() - in.pltPlasma.get();
    if (pltsGap < MIN_BAND_GAP) {
        LOG_CON(LOG_LEVEL, QStringLiteral("SETTING ERROR: %1  Plts < %2").arg(pltsGap).arg(minGap));
        if (results.setError(OxelResultSet::L5_TOO_SMALL))
            return true;
    }
    // No terminal error was set, though non-terminal ones may have been recorded in `results`.
    return false;
}
