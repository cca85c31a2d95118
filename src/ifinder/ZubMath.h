// Statistics, vector routines and the inflection search used on scans.
#pragma once

#include <vector>

namespace ZubMath {

// Mean, sample deviation and the in-place moving average of a scan.
namespace Statistics {
// The mean; 0 for an empty vector.
double Average(const std::vector<double>& v);
// The sample standard deviation (divisor n - 1); 0 for one element; throws the integer 1 for
// an empty vector.
double standardDeviation(const std::vector<double>& v);
// Smooths front to back: (2 v[i] + v[i+1] + v[i+2] + v[i+3]) / 5 while three unsmoothed values
// follow, then (v[i] + 4 v[i-1]) / 5 from the smoothed predecessor. A vector of 1 to 5 values
// has no predecessor for its first element and throws std::out_of_range, unchanged.
void movingAverageSmooth(std::vector<double>& v);
}  // namespace Statistics

// Element-wise routines on vectors.
namespace Vector {
// The largest value and the index of its first occurrence; throws std::out_of_range when empty.
void maxVec(std::vector<double> v, double& max, int& index);
// Appends factor x each element of `in` to `out`.
void vecScalarMult(std::vector<double>& in, std::vector<double>& out, double factor);
// Replaces `out` by a[i] - b[i]; throws std::out_of_range when `b` is shorter than `a`, after
// the differences that exist.
void vecSub(std::vector<double>& a, std::vector<double>& b, std::vector<double>& out);
}  // namespace Vector

// Searches on scans.
namespace Calculus {
// The first index, forward or from the end, where the curvature changes sign, the value lies in
// [low, high] and the step before it reaches `slope`; -1 when none (always with slope 0).
int findInterface(const std::vector<double>& scan, double slope, double low, double high, bool fromEnd);
}  // namespace Calculus

}  // namespace ZubMath
