// The analysis image: a raw Bayer frame turned into three full planes of doubles.
#include "ifinder/Image.h"

#include "ifinder/RatioDemosaic.h"
#include "ifinder/RawImage.h"
#include "ifinder/RawSites.h"
#include "ifinder/interface_Node.h"

#include <QDebug>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Img {

namespace {

// A gain that would exceed 2.5 is not capped but dropped to 1. A maximum of 1950 gives scale 2.0,
// while a maximum of 1000 would give 3.9 and so gets scale 1.
constexpr double STRETCH_TARGET = 3900.0;
constexpr double MAX_STRETCH = 2.5;

// The sites of a raw frame, row-major, each its low twelve bits.
struct RawFrameSites {
    // Row-major pixels, cols x rows of them; at() keeps only the RAW_SITE_BITS bits of each.
    const unsigned short* data;
    int cols;
    int rows;
    int brightest() const { return brightestSite(data, size_t(cols) * rows); }
    int at(int r, int c) const { return data[size_t(r) * cols + c] & RAW_SITE_BITS; }
    // Splits row r into its even and odd columns, each scaled, through spreadSites.
    void spread(int r, double scale, double* even, double* odd) const
    {
        spreadSites(data + size_t(r) * cols, cols, scale, even, odd);
    }
};

// Site values indexed [column][row], taken as they are.
struct ColumnBufferSites {
    // Held by reference, so this view lasts only as long as the buffer it was made from.
    const std::vector<std::vector<short>>& buffer;
    // Reads each column only up to the first column's length, the row count put_image uses. Unlike
    // the raw frame's sites, these values are not masked.
    int brightest() const
    {
        int most = -1;
        for (const auto& column : buffer)
            for (size_t r = 0; r < buffer[0].size(); ++r)
                most = std::max(most, int(column[r]));
        return most;
    }
    int at(int r, int c) const { return buffer[c][r]; }
    // Even columns go to even[i] and odd columns to odd[i]. An odd column count puts the last
    // column in even[cols / 2], so 5 columns give even 0, 2, 4 and odd 1, 3.
    void spread(int r, double scale, double* even, double* odd) const
    {
        const int cols = int(buffer.size());
        for (int i = 0; i < cols / 2; ++i) {
            even[i] = at(r, 2 * i) * scale;
            odd[i] = at(r, 2 * i + 1) * scale;
        }
        if (cols & 1)
            even[cols / 2] = at(r, cols - 1) * scale;
    }
};

}  // namespace

// Without a pool, build allocates the planes itself and releasePlanes leaves them in place.
Image::Image() : markers(interface_Node::instance()) {}

Image::Image(PlanePool* pool) : markers(interface_Node::instance()), pool(pool) {}

Image::~Image()
{
    releasePlanes();
}

// Setting planeCapacity to 0 after the hand-over makes the next build take or allocate planes
// again.
void Image::releasePlanes()
{
    if (!pool || planeCapacity == 0)
        return;
    PlaneSet set;
    for (int ch = 0; ch < PlaneSet::COUNT; ++ch)
        set.planes[ch] = std::move(planes[ch]);
    set.capacity = planeCapacity;
    planeCapacity = 0;
    pool->give(std::move(set));
}

// The phases say where green falls, as build classifies sites. With both phases 0 (GR and any
// unknown code), row 0 is green then red and row 1 is blue then green; RG flips the columns, BG
// flips the rows and GB flips both.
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

// The minimum side fills the first two places, since %1 appears twice.
QString Image::sizeRangeText()
{
    return QStringLiteral("%1 x %1 to %2 x %3").arg(MIN_SIDE).arg(MAX_COLUMNS).arg(MAX_ROWS);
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
    if (!holds(cols, rows)) {
        qDebug("Img::Image::put_image: FAIL: frame of %d x %d is outside %s", cols, rows, qPrintable(sizeRangeText()));
        return 0;
    }
    build(cols, rows, frame->getBayer(), RawFrameSites{pixels.constData(), cols, rows});
    return 1;
}

