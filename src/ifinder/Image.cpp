// The analysis image: a raw Bayer frame turned into three full planes of doubles.
#include "ifinder/Image.h"

#include "ifinder/RawImage.h"
#include "ifinder/interface_Node.h"

#include <QDebug>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Img {

namespace {

constexpr double STRETCH_TARGET = 3900.0;
constexpr double MAX_STRETCH = 2.5;

// The rows of the three planes around one image row: above (u), the row itself (r), below (d).
struct Neighbourhood {
    double* R[3];
    double* G[3];
    double* B[3];
    double ceiling;
};
enum { U = 0, C = 1, D = 2 };

inline double limited(double value, double ceiling)
{
    return value > ceiling ? ceiling : value;
}

// A colour weighted by a ratio over a green sum of 0 is not a number: 0/0 in a black region, or an
// infinite ratio times a colour or green of 0 at its edge. Such a term gives 0; an infinite one
// stays, for the ceiling to limit. A select, not a branch, so the site loops still vectorize.
inline double numberOrZero(double value)
{
    return value == value ? value : 0.0;
}

// Red or blue site: the opposite colour (`other`, blue at a red site, red at a blue one) from the
// four diagonals weighted by the green sums, green from the four neighbours. Every input is a
// measured value, so the visiting order does not matter.
inline void InterpolateNNOnColourSite(const Neighbourhood& n, double* const* other, int l, int c, int t)
{
    const double s1 = n.G[D][c] + n.G[C][t];
    const double s2 = n.G[U][c] + n.G[C][l];
    const double s3 = n.G[D][c] + n.G[C][l];
    const double s4 = n.G[U][c] + n.G[C][t];
    const double value = (numberOrZero(s1 / s2 * other[U][l]) + numberOrZero(s3 / s4 * other[U][t]) +
                          numberOrZero(s4 / s3 * other[D][l]) + numberOrZero(s2 / s1 * other[D][t])) *
                         0.25;
    other[C][c] = limited(value, n.ceiling);
    n.G[C][c] = limited((n.G[U][c] + n.G[D][c] + n.G[C][l] + n.G[C][t]) * 0.25, n.ceiling);
}

// Green site of a red row: red from left and right, blue from above and below.
inline void InterpolateNNGreenOnGR(const Neighbourhood& n, int l, int c, int t)
{
    const double g = n.G[C][c];
    const double red = numberOrZero(g * (numberOrZero(n.R[C][l] / (n.G[U][l] + n.G[D][l])) +
                                         numberOrZero(n.R[C][t] / (n.G[U][t] + n.G[D][t]))));
    const double blue = numberOrZero(g * (numberOrZero(n.B[U][c] / (n.G[U][l] + n.G[U][t])) +
                                          numberOrZero(n.B[D][c] / (n.G[D][l] + n.G[D][t]))));
    n.R[C][c] = limited(red, n.ceiling);
    n.B[C][c] = limited(blue, n.ceiling);
}

// Green site of a blue row: red from above and below, blue from left and right.
inline void InterpolateNNGreenOnBG(const Neighbourhood& n, int l, int c, int t)
{
    const double g = n.G[C][c];
    const double red = numberOrZero(g * (numberOrZero(n.R[U][c] / (n.G[U][l] + n.G[U][t])) +
                                         numberOrZero(n.R[D][c] / (n.G[D][l] + n.G[D][t]))));
    const double blue = numberOrZero(g * (numberOrZero(n.B[C][l] / (n.G[U][l] + n.G[D][l])) +
                                          numberOrZero(n.B[C][t] / (n.G[U][t] + n.G[D][t]))));
    n.R[C][c] = limited(red, n.ceiling);
    n.B[C][c] = limited(blue, n.ceiling);
}

// The interior sites of one parity of a row, columns from, from + 2, ... below `to`, each in a
// loop of its own: a site writes only the colours it lacks and reads only measured values (of its
// own row at the other parity, of the rows above and below at its own), so the loops carry no
// dependence and the compiler can vectorize them. The expressions are those of the single-site
// functions above, so every value comes out the same.

// Colour sites: `o` the opposite colour's rows, g green's.
void colourSites(const double* __restrict gu, double* __restrict gc, const double* __restrict gd,
                 const double* __restrict ou, double* __restrict oc, const double* __restrict od, double ceiling,
                 int from, int to)
{
    for (int c = from; c < to; c += 2) {
        const int l = c - 1;
        const int t = c + 1;
        const double s1 = gd[c] + gc[t];
        const double s2 = gu[c] + gc[l];
        const double s3 = gd[c] + gc[l];
        const double s4 = gu[c] + gc[t];
        const double value = (numberOrZero(s1 / s2 * ou[l]) + numberOrZero(s3 / s4 * ou[t]) +
                              numberOrZero(s4 / s3 * od[l]) + numberOrZero(s2 / s1 * od[t])) *
                             0.25;
        oc[c] = limited(value, ceiling);
        gc[c] = limited((gu[c] + gd[c] + gc[l] + gc[t]) * 0.25, ceiling);
    }
}

// Green sites: `side` the colour measured left and right in this row, `across` the one measured
// above and below.
void greenSites(const double* __restrict gu, const double* __restrict gc, const double* __restrict gd,
                double* __restrict side, const double* __restrict acrossU, double* __restrict acrossC,
                const double* __restrict acrossD, double ceiling, int from, int to)
{
    for (int c = from; c < to; c += 2) {
        const int l = c - 1;
        const int t = c + 1;
        const double g = gc[c];
        const double fromSides =
            numberOrZero(g * (numberOrZero(side[l] / (gu[l] + gd[l])) + numberOrZero(side[t] / (gu[t] + gd[t]))));
        const double fromAcross = numberOrZero(
            g * (numberOrZero(acrossU[c] / (gu[l] + gu[t])) + numberOrZero(acrossD[c] / (gd[l] + gd[t]))));
        side[c] = limited(fromSides, ceiling);
        acrossC[c] = limited(fromAcross, ceiling);
    }
}

// One image row; columns past either edge are mirrored (column 1 left of column 0, the
// next-to-last right of the last), which keeps the Bayer parity.
template <bool RedRow>
void demosaicRow(const Neighbourhood& n, int cols, int colPhase)
{
    auto site = [&](int l, int c, int t) {
        const bool phaseColumn = (c & 1) == colPhase;
        if (RedRow) {
            if (phaseColumn)
                InterpolateNNGreenOnGR(n, l, c, t);
            else
                InterpolateNNOnColourSite(n, n.B, l, c, t);
        } else {
            if (phaseColumn)
                InterpolateNNOnColourSite(n, n.R, l, c, t);
            else
                InterpolateNNGreenOnBG(n, l, c, t);
        }
    };
    const int last = cols - 1;
    site(1, 0, 1);
    // The interior: phase columns and the others, the first of each from column 1 or 2.
    const int phaseFrom = colPhase == 1 ? 1 : 2;
    const int otherFrom = colPhase == 1 ? 2 : 1;
    if (RedRow) {
        greenSites(n.G[U], n.G[C], n.G[D], n.R[C], n.B[U], n.B[C], n.B[D], n.ceiling, phaseFrom, last);
        colourSites(n.G[U], n.G[C], n.G[D], n.B[U], n.B[C], n.B[D], n.ceiling, otherFrom, last);
    } else {
        colourSites(n.G[U], n.G[C], n.G[D], n.R[U], n.R[C], n.R[D], n.ceiling, phaseFrom, last);
        greenSites(n.G[U], n.G[C], n.G[D], n.B[C], n.R[U], n.R[C], n.R[D], n.ceiling, otherFrom, last);
    }
    site(last - 1, last, last - 1);
}

}  // namespace

