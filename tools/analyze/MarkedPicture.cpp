// An analysis image drawn for a person: a title, the image stretched to its own range, marked
// positions with labels, and a magnified inset of a stretch of columns.
#include "MarkedPicture.h"

#include "OutputFile.h"
#include "ifinder/Image.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr int MIN_MAGNIFICATION = 4;
constexpr int MAX_MAGNIFICATION = 8;
// Height in picture pixels that the inset's rows fill.
constexpr int INSET_HEIGHT = 320;
// The stretch maps these shares of all channel values to black and white, so a few hot or dead
// pixels do not set the range.
constexpr double DARKEST_SHARE = 0.005;
constexpr double BRIGHTEST_SHARE = 0.995;
constexpr int VALUE_BINS = 4096;

const QColor COLUMN_MARK(255, 255, 0);
const QColor ROW_MARK(0, 255, 255);
const QColor SEGMENT_MARK(255, 0, 255);
const QColor INSET_FRAME(255, 255, 255);

// The analysis image's values mapped linearly from the frame's own dark and bright ends to 0..255.
class Stretch {
public:
    explicit Stretch(const Img::Image& image)
    {
        std::array<long long, VALUE_BINS> counts{};
        long long total = 0;
        const short rows = image.get_NumRows();
        const short cols = image.get_NumCol();
        for (short channel = Img::RED; channel <= Img::BLUE; ++channel)
            for (short r = 0; r < rows; ++r)
                for (const double v : image.getImageRow(channel, r, 0, cols)) {
                    if (std::isnan(v))
                        continue;
                    ++counts[size_t(std::clamp(v, 0.0, double(VALUE_BINS - 1)))];
                    ++total;
                }
        const double low = valueAtShare(counts, total, DARKEST_SHARE);
        const double high = valueAtShare(counts, total, BRIGHTEST_SHARE) + 1.0;
        darkest = low;
        scale = 255.0 / std::max(1.0, high - low);
    }

    int operator()(double v) const
    {
        return std::isnan(v) ? 0 : int(std::clamp((v - darkest) * scale, 0.0, 255.0));
    }

private:
    static double valueAtShare(const std::array<long long, VALUE_BINS>& counts, long long total, double share)
    {
        const long long wanted = std::llround(share * double(total));
        long long seen = 0;
        for (int bin = 0; bin < VALUE_BINS; ++bin) {
            seen += counts[size_t(bin)];
            if (seen > wanted)
                return bin;
        }
        return VALUE_BINS - 1;
    }

    double darkest = 0.0;
    double scale = 1.0;
};

// Puts each label on the first line of a strip where it overlaps no label placed before, opening a
// new line when none is free.
class LabelLines {
public:
    int place(int left, int width)
    {
        size_t line = 0;
        while (line < ends.size() && ends[line] >= left)
            ++line;
        if (line == ends.size())
            ends.push_back(0);
        ends[line] = left + width + 4;
        return int(line);
    }
    int count() const { return std::max(1, int(ends.size())); }

private:
    std::vector<int> ends;
};

// A column label placed in a strip: the column's x, the text's left end and its line.
struct ColumnLabel {
    int x;
    int left;
    int line;
    QString text;
};

ColumnLabel placeLabel(LabelLines& lines, const QFontMetrics& metrics, int x, const QString& text, int pictureWidth)
{
    const int width = metrics.horizontalAdvance(text);
    const int left = std::clamp(x - width / 2, 0, std::max(0, pictureWidth - width));
    return {x, left, lines.place(left, width), text};
}

// Draws the labels of a strip whose first line's top is `stripTop`, each with its line from under
// it down to `bottom`.
void drawLabels(QPainter& painter, const std::vector<ColumnLabel>& labels, int stripTop, int bottom)
{
    const QFontMetrics metrics = painter.fontMetrics();
    for (const ColumnLabel& l : labels) {
        const int baseline = stripTop + (l.line + 1) * metrics.height();
        painter.drawText(l.left, baseline - metrics.descent(), l.text);
        painter.drawLine(l.x, baseline + 1, l.x, bottom);
    }
}

}  // namespace

MarkedPicture::MarkedPicture(const Img::Image& image, const QString& title) : image(image), title(title) {}

void MarkedPicture::mark(const Mark& mark)
{
    // A position off the image has nowhere to be drawn.
    const int size = mark.row ? image.get_NumRows() : image.get_NumCol();
    if (std::isfinite(mark.at) && mark.at >= 0 && mark.at < size)
        marks.push_back(mark);
}

void MarkedPicture::inset(int firstColumn, int lastColumn, int centreRow)
{
    insetFirst = std::max(0, firstColumn);
    insetLast = std::min(int(image.get_NumCol()) - 1, lastColumn);
    insetCentre = centreRow;
}

