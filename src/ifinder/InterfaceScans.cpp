// The scan builders: image regions reduced to one value per column (or per row for centerScan).
#include "ifinder/Interface.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>

namespace {

// The caller keeps its window inside the image; a window outside it is a range error, not a read.
void requireColumns(const Img::Image& image, int first, int last)
{
    // Only the window's two ends are checked. Callers reject start > end before calling, so the
    // columns between first and last are then inside the image as well.
    if (first < 0 || last >= image.get_NumCol())
        throw std::out_of_range("Interface: scan columns outside the image");
}

// The planes a scan reads; R_OVER_G and WEXO the image's kept values of those kinds.
enum Channels : unsigned { R = 1, G = 2, B = 4, R_OVER_G = 8, WEXO = 16 };

// The row-band scans the image keeps once made (several finders search the same window).
enum MemoKind : int { ROW_SCAN, EXP_ROW_SCAN, BUFFY_ROW_SCAN };

// The channels a scan reads, one image row at a time over the columns first..last, straight from
// the planes: no row is copied.
class RowReader {
public:
    // The window is stored half-open, as [first, stop), which is the form rowValues and
    // redGreenRow take. Only the planes whose bits are set in `channels` are fetched on each load.
    RowReader(const Img::Image& image, int first, int last, unsigned channels)
        : image(image), first(short(first)), stop(short(last + 1)), channels(channels)
    {
    }
    // Repoints each requested plane at `row`. The pointers for planes not in `channels` stay null,
    // so a value lambda may only call the accessors whose bits the scan passed in.
    void load(int row)
    {
        if (channels & R)
            r = image.rowValues(Img::RED, short(row), first, stop);
        if (channels & G)
            g = image.rowValues(Img::GREEN, short(row), first, stop);
        if (channels & B)
            b = image.rowValues(Img::BLUE, short(row), first, stop);
        if (channels & R_OVER_G)
            q = image.redGreenRow(Img::Image::RED_OVER_GREEN, short(row), first, stop);
        if (channels & WEXO)
            w = image.redGreenRow(Img::Image::WEXO, short(row), first, stop);
    }
    // Indices are relative to the window: i = 0 reads column `first`, and i runs up to stop -
    // first - 1.
    double red(size_t i) const { return r[i]; }
    double green(size_t i) const { return g[i]; }
    double blue(size_t i) const { return b[i]; }
    double redOverGreen(size_t i) const { return q[i]; }
    double wexo(size_t i) const { return w[i]; }
    // Any `c` other than RED or GREEN reads the blue plane. Callers first pass the channel through
    // channelBit, which has already rejected values outside RED..BLUE.
    double channel(int c, size_t i) const { return c == Img::RED ? r[i] : c == Img::GREEN ? g[i] : b[i]; }

private:
    const Img::Image& image;
    short first;
    short stop;
    unsigned channels;
    const double* r = nullptr;
    const double* g = nullptr;
    const double* b = nullptr;
    const double* q = nullptr;
    const double* w = nullptr;
};

// Throws on a channel outside RED..BLUE before shifting, so a bad channel number becomes an
// exception rather than some other bit in the mask.
unsigned channelBit(int channel)
{
    if (channel < Img::RED || channel > Img::BLUE)
        throw std::out_of_range("Interface: no such channel");
    return 1u << channel;
}

// Per-column sums of `value` over the rows [firstRow, endRow). Rows are the outer loop so the planes
// are read in memory order; each column's sum still adds its rows in ascending order.
template <typename Value>
std::vector<double> columnSums(const Img::Image& image, int start, int end, int firstRow, int endRow,
                               unsigned channels, Value value)
{
    // The window is inclusive at both ends: start 10 and end 14 give 5 columns.
    const size_t width = size_t(end - start + 1);
    std::vector<double> sums(width, 0.0);
    RowReader px(image, start, end, channels);
    // An empty row range (firstRow >= endRow) reads nothing and returns all zeros.
    for (int row = firstRow; row < endRow; ++row) {
        px.load(row);
        for (size_t i = 0; i < width; ++i)
            sums[i] += value(px, i);
    }
    return sums;
}

// Divides by the caller's `divisor`, not by the number of rows actually summed. With rowCount 20
// and only 5 rows left before the image's bottom, each mean is the 5-row sum over 20.
template <typename Value>
std::vector<double> columnMeans(const Img::Image& image, int start, int end, int firstRow, int endRow,
                                double divisor, unsigned channels, Value value)
{
    std::vector<double> means = columnSums(image, start, end, firstRow, endRow, channels, value);
    for (double& m : means)
        m /= divisor;
    return means;
}

// mean(ratio)^power x mean(value), multiplied in the order meanRatio x (... x (meanValue x meanRatio)).
template <typename Ratio, typename Value>
std::vector<double> ratioPowerTimesMean(const Img::Image& image, int start, int end, int firstRow, int endRow,
                                        double divisor, int power, unsigned channels, Ratio ratio, Value value)
{
    // The ratio and the value are summed in the same pass over the rows, so each row is loaded
    // only once for both.
    const size_t width = size_t(end - start + 1);
    std::vector<double> ratios(width, 0.0);
    std::vector<double> result(width, 0.0);
    RowReader px(image, start, end, channels);
    for (int row = firstRow; row < endRow; ++row) {
        px.load(row);
        for (size_t i = 0; i < width; ++i) {
            ratios[i] += ratio(px, i);
            result[i] += value(px, i);
        }
    }
    // With power 2, a mean ratio of 0.5 and a mean value of 100, the product goes 100 → 50 → 25. A
    // power of 0 leaves just the mean value.
    for (size_t i = 0; i < width; ++i) {
        const double meanRatio = ratios[i] / divisor;
        double product = result[i] / divisor;
        for (int p = 0; p < power; ++p)
            product = meanRatio * product;
        result[i] = product;
    }
    return result;
}

// The centre band: rows centerRow - 35 to centerRow + 35 clipped to the image, as [first, end).
bool centreBand(Img::Image& image, short centerRow, int& first, int& end)
{
    const int rows = image.get_NumRows();
    // A centre row of 0 or below, or at or past the last row, gives no band, and the scans then
    // return an empty vector.
    if (centerRow <= 0 || centerRow >= rows)
        return false;
    const int offset = Interface::DEFAULT_CENTER_ROW_OFFSET;
    // The band is clipped at the top. With an offset of 35, centre row 20 gives first 0. Without
    // the clip, first would be negative.
    first = centerRow < offset ? 0 : centerRow - offset;
    // End is one past the last row. With 100 rows and centre row 80, this gives min(115, 99) + 1 =
    // 100.
    end = std::min(centerRow + offset, rows - 1) + 1;
    return true;
}

// The row band of a row-band scan as [firstRow, end): it stops at the image's last row.
bool rowBand(Img::Image& image, short start, short end, short firstRow, short rowCount, int& endRow)
{
    // An inverted column window also fails here, so the row-band scans return empty before
    // requireColumns can throw.
    if (firstRow < 0 || firstRow >= image.get_NumRows() || start > end)
        return false;
    // A negative rowCount counts as 0 rows. With firstRow 90, rowCount 20 and 100 image rows,
    // endRow is clipped to 100.
    endRow = std::min(firstRow + std::max(int(rowCount), 0), int(image.get_NumRows()));
    return true;
}

// Reads the image's kept red-over-green plane instead of dividing per pixel. The lambdas that do
// divide follow IEEE rules when red is 0.
auto redOverGreen = [](const RowReader& px, size_t i) { return px.redOverGreen(i); };
auto greenOverRed = [](const RowReader& px, size_t i) { return px.green(i) / px.red(i); };
auto blueOverRed = [](const RowReader& px, size_t i) { return px.blue(i) / px.red(i); };
auto redPlusGreen = [](const RowReader& px, size_t i) { return px.red(i) + px.green(i); };
auto greenPlusRed = [](const RowReader& px, size_t i) { return px.green(i) + px.red(i); };
auto redMinusGreenPlusBlue = [](const RowReader& px, size_t i) { return px.red(i) - px.green(i) + px.blue(i); };
auto redPlusGreenPlusBlue = [](const RowReader& px, size_t i) { return px.red(i) + px.green(i) + px.blue(i); };
auto greenOnly = [](const RowReader& px, size_t i) { return px.green(i); };
auto redOnly = [](const RowReader& px, size_t i) { return px.red(i); };

}  // namespace