Image::Image() : markers(interface_Node::instance()) {}

Image::Image(PlanePool* pool) : markers(interface_Node::instance()), pool(pool) {}

Image::~Image()
{
    releasePlanes();
}

void Image::releasePlanes()
{
    if (!pool || planeCapacity == 0)
        return;
    PlaneSet set;
    for (int ch = 0; ch < 3; ++ch)
        set.planes[ch] = std::move(planes[ch]);
    set.capacity = planeCapacity;
    planeCapacity = 0;
    pool->give(std::move(set));
}

void Image::setPhases(short bayer)
{
    rowPhase = 0;
    colPhase = 0;
    switch (quint16(bayer)) {
    case RawImage::gb:
        rowPhase = 1;
        colPhase = 1;
        qDebug("GB PATTERN ----- \n");
        break;
    case RawImage::rg:
        colPhase = 1;
        qDebug("RG PATTERN ----- \n");
        break;
    case RawImage::bg:
        rowPhase = 1;
        qDebug("BG PATTERN ----- \n");
        break;
    default:
        qDebug("GR PATTERN ----- \n");
        break;
    }
}

int Image::put_image(const RawImage* frame)
{
    qDebug() << static_cast<const void*>(frame);
    if (!frame || frame->getHeight() <= 0 || frame->getWidth() <= 0) {
        qDebug("Nothin in the picture");
        return 0;
    }
    const int cols = frame->getWidth();
    const int rows = frame->getHeight();
    const QList<unsigned short>& pixels = *frame->getPixels();
    if (pixels.size() < qsizetype(cols) * rows) {
        // Refused rather than read past the end; the empty image then fails the analysis step
        // that reads it.
        qDebug("Img::Image::put_image: FAIL: frame holds %lld of %lld pixels", (long long)pixels.size(),
               (long long)cols * rows);
        return 0;
    }
    qDebug("Moving on");
    if (cols < 2 || rows < 2)
        return 0;
    if (cols > MAX_COLUMNS || rows > MAX_ROWS) {
        qDebug("Img::Image::put_image: FAIL: frame of %d x %d is larger than the sensor", cols, rows);
        return 0;
    }
    const unsigned short* data = pixels.constData();
    build(cols, rows, frame->getBayer(),
          [data, cols](int r, int c) { return int(data[size_t(r) * cols + c] & 0x0FFF); });
    return 1;
}