// The first column's length sets the row count. A shorter column refuses the buffer, longer
// columns are read only up to that length, and an empty buffer fails the size test.
int Image::put_image(const std::vector<std::vector<short>>& buffer, short bayer)
{
    const size_t rows = buffer.empty() ? 0 : buffer[0].size();
    const bool ragged = std::any_of(buffer.begin(), buffer.end(),
                                    [rows](const std::vector<short>& column) { return column.size() < rows; });
    if (ragged || !holds(qint64(buffer.size()), qint64(rows))) {
        qDebug("Img::Image::put_image: FAIL: buffer columns of unequal length or outside %s", qPrintable(sizeRangeText()));
        return 0;
    }
    build(int(buffer.size()), int(rows), bayer, ColumnBufferSites{buffer});
    return 1;
}

template <class Sites>
void Image::build(int cols, int rows, short bayer, const Sites& sites)
{
    // New planes are allocated before anything changes, so a failed allocation leaves the old
    // size over the old planes.
    // Planes at least as large as the frame are kept and reused.
    const size_t size = size_t(cols) * rows;
    // Planes are replaced only when the frame needs more sites than they hold; a smaller frame
    // reuses them and fills only the first cols x rows values.
    if (size > planeCapacity) {
        PlaneSet fresh = pool ? pool->take(size) : PlaneSet{};
        // A capacity of 0 means the pool had no set to give, so every plane of the set is
        // allocated here.
        if (fresh.capacity == 0) {
            for (auto& plane : fresh.planes)
                plane = allocatePlane(size);
            fresh.capacity = size;
        }
        releasePlanes();
        for (int ch = 0; ch < PlaneSet::COUNT; ++ch)
            planes[ch] = std::move(fresh.planes[ch]);
        planeCapacity = fresh.capacity;
    }
    // The scans and kept red-green values describe the old planes, so both are dropped; {0, 0} is
    // an empty span.
    scans.clear();
    for (auto& spans : keptSpans)
        spans.assign(size_t(rows), {0, 0});
    setPhases(bayer);
    // holds() caps the sides at 2592 and 2048, so they fit in a short.
    numCol = short(cols);
    numRows = short(rows);
    qDebug() << "Image Width: " << numCol;
    qDebug() << "Image Height: " << numRows;

    const int maximum = sites.brightest();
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

    // The normalisation's targets over each colour's brightest measured site.
    double factor[3] = {1.0, 1.0, 1.0};
    // Each colour's brightest site after the stretch sets its factor; for example, a target of
    // 3900 over a red maximum of 3000 gives 1.3.
    if (normalize) {
        qDebug("Normalizing channels\n");
        double most[3] = {0.0, 0.0, 0.0};
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // A site is green where its row parity matching rowPhase agrees with its column
                // parity matching colPhase. Otherwise it is red on rows matching rowPhase and blue
                // on the rest.
                const bool green = ((r & 1) == rowPhase) == ((c & 1) == colPhase);
                const int colour = green ? GREEN : ((r & 1) == rowPhase ? RED : BLUE);
                most[colour] = std::max(most[colour], sites.at(r, c) * scale);
            }
        const double target[3] = {r_normal, g_normal, b_normal};
        for (int ch = 0; ch < 3; ++ch)
            factor[ch] = target[ch] / most[ch];
    }

    // Each raw row is read once, one row ahead of its interpolation, so the rows the interpolation
    // reads are still in cache.
    double* const rgb[3] = {planes[RED].get(), planes[GREEN].get(), planes[BLUE].get()};
    RatioDemosaic demosaic(rgb, rows, cols, rowPhase, colPhase, maxValue);
    // Fills row r's even and odd site buffers with the stretched values, then calls measured(r)
    // for that row.
    const auto spreadRow = [&](int r) {
        sites.spread(r, scale, demosaic.sites(r, 0), demosaic.sites(r, 1));
        demosaic.measured(r);
    };
    spreadRow(0);
    // Row r is interpolated only after row r + 1, when it exists, has been spread.
    for (int r = 0; r < rows; ++r) {
        if (r + 1 < rows)
            spreadRow(r + 1);
        demosaic.interpolate(r);
    }

    qDebug().nospace() << "normalR: " << factor[RED] << " | normalG: " << factor[GREEN]
                       << " | normalB: " << factor[BLUE] << "\n";
    for (int ch = 0; ch < 3; ++ch) {
        // A cleared mask bit gives 0 and zeroes the plane; for example, channels 5 keeps red and
        // blue and zeroes green. Without normalisation a set bit gives exactly 1, and that pass is
        // skipped.
        const double multiplier = double((channels >> ch) & 1) * factor[ch];
        if (multiplier == 1.0)
            continue;  // leaves every value as it is
        for (size_t i = 0; i < size; ++i)
            rgb[ch][i] *= multiplier;
    }
}