// ---- Centre scans ----

std::vector<double> Interface::getScan(short start, short end, Img::Image& image, short centerRow)
{
    int first = 0, stop = 0;
    // A bad centre row or an inverted window returns empty before any column check, so neither of
    // those cases throws.
    if (!centreBand(image, centerRow, first, stop) || start > end)
        return {};
    requireColumns(image, start, end);
    // Gives mean(R/G)² × mean(R+G), with each mean taken over the rows actually in the clipped
    // band.
    return ratioPowerTimesMean(image, start, end, first, stop, stop - first, 2, R | G | R_OVER_G, redOverGreen, redPlusGreen);
}

// The last argument is not used.
std::vector<double> Interface::getRPG(short start, short end, Img::Image& image, short centerRow, short)
{
    int first = 0, stop = 0;
    if (!centreBand(image, centerRow, first, stop))
        return {};
    // The band is logged before the window check, so it is logged even when the scan then returns
    // empty.
    qDebug() << "RPG::Start: " << first;
    qDebug() << "RPG::End  : " << stop - 1;
    if (start > end)
        return {};
    requireColumns(image, start, end);
    return columnMeans(image, start, end, first, stop, stop - first, R | G, redPlusGreen);
}

std::vector<double> Interface::getColor(short channel, short start, short end, Img::Image& image, short centerRow)
{
    int first = 0, stop = 0;
    if (!centreBand(image, centerRow, first, stop) || start > end)
        return {};
    requireColumns(image, start, end);
    // channelBit is evaluated as an argument before columnMeans runs, so an invalid channel throws
    // before any row is read.
    return columnMeans(image, start, end, first, stop, stop - first, channelBit(channel),
                       [channel](const RowReader& px, size_t i) { return px.channel(channel, i); });
}