int Image::put_image(const std::vector<std::vector<short>>& buffer, short bayer)
{
    if (buffer.size() < 2 || buffer[0].size() < 2)
        return 0;
    const size_t rows = buffer[0].size();
    const bool ragged = std::any_of(buffer.begin(), buffer.end(),
                                    [rows](const std::vector<short>& column) { return column.size() < rows; });
    if (ragged || buffer.size() > size_t(MAX_COLUMNS) || rows > size_t(MAX_ROWS)) {
        qDebug("Img::Image::put_image: FAIL: buffer columns of unequal or excessive length");
        return 0;
    }
    build(int(buffer.size()), int(rows), bayer, [&buffer](int r, int c) { return int(buffer[c][r]); });
    return 1;
}

template <class PixelAt>
void Image::build(int cols, int rows, short bayer, PixelAt pixelAt)
{
    // New planes are allocated before anything changes, so a failed allocation leaves the old
    // size over the old planes.
    // Planes at least as large as the frame are kept and reused.
    const size_t size = size_t(cols) * rows;
    if (size > planeCapacity) {
        PlaneSet fresh = pool ? pool->take(size) : PlaneSet{};
        if (fresh.capacity == 0) {
            for (auto& plane : fresh.planes)
                plane.reset(new double[size]);
            fresh.capacity = size;
        }
        releasePlanes();
        for (int ch = 0; ch < 3; ++ch)
            planes[ch] = std::move(fresh.planes[ch]);
        planeCapacity = fresh.capacity;
    }
    scans.clear();
    setPhases(bayer);
    numCol = short(cols);
    numRows = short(rows);
    qDebug() << "Image Width: " << numCol;
    qDebug() << "Image Height: " << numRows;

    int maximum = -1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            maximum = std::max(maximum, pixelAt(r, c));
    double scale = STRETCH_TARGET / maximum;
    qDebug("----------------------------");
    qDebug() << "MAX INTENSITY: " << maximum;
    qDebug() << "SCALE FACTOR:  " << scale;
    // A maximum of 0 gives an infinite scale, which is no stretch either.
    if (scale > MAX_STRETCH) {
        qDebug(" SCALE FACTOR REDUCED TO 1\n");
        scale = 1.0;
    }
    qDebug("----------------------------");

    // Spread the mosaic: each site's value goes to the plane of its colour. The interpolation
    // writes every other value and reads only measured ones, so those are left as they are,
    // except for the normalisation, which reads whole planes before it and needs them 0.
    if (normalize)
        for (auto& plane : planes)
            std::fill(plane.get(), plane.get() + size, 0.0);
    for (int r = 0; r < rows; ++r) {
        const bool redRow = (r & 1) == rowPhase;
        // In a red row green sits at the columns of colPhase, in a blue row at the others.
        double* phasePlane = (redRow ? planes[GREEN] : planes[BLUE]).get() + size_t(r) * cols;
        double* otherPlane = (redRow ? planes[RED] : planes[GREEN]).get() + size_t(r) * cols;
        for (int c = colPhase; c < cols; c += 2)
            phasePlane[c] = pixelAt(r, c) * scale;
        for (int c = 1 - colPhase; c < cols; c += 2)
            otherPlane[c] = pixelAt(r, c) * scale;
    }
    InterpolateNearestNeighbor(maxValue);
}