void Image::checkChannelRow(short channel, short row, const char* where) const
{
    // The exception's message is the caller's name passed in as where.
    if (channel < 0 || channel > 2 || row < 0 || row >= numRows)
        throw std::out_of_range(where);
}

double Image::getImagePoint(short channel, short row, short col) const
{
    checkChannelRow(channel, row, "Img::Image::getImagePoint");
    if (col < 0 || col >= numCol)
        throw std::out_of_range("Img::Image::getImagePoint");
    // Planes are row-major, so (row, col) sits at row x numCol + col.
    return planes[channel][size_t(row) * numCol + col];
}

std::vector<double> Image::getImageRow(short channel, short row, short from, short to) const
{
    const double* values = rowValues(channel, row, from, to);
    return values ? std::vector<double>(values, values + (to - from)) : std::vector<double>();
}

bool Image::checkWindow(short channel, short row, short from, short to, const char* where) const
{
    // An empty window returns before any bounds check, so it never throws, even with a row or
    // channel off the image.
    if (to <= from)
        return false;
    checkChannelRow(channel, row, where);
    if (from < 0 || to > numCol)
        throw std::out_of_range(where);
    return true;
}

const double* Image::rowValues(short channel, short row, short from, short to) const
{
    if (!checkWindow(channel, row, from, to, "Img::Image::getImageRow"))
        return nullptr;
    return planes[channel].get() + size_t(row) * numCol + from;
}

const double* Image::redGreenRow(RedGreenValue kind, short row, short from, short to) const
{
    // Passes RED so that the check covers just the row and the columns.
    if (!checkWindow(RED, row, from, to, "Img::Image::redGreenRow"))
        return nullptr;
    const size_t offset = size_t(row) * numCol;
    const double* red = planes[RED].get() + offset;
    const double* green = planes[GREEN].get() + offset;
    double* values = planes[KEPT_PLANES + kind].get() + offset;
    // Computes the chosen value for columns [first, end) into its kept plane. Example: r 3 and g 1
    // give r / g = 3; they also give rn 0.75 and gn 0.25, so wexo is 0.5 x 3 = 1.5.
    const auto make = [&](int first, int end) {
        if (kind == RED_OVER_GREEN) {
            for (int c = first; c < end; ++c)
                values[c] = red[c] / green[c];
        } else {
            for (int c = first; c < end; ++c) {
                const double rn = red[c] / (red[c] + green[c]);
                const double gn = green[c] / (red[c] + green[c]);
                values[c] = gn == 0 ? 0.0 : (rn - gn) * (rn / gn);
            }
        }
    };
    // The made columns stay one span: a request beyond it also makes any columns between.
    auto& [first, end] = keptSpans[kind][size_t(row)];
    // Equal ends mean nothing has been made yet. Otherwise only the columns outside the span are
    // made: with [10, 20) kept, a request for [30, 40) makes [20, 40) and the span grows to [10,
    // 40).
    if (first == end) {
        make(from, to);
        first = from;
        end = to;
    } else {
        if (from < first) {
            make(from, first);
            first = from;
        }
        if (to > end) {
            make(end, to);
            end = to;
        }
    }
    return values + from;
}

std::vector<double> Image::getImageCol(short channel, short col, short from, short to) const
{
    if (to <= from)
        return {};
    // An empty window returns before these checks, as in checkWindow; the values are read one row
    // apart.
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