std::vector<double> Interface::getBuffyScan(short start, short end, Img::Image& image, short centerRow)
{
    int first = 0, stop = 0;
    if (!centreBand(image, centerRow, first, stop) || start > end)
        return {};
    requireColumns(image, start, end);
    // Gives mean(B/R)² × mean(G).
    return ratioPowerTimesMean(image, start, end, first, stop, stop - first, 2, R | G | B, blueOverRed, greenOnly);
}

std::vector<double> Interface::getFloatScan(short start, short end, Img::Image& image, short centerRow)
{
    int first = 0, stop = 0;
    if (!centreBand(image, centerRow, first, stop) || start > end)
        return {};
    requireColumns(image, start, end);
    // Returns raw per-column sums of red over the band, not means.
    return columnSums(image, start, end, first, stop, R, redOnly);
}

std::vector<double> Interface::getExperimentalScan(short start, short end, Img::Image& image, short centerRow)
{
    int first = 0, stop = 0;
    if (!centreBand(image, centerRow, first, stop) || start > end)
        return {};
    requireColumns(image, start, end);
    // Gives mean(R/G)² × mean(R − G + B).
    return ratioPowerTimesMean(image, start, end, first, stop, stop - first, 2, R | G | B | R_OVER_G, redOverGreen,
                               redMinusGreenPlusBlue);
}

// ---- Row-band scans ----

std::vector<double> Interface::getRowScan(short start, short end, Img::Image& image, short firstRow, short rowCount)
{
    // The memo key holds the scan kind and all four window arguments. The lambda computes the scan
    // the same way as the unmemoized scans do.
    return image.scanMemo().get({ROW_SCAN, start, end, firstRow, rowCount}, [&]() -> std::vector<double> {
        int stop = 0;
        if (!rowBand(image, start, end, firstRow, rowCount, stop))
            return {};
        requireColumns(image, start, end);
        // The divisor is the requested rowCount, even when rowBand clipped the band at the image's
        // bottom.
        return ratioPowerTimesMean(image, start, end, firstRow, stop, rowCount, 2, R | G | R_OVER_G, redOverGreen,
                                   redPlusGreen);
    });
}

