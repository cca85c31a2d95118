// Statistics, vector routines and the inflection search used on scans.
#include "ifinder/ZubMath.h"

#include <QDebug>

#include <cmath>
#include <stdexcept>

namespace ZubMath {

namespace Statistics {

// An empty vector averages to 0.
double Average(const std::vector<double>& v)
{
    if (v.empty())
        return 0.0;
    double sum = 0.0;
    for (double x : v)
        sum += x;
    return sum / double(v.size());
}

// This is the sample deviation, dividing by n - 1. An empty vector throws the int 1, and a single
// value gives 0. For {2, 4}: the mean is 3, the squares sum to 2, and the result is sqrt(2 / 1) ≈
// 1.414.
double standardDeviation(const std::vector<double>& v)
{
    if (v.empty())
        throw 1;
    if (v.size() == 1)
        return 0.0;
    const double mean = Average(v);
    double squares = 0.0;
    for (double x : v)
        squares += (x - mean) * (x - mean);
    return std::sqrt(squares / double(v.size() - 1));
}

// Smooths in place, so every step reads values already rewritten at lower indices. The first n - 5
// values use forward weights 2, 1, 1, 1 over 5: 10 followed by 20, 30, 40 gives 22. The last five
// blend with the smoothed value just before them. Five or fewer values throw.
void movingAverageSmooth(std::vector<double>& v)
{
    const int n = int(v.size());
    if (n == 0)
        return;
    if (n <= 5)
        throw std::out_of_range("ZubMath::Statistics::movingAverageSmooth: no value before the first");
    for (int i = 0; i < n; ++i) {
        if (i < n - 5)
            v[i] = (2 * v[i] + v[i + 1] + v[i + 2] + v[i + 3]) / 5;
        else
            v[i] = (v[i] + 4 * v[i - 1]) / 5;
    }
}

}  // namespace Statistics

namespace Vector {

// The vector is taken by value. The strict comparison keeps the first index of a repeated maximum.
void maxVec(std::vector<double> v, double& max, int& index)
{
    if (v.empty())
        throw std::out_of_range("ZubMath::Vector::maxVec: empty vector");
    index = 0;
    max = v[0];
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] > max) {
            max = v[i];
            index = int(i);
        }
    }
}

// Appends to out without clearing it first.
void vecScalarMult(std::vector<double>& in, std::vector<double>& out, double factor)
{
    out.reserve(out.size() + in.size());
    for (double x : in)
        out.push_back(factor * x);
}

// On a size mismatch this only logs. at() then throws if b is shorter, and any extra values in b
// are ignored.
void vecSub(std::vector<double>& a, std::vector<double>& b, std::vector<double>& out)
{
    if (a.size() != b.size())
        qDebug("===== ERROR vectors are different sizes they cannot be subtrcted!");
    out.clear();
    for (size_t i = 0; i < a.size(); ++i)
        out.push_back(a[i] - b.at(i));
}

}  // namespace Vector

namespace Calculus {

namespace {

// The curvature at k - 1 and the slope before k.
inline double curvature(const std::vector<double>& s, int k)
{
    // This is the second difference centred on k - 1.
    return s[k] - 2 * s[k - 1] + s[k - 2];
}

// Index k passes when the second difference changes sign or is zero between k - 1 and k, the value
// at k lies within [low, high], and the step into k - 1 is at least slope when slope is positive
// or at most slope when negative. A slope of 0 never passes.
bool passes(const std::vector<double>& s, int k, double slope, double low, double high)
{
    const double now = curvature(s, k);
    const double before = curvature(s, k - 1);
    const bool signChange = now == 0 || (now > 0 && before < 0) || (now < 0 && before > 0);
    if (!signChange)
        return false;
    if (!(low <= s[k] && s[k] <= high))
        return false;
    const double step = s[k - 1] - s[k - 2];
    if (slope > 0)
        return step >= slope;
    if (slope < 0)
        return step <= slope;
    return false;
}

}  // namespace

// Returns the first passing index: searching forward from 3, since the earlier second difference
// reads s[k - 3], or backward from the end down to 4. It returns -1 when nothing passes or the
// scan is too short.
int findInterface(const std::vector<double>& scan, double slope, double low, double high, bool fromEnd)
{
    const int n = int(scan.size());
    if (n <= 3)
        return -1;
    if (!fromEnd) {
        for (int k = 3; k < n; ++k)
            if (passes(scan, k, slope, low, high))
                return k;
        return -1;
    }
    if (n <= 4)
        return -1;
    for (int k = n - 1; k >= 4; --k)
        if (passes(scan, k, slope, low, high))
            return k;
    return -1;
}

}  // namespace Calculus

}  // namespace ZubMath
