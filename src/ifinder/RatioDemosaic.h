// The ratio interpolation that fills the two missing colours of every Bayer site, one row at a time.
#pragma once

#include <memory>

namespace Img {

// Builds three row-major planes of rows x cols doubles from a mosaic of measured sites. A red or
// blue site keeps its colour, takes its green as the mean of its four neighbours and the opposite
// colour from the four diagonals, each weighted by a quotient of green sums; a green site keeps
// its green and takes each colour as its green times two quotients of a measured colour over a
// green sum. A term that is not a number counts 0 and every interpolated value is cut at the
// ceiling. Rows and columns past the edges are mirrored (index 1 for -1, the next-to-last for one
// past the last), which keeps the Bayer parity.
//
// The caller hands over the mosaic a row at a time, one row ahead of the interpolation:
//   fill sites(0, *); measured(0); for each r: { fill sites(r + 1, *); measured(r + 1); interpolate(r); }
// Only three rows of sites are kept, split by column parity so every loop steps through memory one
// value at a time, and each plane row is written once. Each green-site quotient of a measured
// colour over the sum of its green neighbours in the same row serves the green sites of the rows
// above and below, and each one over the greens above and below serves the green sites left and
// right: both are computed once.
class RatioDemosaic {
public:
    // rowPhase: the parity of the rows holding red; colPhase: the parity of the green columns in
    // those rows. At least 2 x 2 sites.
    RatioDemosaic(double* const planes[3], int rows, int cols, int rowPhase, int colPhase, double ceiling);

    // Where the measured values of row k go: those of its even columns (parity 0) or odd ones.
    double* sites(int k, int parity) const { return row(k, parity); }
    // Row k's sites are filled: prepares its quotients for the rows above and below.
    void measured(int k);
    // Writes row r of the three planes; its rows above and below went through measured().
    void interpolate(int r);

private:
    // Row k's buffer `which` (0, 1: the sites of that parity; 2: its across quotients) in its ring
    // slot, with one value of room on either side for the mirrored edge columns.
    double* row(int k, int which) const { return buffers.get() + (size_t(k % 3) * 3 + which) * width + 1; }
    double* sideQuotientRow() const { return buffers.get() + size_t(9) * width + 1; }
    int greenParity(int r) const { return (r & 1) == rowPhase ? colPhase : 1 - colPhase; }
    int count(int parity) const { return parity == 0 ? (cols + 1) / 2 : cols / 2; }
    // Sets the values a site of the edge columns reads past either end of a buffer of this parity.
    void mirrorEdges(double* values, int parity) const;

    double* const red;
    double* const green;
    double* const blue;
    const int rows;
    const int cols;
    const int rowPhase;
    const int colPhase;
    const double ceiling;
    const size_t width;
    // Three ring slots of three buffers, then the side quotients of the row being interpolated.
    std::unique_ptr<double[]> buffers;
};

}  // namespace Img