std::vector<double> Interface::getGOR(short start, short end, Img::Image& image, short firstRow, short rowCount)
{
    int stop = 0;
    if (!rowBand(image, start, end, firstRow, rowCount, stop))
        return {};
    requireColumns(image, start, end);
    // Takes mean(G/R) per column, then squares it below. There is no value factor, unlike the
    // ratio-power scans.
    std::vector<double> result = columnMeans(image, start, end, firstRow, stop, rowCount, R | G, greenOverRed);
    for (double& meanRatio : result)
        meanRatio = meanRatio * meanRatio;
    return result;
}

std::vector<double> Interface::getWexoScan(short start, short end, Img::Image& image, short firstRow,
                                           short rowCount)
{
    // Columns are half-open here, as [start, end), so start == end is rejected, unlike the other
    // scans, which are inclusive.
    if (!(start < end))
        return {};
    // Negative columns give 0 without a read; the scan ends at the image's last column. Negative
    // rows are skipped and each column's walk ends at the image's last row.
    std::vector<double> result(size_t(std::max(0, std::min(int(end), 0) - start)), 0.0);
    // With start −3 and end 5, three zeros cover columns −3..−1, and columns 0..4 are then
    // appended: 8 entries in all when the image has at least 5 columns.
    const int firstInside = std::max(int(start), 0);
    const int stopColumn = std::min(int(end), int(image.get_NumCol()));
    // A window that lies wholly left of column 0, or wholly past the image, yields only the
    // leading zeros.
    if (firstInside >= stopColumn)
        return result;
    const int firstRowInside = std::max(int(firstRow), 0);
    // stopRow is computed from the unclipped firstRow. With firstRow −2 and rowCount 10, rows 0..7
    // are read, but each sum is still divided by 10 below.
    const int stopRow = std::min(firstRow + int(rowCount), int(image.get_NumRows()));
    const std::vector<double> sums =
        columnSums(image, firstInside, stopColumn - 1, firstRowInside, stopRow, WEXO,
                   [](const RowReader& px, size_t i) { return px.wexo(i); });
    // The sums follow the leading zeros, so the entry for column start + k stays at index k.
    for (const double s : sums)
        result.push_back(s / rowCount);
    return result;
}

std::vector<double> Interface::getControlRowScan(short start, short end, Img::Image& image, short firstRow,
                                                 short rowCount)
{
    int stop = 0;
    if (!rowBand(image, start, end, firstRow, rowCount, stop))
        return {};
    requireColumns(image, start, end);
    // Gives the per-column mean of R+G over the band.
    return columnMeans(image, start, end, firstRow, stop, rowCount, R | G, redPlusGreen);
}

std::vector<double> Interface::getClosureRowScan(short start, short end, Img::Image& image, short firstRow,
                                                 short rowCount)
{
    int stop = 0;
    if (!rowBand(image, start, end, firstRow, rowCount, stop))
        return {};
    requireColumns(image, start, end);
    // Gives the per-column mean of the green plane alone.
    return columnMeans(image, start, end, firstRow, stop, rowCount, G, greenOnly);
}

std::vector<double> Interface::getFloatTopScan(short start, short end, Img::Image& image, short firstRow,
                                               short rowCount)
{
    int stop = 0;
    if (!rowBand(image, start, end, firstRow, rowCount, stop))
        return {};
    requireColumns(image, start, end);
    return columnMeans(image, start, end, firstRow, stop, rowCount, R | G, greenPlusRed);
}

std::vector<double> Interface::getSyntheticRow(short start, short end, Img::Image& image, short firstRow,
                                               short rowCount)
{
    qDebug() << "Synthetic Scan";
    int stop = 0;
    if (!rowBand(image, start, end, firstRow, rowCount, stop))
        return {};
    requireColumns(image, start, end);
    // Gives the per-column mean of R+G+B.
    return columnMeans(image, start, end, firstRow, stop, rowCount, R | G | B, redPlusGreenPlusBlue);
}

