// The arithmetic of the blood count: fill factor, raw values, low-range polynomials, rounding.
#pragma once

// Pure functions of doubles; band lengths g, l and p are in hundredths of a millimetre.
namespace CountFormulas {

// Scales the band lengths to a nominally filled tube; infinite for a fill of exactly 19.05 mm.
double fillFactor(double fillLength);

double rawHematocrit(double l1, double l2, double f);
double rawGranulocytes(double g, double f);
double rawLymphs(double l, double f);
double rawPlatelets(double p, double f);
// The hemoglobin estimate before its low-range lift; l6 in millimetres.
double hemoglobinEstimate(double rawHct, double g, double l, double p, double l6, double f);
// The estimate lifted below 8.0.
double rawHemoglobin(double estimate);

// (raw - intercept) / slope.
double calibrated(double raw, double intercept, double slope);
// The reported values: a fixed polynomial in the low range, else the species calibration.
double reportedGrans(double raw, double intercept, double slope);
double reportedPlatelets(double raw, double intercept, double slope);
double reportedLymphs(double raw, double intercept, double slope);

// The nearest tenth, halves rounded upward (4.25 -> 4.3, -0.25 -> -0.2).
double roundToTenth(double x);

}  // namespace CountFormulas
