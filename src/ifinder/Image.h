// The analysis image: a raw Bayer frame turned into three full planes of doubles.
#pragma once

#include "ifinder/PlanePool.h"
#include "ifinder/ScanMemo.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class RawImage;
class interface_Node;

namespace Img {

// The channels, as the first index of every image read.
enum rgb_color : int { RED = 0, GREEN = 1, BLUE = 2 };

// Red, green and blue planes of one frame, addressed [channel][row][column]: the 12-bit frame is
// stretched so its brightest pixel becomes 3900 (gain at most 2.5) and demosaiced by a ratio
// interpolation. Reads outside the planes throw std::out_of_range, the analysis steps' failure
// path.
class Image {
public:
    static constexpr short bitDepth = 12;
    // The sensor's full frame; the instrument's windows are far smaller (at most 400 rows).
    static constexpr int MAX_COLUMNS = 2592;
    static constexpr int MAX_ROWS = 2048;
    // The demosaic needs a neighbour in each direction.
    static constexpr int MIN_SIDE = 2;

    // Whether a frame of this size can become an image: MIN_SIDE x MIN_SIDE up to the sensor's
    // full frame.
    static constexpr bool holds(qint64 cols, qint64 rows)
    {
        return cols >= MIN_SIDE && rows >= MIN_SIDE && cols <= MAX_COLUMNS && rows <= MAX_ROWS;
    }
    // "2 x 2 to 2592 x 2048", for messages.
    static QString sizeRangeText();
    // Channel mask: bit 0 red, bit 1 green, bit 2 blue; a cleared channel is zeroed.
    static inline int channels = 7;
    // Channel normalisation to the targets below; never turned on by the program.
    static inline bool normalize = false;
    static inline double r_normal = 3900.0;
    static inline double g_normal = 3900.0;
    static inline double b_normal = 3900.0;

    Image();
    // Takes its planes from the pool and gives them back when destroyed; the pool outlives it.
    explicit Image(PlanePool* pool);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Builds the planes from a frame; returns 1 when built, 0 when the frame was refused (empty,
    // smaller than 2 x 2, larger than the sensor, or holding fewer pixels than its size) and the
    // image left as it was. A failed allocation throws std::bad_alloc and also leaves the image
    // as it was.
    int put_image(const RawImage* frame);
    // Builds the planes from pixel values indexed [column][row]; 0 when refused as above.
    int put_image(const std::vector<std::vector<short>>& buffer, short bayer);

    short get_NumRows() const { return numRows; }
    short get_NumCol() const { return numCol; }
    double getImagePoint(short channel, short row, short col) const;
    // The values of one row for the columns from..to-1 (empty when to <= from).
    std::vector<double> getImageRow(short channel, short row, short from, short to) const;
    // The values of one row for the columns from..to-1 in place, valid while the image lives and is
    // not rebuilt; null when to <= from.
    const double* rowValues(short channel, short row, short from, short to) const;
    // Values of each site made of its red r and green g, kept while the planes stay, so each is
    // made once however often it is asked for: r / g, and the wexo value (rn - gn) x (rn / gn)
    // with rn = r / (r + g) and gn = g / (r + g), 0 where gn is 0.
    enum RedGreenValue : int { RED_OVER_GREEN = 0, WEXO = 1 };
    // One row of them for the columns from..to-1 in place; null when to <= from; valid as
    // rowValues().
    const double* redGreenRow(RedGreenValue kind, short row, short from, short to) const;
    // The values of one column for the rows from..to-1 (empty when to <= from).
    std::vector<double> getImageCol(short channel, short col, short from, short to) const;

    // The scans made of these planes so far; emptied whenever the planes are rebuilt.
    ScanMemo& scanMemo() const { return scans; }

private:
    // Sites: brightest(), at(row, column) and spread(row, scale, even, odd) of the frame's values.
    template <class Sites>
    void build(int cols, int rows, short bayer, const Sites& sites);
    void setPhases(short bayer);
    void checkChannelRow(short channel, short row, const char* where) const;
    // False for an empty window; throws std::out_of_range naming `where` for a window off the image.
    bool checkWindow(short channel, short row, short from, short to, const char* where) const;
    // Hands the planes to the pool, if any, and leaves none.
    void releasePlanes();

    short numCol = 0;
    short numRows = 0;
    short maxValue = 4095;
    short colPhase = 0;
    short rowPhase = 0;
    interface_Node* markers;
    // Each plane row-major, numRows x numCol values: red, green, blue, then the kept values of
    // each RedGreenValue.
    static constexpr int KEPT_PLANES = 3;
    PlaneMemory planes[PlaneSet::COUNT];
    // For each kept value and row, the columns [first, end) made.
    mutable std::vector<std::pair<short, short>> keptSpans[PlaneSet::COUNT - KEPT_PLANES];
    size_t planeCapacity = 0;
    PlanePool* pool = nullptr;
    mutable ScanMemo scans;
};

}  // namespace Img