std::vector<double> Interface::getNewRow(short start, short end, Img::Image& image, short firstRow, short rowCount)
{
    int stop = 0;
    if (!rowBand(image, start, end, firstRow, rowCount, stop))
        return {};
    requireColumns(image, start, end);
    // Same terms as getRowScan, but with the ratio cubed: mean(R/G)³ × mean(R+G).
    return ratioPowerTimesMean(image, start, end, firstRow, stop, rowCount, 3, R | G | R_OVER_G, redOverGreen, redPlusGreen);
}

std::vector<double> Interface::getOneColorScan(Img::rgb_color colour, short start, short end, Img::Image& image,
                                               short firstRow, short rowCount)
{
    int stop = 0;
    if (!rowBand(image, start, end, firstRow, rowCount, stop))
        return {};
    requireColumns(image, start, end);
    // The colour is passed through channelBit, so an invalid colour throws instead of reading the
    // blue plane.
    return columnMeans(image, start, end, firstRow, stop, rowCount, channelBit(colour),
                       [colour](const RowReader& px, size_t i) { return px.channel(colour, i); });
}

std::vector<double> Interface::getExpRowScan(short start, short end, Img::Image& image, short firstRow,
                                             short rowCount)
{
    return image.scanMemo().get({EXP_ROW_SCAN, start, end, firstRow, rowCount}, [&]() -> std::vector<double> {
        int stop = 0;
        if (!rowBand(image, start, end, firstRow, rowCount, stop))
            return {};
        requireColumns(image, start, end);
        // Memoized form of the experimental formula: mean(R/G)² × mean(R − G + B).
        return ratioPowerTimesMean(image, start, end, firstRow, stop, rowCount, 2, R | G | B | R_OVER_G, redOverGreen,
                                   redMinusGreenPlusBlue);
    });
}

std::vector<double> Interface::getBuffyRowScan(short start, short end, Img::Image& image, short firstRow,
                                               short rowCount)
{
    return image.scanMemo().get({BUFFY_ROW_SCAN, start, end, firstRow, rowCount}, [&]() -> std::vector<double> {
        int stop = 0;
        if (!rowBand(image, start, end, firstRow, rowCount, stop))
            return {};
        requireColumns(image, start, end);
        // Memoized form of the buffy formula: mean(B/R)² × mean(G).
        return ratioPowerTimesMean(image, start, end, firstRow, stop, rowCount, 2, R | G | B, blueOverRed, greenOnly);
    });
}

// ---- Whole-image scans ----

std::vector<double> Interface::getAllThree(short start, short end, Img::Image& image)
{
    if (start > end)
        return {};
    requireColumns(image, start, end);
    // Averages every row of the image. For an image with no rows the sums are 0 and the divisor is
    // 0, so each entry is 0/0, which gives NaN.
    return columnMeans(image, start, end, 0, image.get_NumRows(), image.get_NumRows(), R | G | B,
                       redPlusGreenPlusBlue);
}

// Transposed scan: one entry per image row, each the mean of G+R over the columns
// startColumn..startColumn + columnCount − 1.
std::vector<double> Interface::centerScan(short startColumn, short columnCount, Img::Image& image)
{
    const int rows = image.get_NumRows();
    std::vector<double> result;
    result.reserve(size_t(std::max(rows, 0)));
    // A zero count gives 0.0/0, which is NaN, for each row. A negative count gives −0.0.
    if (columnCount <= 0) {
        // No column to sum: every row gets 0 divided by the count, as IEEE arithmetic gives it.
        result.assign(size_t(std::max(rows, 0)), 0.0 / columnCount);
        return result;
    }
    // Computed in int, so a start and count near the short limit do not wrap before requireColumns
    // checks them.
    const int last = startColumn + columnCount - 1;
    requireColumns(image, startColumn, last);
    RowReader px(image, startColumn, last, R | G);
    for (int r = 0; r < rows; ++r) {
        px.load(r);
        double sum = 0.0;
        for (size_t i = 0; i < size_t(columnCount); ++i)
            sum += greenPlusRed(px, i);
        result.push_back(sum / columnCount);
    }
    return result;
}
