// The ratio interpolation that fills the two missing colours of every Bayer site, one row at a time.
#include "ifinder/RatioDemosaic.h"

#include "ifinder/WideVectorClones.h"

namespace Img {

namespace {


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

// Green sites: the colour measured left and right from the side quotients, the one measured above
// and below from those rows' across quotients.
WIDE_VECTOR_CLONES void greenSites(const double* __restrict g, const double* __restrict sideQL, const double* __restrict sideQT,
                const double* __restrict acrossQU, const double* __restrict acrossQD, double* __restrict fromSides,
                double* __restrict fromAcross, double ceiling, int n)
{
    for (int i = 0; i < n; ++i) {
        fromSides[i] = limited(numberOrZero(g[i] * (sideQL[i] + sideQT[i])), ceiling);
        fromAcross[i] = limited(numberOrZero(g[i] * (acrossQU[i] + acrossQD[i])), ceiling);
    }
}

// Red or blue sites: green from the four neighbours, the opposite colour (`o`, blue at a red site,
// red at a blue one) from the four diagonals weighted by quotients of green sums.
WIDE_VECTOR_CLONES void colourSites(const double* __restrict gu, const double* __restrict gd, const double* __restrict gL,
                 const double* __restrict gT, const double* __restrict ouL, const double* __restrict ouT,
                 const double* __restrict odL, const double* __restrict odT, double* __restrict opposite,
                 double* __restrict meanGreen, double ceiling, int n)
{
    for (int i = 0; i < n; ++i) {
        const double s1 = gd[i] + gT[i];
        const double s2 = gu[i] + gL[i];
        const double s3 = gd[i] + gL[i];
        const double s4 = gu[i] + gT[i];
        const double value = (numberOrZero(s1 / s2 * ouL[i]) + numberOrZero(s3 / s4 * ouT[i]) +
                              numberOrZero(s4 / s3 * odL[i]) + numberOrZero(s2 / s1 * odT[i])) *
                             0.25;
        opposite[i] = limited(value, ceiling);
        meanGreen[i] = limited((gu[i] + gd[i] + gL[i] + gT[i]) * 0.25, ceiling);
    }
}

// One plane row from the values of its even and of its odd columns.
WIDE_VECTOR_CLONES void interleave(const double* __restrict even, const double* __restrict odd, double* __restrict out, int cols)
{
    const int pairs = cols / 2;
    for (int i = 0; i < pairs; ++i) {
        out[2 * i] = even[i];
        out[2 * i + 1] = odd[i];
    }
    if (cols & 1)
        out[cols - 1] = even[pairs];
}

}  // namespace

RatioDemosaic::RatioDemosaic(double* const planes[3], int rows, int cols, int rowPhase, int colPhase, double ceiling)
    : red(planes[0]), green(planes[1]), blue(planes[2]), rows(rows), cols(cols), rowPhase(rowPhase),
      colPhase(colPhase), ceiling(ceiling), width(size_t(cols) / 2 + 3), buffers(new double[14 * width])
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
    const int greens = count(gp);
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

    double* sideQ = scratch(0);
    double* fromSides = scratch(1);
    double* fromAcross = scratch(2);
    double* opposite = scratch(3);
    double* meanGreen = scratch(4);

    sideQuotients(own, gu, gd, sideQ, colours);
    mirrorEdges(sideQ, cp);

    greenSites(g, sideQ + gp - 1, sideQ + gp, row(u, 2), row(d, 2), fromSides, fromAcross, ceiling, greens);
    colourSites(gu, gd, g + cp - 1, g + cp, ou + cp - 1, ou + cp, od + cp - 1, od + cp, opposite, meanGreen, ceiling,
                colours);

    const size_t offset = size_t(r) * cols;
    const auto write = [&](double* plane, const double* atGreens, const double* atColours) {
        interleave(gp == 0 ? atGreens : atColours, gp == 0 ? atColours : atGreens, plane + offset, cols);
    };
    write(green, g, meanGreen);
    write(redRow ? red : blue, fromSides, own);
    write(redRow ? blue : red, fromAcross, opposite);
}

}  // namespace Img
