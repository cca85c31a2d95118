// The arithmetic of the blood count: fill factor, raw values, low-range polynomials, rounding.
#include "cbc/CountFormulas.h"

#include <cmath>

namespace CountFormulas {

double fillFactor(double fillLength)
{
    return 30.71861 / (fillLength - 19.05);
}

// The red-cell column in hundredths of a millimetre, the cells beside the float weighted by the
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

double rawPlatelets(double p, double f)
{
    return p * f * 2.05 - 5.0;
}

double hemoglobinEstimate(double rawHct, double g, double l, double p, double l6, double f)
{
    const double x = g * 0.2 + l * 0.35 + p * 0.54 + l6 / 0.01;
    return (rawHct * 0.339) * (((x / f) / 700 - 1) * 0.1 + 1) - 0.75;
}

double rawHemoglobin(double estimate)
{
    if (estimate < 7.0)
        return estimate + 0.4;
    if (estimate < 8.0)
        return estimate + 0.2;
    return estimate;
}

double calibrated(double raw, double intercept, double slope)
{
    return (raw - intercept) / slope;
}

double reportedGrans(double raw, double intercept, double slope)
{
    if (raw <= 15.0)
        return raw * 0.0013083 * raw + raw * 0.86243 + 0.45628;
    return calibrated(raw, intercept, slope);
}

double reportedPlatelets(double raw, double intercept, double slope)
{
    if (raw <= 425.0)
        return raw * -0.00048083 * raw + raw * 1.208;
    return calibrated(raw, intercept, slope);
}

double reportedLymphs(double raw, double intercept, double slope)
{
    if (raw <= 2.8)
        return raw * -0.21581 * raw + raw * 1.7648 - 1.227;
    return calibrated(raw, intercept, slope);
}

// Done in doubles, so a large value cannot overflow an integer; a value that is not finite passes
// through unchanged.
double roundToTenth(double x)
{
    if (!std::isfinite(x))
        return x;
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

}  // namespace CountFormulas
