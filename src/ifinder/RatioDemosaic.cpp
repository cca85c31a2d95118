// The ratio interpolation that fills the two missing colours of every Bayer site, one row at a time.
#include "ifinder/RatioDemosaic.h"

#include "ifinder/WideVectorClones.h"

#include <algorithm>

namespace Img {

namespace {

// Site pairs a plane row is written in at a time, how many stretches ahead of the one being
// written its lines are fetched, and the doubles of one cache line.
constexpr int STRETCH_PAIRS = 32;
constexpr int STRETCHES_AHEAD = 2;
constexpr size_t VALUES_PER_LINE = 64 / sizeof(double);

inline double limited(double value, double ceiling)
{
    return value > ceiling ? ceiling : value;
}

// A colour weighted by a ratio over a green sum of 0 is not a number: 0/0 in a black region, or an
// infinite ratio times a colour or green of 0 at its edge. Such a term gives 0; an infinite one
// stays, for the ceiling to limit. A select, not a branch, so the loops still vectorize.
inline double numberOrZero(double value)
{
    return value == value ? value : 0.0;
}

// In the loops below every buffer holds the sites of one column parity. A site's neighbours left
// and right have the other parity: for site i of parity p they are values i - 1 + p and i + p of
// the other parity's buffer, read through pointers offset by that much (`…L`, `…T`).

// The quotient of a measured colour over the sum of its green neighbours left and right.
WIDE_VECTOR_CLONES void acrossQuotients(const double* __restrict colour, const double* __restrict gL, const double* __restrict gT,
                     double* __restrict q, int n)
{
    for (int i = 0; i < n; ++i)
        q[i] = numberOrZero(colour[i] / (gL[i] + gT[i]));
}

// The quotient of a measured colour over the sum of the greens above and below it.
WIDE_VECTOR_CLONES void sideQuotients(const double* __restrict colour, const double* __restrict gu, const double* __restrict gd,
                   double* __restrict q, int n)
{
    for (int i = 0; i < n; ++i)
        q[i] = numberOrZero(colour[i] / (gu[i] + gd[i]));
}

// A green site's colour measured on two sides, from the quotients of those sides.
inline double greenSiteColour(double g, double quotient1, double quotient2, double ceiling)
{
    return limited(numberOrZero(g * (quotient1 + quotient2)), ceiling);
}

// A red or blue site's green: the mean of its four neighbours.
inline double meanGreen(double gu, double gd, double gL, double gT, double ceiling)
{
    return limited((gu + gd + gL + gT) * 0.25, ceiling);
}

// A red or blue site's opposite colour (`o`, blue at a red site, red at a blue one): the four
// diagonals weighted by quotients of the green sums around the site.
inline double oppositeColour(double gu, double gd, double gL, double gT, double ouL, double ouT, double odL, double odT,
                             double ceiling)
{
    const double s1 = gd + gT;
    const double s2 = gu + gL;
    const double s3 = gd + gL;
    const double s4 = gu + gT;
    const double value =
        (numberOrZero(s1 / s2 * ouL) + numberOrZero(s3 / s4 * ouT) + numberOrZero(s4 / s3 * odL) + numberOrZero(s2 / s1 * odT)) *
        0.25;
    return limited(value, ceiling);
}

// Green site i and the red or blue site i beside it (columns 2i + G and 2i + 1 - G) of the three
// plane rows at once, so the divider works while the last values' stores drain. Green sites
// take the colour measured left and right from the side quotients (`sideQ`), the one measured
// above and below from those rows' across quotients. The red or blue site's neighbours left and
// right in this row's greens, and its diagonals in the rows' above and below (`ou`, `od`), are
// values i - G and i + 1 - G of those buffers; a green site's side quotients are values
// i + G - 1 and i + G.
template <int G>
inline __attribute__((always_inline)) void sitePairs(const double* __restrict g, const double* __restrict own,
                                                      const double* __restrict sideQ,
                                                      const double* __restrict acrossQU,
                                                      const double* __restrict acrossQD, const double* __restrict gu,
                                                      const double* __restrict gd, const double* __restrict ou,
                                                      const double* __restrict od, double* __restrict greenRow,
                                                      double* __restrict ownRow, double* __restrict oppositeRow,
                                                      double ceiling, int n)
{
    constexpr int C = 1 - G;
    for (int i = 0; i < n; ++i) {
        greenRow[2 * i + G] = g[i];
        ownRow[2 * i + G] = greenSiteColour(g[i], sideQ[i + G - 1], sideQ[i + G], ceiling);
        oppositeRow[2 * i + G] = greenSiteColour(g[i], acrossQU[i], acrossQD[i], ceiling);
        greenRow[2 * i + C] = meanGreen(gu[i], gd[i], g[i - G], g[i + C], ceiling);
        ownRow[2 * i + C] = own[i];
        oppositeRow[2 * i + C] = oppositeColour(gu[i], gd[i], g[i - G], g[i + C], ou[i - G], ou[i + C], od[i - G],
                                                od[i + C], ceiling);
    }
}

// The first n site pairs of a row, green in the even columns when greenColumn is 0.
WIDE_VECTOR_CLONES void rowSitePairs(int greenColumn, const double* __restrict g, const double* __restrict own,
                                     const double* __restrict sideQ, const double* __restrict acrossQU,
                                     const double* __restrict acrossQD, const double* __restrict gu,
                                     const double* __restrict gd, const double* __restrict ou,
                                     const double* __restrict od, double* __restrict greenRow,
                                     double* __restrict ownRow, double* __restrict oppositeRow, double ceiling, int n)
{
    if (greenColumn == 0)
        sitePairs<0>(g, own, sideQ, acrossQU, acrossQD, gu, gd, ou, od, greenRow, ownRow, oppositeRow, ceiling, n);
    else
        sitePairs<1>(g, own, sideQ, acrossQU, acrossQD, gu, gd, ou, od, greenRow, ownRow, oppositeRow, ceiling, n);
}

}  // namespace

RatioDemosaic::RatioDemosaic(double* const planes[3], int rows, int cols, int rowPhase, int colPhase, double ceiling)
    : red(planes[0]), green(planes[1]), blue(planes[2]), rows(rows), cols(cols), rowPhase(rowPhase),
      colPhase(colPhase), ceiling(ceiling), width(size_t(cols) / 2 + 3), buffers(new double[10 * width])
{
}

void RatioDemosaic::mirrorEdges(double* values, int parity) const
{
    // Column -1 reads column 1, the first odd one; column `cols` reads column cols - 2, the last of
    // the parity of cols.
    const int n = count(parity);
    values[-1] = values[parity == 1 ? 0 : n - 1];
    values[n] = values[n - 1];
}

void RatioDemosaic::measured(int k)
{
    const int gp = greenParity(k);
    const int cp = 1 - gp;
    double* g = row(k, gp);
    double* colour = row(k, cp);
    mirrorEdges(g, gp);
    mirrorEdges(colour, cp);
    acrossQuotients(colour, g + cp - 1, g + cp, row(k, 2), count(cp));
}

void RatioDemosaic::interpolate(int r)
{
    const int u = r == 0 ? 1 : r - 1;
    const int d = r == rows - 1 ? r - 1 : r + 1;
    const int gp = greenParity(r);
    const int cp = 1 - gp;
    const int colours = count(cp);
    // This row's own colour (red in a red row) is measured beside its greens; the opposite colour
    // is measured in the rows above and below, in this row's green columns.
    const bool redRow = (r & 1) == rowPhase;
    const double* g = row(r, gp);
    const double* own = row(r, cp);
    const double* gu = row(u, cp);
    const double* gd = row(d, cp);
    const double* ou = row(u, gp);
    const double* od = row(d, gp);

    double* sideQ = sideQuotientRow();
    sideQuotients(own, gu, gd, sideQ, colours);
    mirrorEdges(sideQ, cp);

    const size_t offset = size_t(r) * cols;
    double* const greenRow = green + offset;
    double* const ownRow = (redRow ? red : blue) + offset;
    double* const oppositeRow = (redRow ? blue : red) + offset;
    const double* const acrossQU = row(u, 2);
    const double* const acrossQD = row(d, 2);
    const int pairs = cols / 2;
    // The row is written a stretch at a time, and before each stretch the lines of a stretch a
    // little further on (in this row or the next) are fetched for writing. Left to the hardware,
    // the stores of the three planes can wait on memory for every line they open; fetched in
    // small steps, the fetches never queue up in front of the arithmetic, which on a processor
    // with a slow divider is the longer part of the row.
    const size_t planeLeft = size_t(rows - r) * cols;
    for (int first = 0; first < pairs; first += STRETCH_PAIRS) {
        const size_t ahead = 2 * size_t(first + STRETCHES_AHEAD * STRETCH_PAIRS);
        const size_t aheadEnd = std::min(ahead + 2 * STRETCH_PAIRS, planeLeft);
        for (size_t k = ahead; k < aheadEnd; k += VALUES_PER_LINE) {
            __builtin_prefetch(greenRow + k, 1);
            __builtin_prefetch(ownRow + k, 1);
            __builtin_prefetch(oppositeRow + k, 1);
        }
        const size_t at = size_t(first);
        rowSitePairs(gp, g + at, own + at, sideQ + at, acrossQU + at, acrossQD + at, gu + at, gd + at, ou + at, od + at,
                     greenRow + 2 * at, ownRow + 2 * at, oppositeRow + 2 * at, ceiling,
                     std::min(STRETCH_PAIRS, pairs - first));
    }
    // An odd row ends in one more site of the even columns' kind.
    if (cols & 1) {
        const int i = pairs;
        const int last = cols - 1;
        if (gp == 0) {
            greenRow[last] = g[i];
            ownRow[last] = greenSiteColour(g[i], sideQ[i - 1], sideQ[i], ceiling);
            oppositeRow[last] = greenSiteColour(g[i], acrossQU[i], acrossQD[i], ceiling);
        } else {
            // Green in the odd columns: the site's neighbours left and right are values i - 1 and i.
            greenRow[last] = meanGreen(gu[i], gd[i], g[i - 1], g[i], ceiling);
            ownRow[last] = own[i];
            oppositeRow[last] = oppositeColour(gu[i], gd[i], g[i - 1], g[i], ou[i - 1], ou[i], od[i - 1], od[i], ceiling);
        }
    }
}

}  // namespace Img