bool MarkedPicture::save(const QString& path, QString* error) const
{
    const int cols = image.get_NumCol();
    const int rows = image.get_NumRows();
    if (cols <= 0 || rows <= 0) {
        if (error)
            *error = QStringLiteral("the analysis left no image to draw");
        return false;
    }
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter probePainter(&probe);
    const QFontMetrics metrics = probePainter.fontMetrics();
    probePainter.end();
    const int lineHeight = metrics.height();

    // The inset's place: the columns magnified to fill the width up to 8 times, the rows around
    // the centre row that fill its height.
    const bool hasInset = insetFirst >= 0 && insetLast > insetFirst;
    const int insetColumns = hasInset ? insetLast - insetFirst + 1 : 0;
    const int magnification = hasInset ? std::clamp(cols / insetColumns, MIN_MAGNIFICATION, MAX_MAGNIFICATION) : 0;
    const int insetRows = hasInset ? std::min(rows, std::max(8, INSET_HEIGHT / magnification)) : 0;
    const int insetRowFirst = hasInset ? std::clamp(insetCentre - insetRows / 2, 0, rows - insetRows) : 0;
    const int insetWidth = insetColumns * magnification;
    const int width = std::max(cols, insetWidth);
    const int insetLeft =
        hasInset ? std::clamp((insetFirst + insetLast) / 2 - insetWidth / 2, 0, width - insetWidth) : 0;

    // Column labels in the strip above the image, and again with their columns above the inset.
    LabelLines columnLines;
    LabelLines insetLines;
    std::vector<ColumnLabel> columnLabels;
    std::vector<ColumnLabel> insetLabels;
    for (const Mark& m : marks) {
        if (m.row || m.firstRow >= 0)
            continue;
        columnLabels.push_back(placeLabel(columnLines, metrics, int(std::lround(m.at)), m.label, width));
        if (hasInset && m.at >= insetFirst && m.at < insetLast + 1) {
            // The position's column is a block of the inset; its line goes through the block's middle.
            const int x = insetLeft + int(std::lround((m.at - insetFirst + 0.5) * magnification));
            insetLabels.push_back(
                placeLabel(insetLines, metrics, x, m.label + QStringLiteral(" %1").arg(m.at, 0, 'f', 1), width));
        }
    }

    // Layout from the top: the title, the column label strip, the image, then the inset's
    // caption, its label strip and the magnified rows.
    const int titleHeight = lineHeight + 4;
    const int imageTop = titleHeight + columnLines.count() * lineHeight + 4;
    const int captionTop = imageTop + rows + 8;
    const int insetStripTop = captionTop + lineHeight + 4;
    const int insetTop = insetStripTop + insetLines.count() * lineHeight + 4;
    const int height = hasInset ? insetTop + insetRows * magnification + 4 : imageTop + rows;

    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const Stretch level(image);
    for (short r = 0; r < rows; ++r) {
        const std::vector<double> red = image.getImageRow(Img::RED, r, 0, short(cols));
        const std::vector<double> green = image.getImageRow(Img::GREEN, r, 0, short(cols));
        const std::vector<double> blue = image.getImageRow(Img::BLUE, r, 0, short(cols));
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(imageTop + r));
        for (int c = 0; c < cols; ++c)
            line[c] = qRgb(level(red[size_t(c)]), level(green[size_t(c)]), level(blue[size_t(c)]));
    }

    QPainter painter(&picture);
    if (hasInset) {
        // Nearest-neighbour magnification of the unmarked image, so each column stays a block.
        const QRect source(insetFirst, imageTop + insetRowFirst, insetColumns, insetRows);
        painter.drawImage(QRect(insetLeft, insetTop, insetWidth, insetRows * magnification), picture.copy(source));
        painter.setPen(INSET_FRAME);
        painter.drawRect(source.adjusted(-1, -1, 0, 0));
        painter.drawText(insetLeft, captionTop + lineHeight - metrics.descent(),
                         QStringLiteral("columns %1 to %2, rows %3 to %4, magnified %5x")
                             .arg(insetFirst)
                             .arg(insetLast)
                             .arg(insetRowFirst)
                             .arg(insetRowFirst + insetRows - 1)
                             .arg(magnification));
    }
    painter.setPen(Qt::white);
    painter.drawText(4, 2 + metrics.ascent(), title);

    painter.setPen(COLUMN_MARK);
    drawLabels(painter, columnLabels, titleHeight, imageTop + rows - 1);
    drawLabels(painter, insetLabels, insetStripTop, height - 5);
    std::vector<std::pair<int, int>> rowLabelEnds;
    for (const Mark& m : marks) {
        const int at = int(std::lround(m.at));
        if (m.row) {
            // A row label goes right of the labels of rows too close to it.
            painter.setPen(ROW_MARK);
            painter.drawLine(0, imageTop + at, cols - 1, imageTop + at);
            int x = 2;
            for (const auto& [labelRow, end] : rowLabelEnds)
                if (std::abs(labelRow - at) < lineHeight)
                    x = std::max(x, end + 8);
            painter.drawText(x, imageTop + at - 2, m.label);
            rowLabelEnds.emplace_back(at, x + metrics.horizontalAdvance(m.label));
        } else if (m.firstRow >= 0) {
            // Drawn over the image, so on a dark ground whatever the colours beneath.
            painter.setPen(SEGMENT_MARK);
            painter.drawLine(at, imageTop + m.firstRow, at, imageTop + m.lastRow);
            const QRect box(at + 2, imageTop + m.firstRow, metrics.horizontalAdvance(m.label) + 2, lineHeight);
            painter.fillRect(box, Qt::black);
            painter.drawText(box, Qt::AlignCenter, m.label);
        }
    }
    painter.end();
    return OutputFile::writePng(path, picture, error);
}