int Image::InterpolateNearestNeighbor(const short& ceiling)
{
    if (numRows < 2 || numCol < 2)
        return 0;
    scans.clear();
    const int rows = numRows;
    const int cols = numCol;

    double factor[3] = {1.0, 1.0, 1.0};
    if (normalize) {
        // The measured maxima: before interpolation every other value is 0.
        qDebug("Normalizing channels\n");
        const double target[3] = {r_normal, g_normal, b_normal};
        for (int ch = 0; ch < 3; ++ch) {
            double most = 0.0;
            const double* plane = planes[ch].get();
            for (size_t i = 0; i < size_t(rows) * cols; ++i)
                most = std::max(most, plane[i]);
            factor[ch] = target[ch] / most;
        }
    }

    for (int r = 0; r < rows; ++r) {
        const int u = r == 0 ? 1 : r - 1;
        const int d = r == rows - 1 ? r - 1 : r + 1;
        Neighbourhood n;
        n.ceiling = ceiling;
        const size_t rowOffset[3] = {size_t(u) * cols, size_t(r) * cols, size_t(d) * cols};
        for (int k = 0; k < 3; ++k) {
            n.R[k] = planes[RED].get() + rowOffset[k];
            n.G[k] = planes[GREEN].get() + rowOffset[k];
            n.B[k] = planes[BLUE].get() + rowOffset[k];
        }
        if ((r & 1) == rowPhase)
            demosaicRow<true>(n, cols, colPhase);
        else
            demosaicRow<false>(n, cols, colPhase);
    }

    qDebug().nospace() << "normalR: " << factor[RED] << " | normalG: " << factor[GREEN]
                       << " | normalB: " << factor[BLUE] << "\n";
    for (int ch = 0; ch < 3; ++ch) {
        const double multiplier = double((channels >> ch) & 1) * factor[ch];
        if (multiplier == 1.0)
            continue;  // leaves every value as it is
        double* plane = planes[ch].get();
        for (size_t i = 0; i < size_t(rows) * cols; ++i)
            plane[i] *= multiplier;
    }
    return 1;
}

void Image::checkChannelRow(short channel, short row, const char* where) const
{
    if (channel < 0 || channel > 2 || row < 0 || row >= numRows)
        throw std::out_of_range(where);
}

double Image::getImagePoint(short channel, short row, short col) const
{
    checkChannelRow(channel, row, "Img::Image::getImagePoint");
    if (col < 0 || col >= numCol)
        throw std::out_of_range("Img::Image::getImagePoint");
    return planes[channel][size_t(row) * numCol + col];
}

std::vector<double> Image::getImageRow(short channel, short row, short from, short to) const
{
    const double* values = rowValues(channel, row, from, to);
    return values ? std::vector<double>(values, values + (to - from)) : std::vector<double>();
}

const double* Image::rowValues(short channel, short row, short from, short to) const
{
    if (to <= from)
        return nullptr;
    checkChannelRow(channel, row, "Img::Image::getImageRow");
    if (from < 0 || to > numCol)
        throw std::out_of_range("Img::Image::getImageRow");
    return planes[channel].get() + size_t(row) * numCol + from;
}

std::vector<double> Image::getImageCol(short channel, short col, short from, short to) const
{
    if (to <= from)
        return {};
    if (channel < 0 || channel > 2 || col < 0 || col >= numCol || from < 0 || to > numRows)
        throw std::out_of_range("Img::Image::getImageCol");
    std::vector<double> values;
    values.reserve(to - from);
    const double* plane = planes[channel].get();
    for (int r = from; r < to; ++r)
        values.push_back(plane[size_t(r) * numCol + col]);
    return values;
}

}  // namespace Img
