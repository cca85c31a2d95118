// A small 1-bit picture the generator draws glyphs and pictures into.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QStringList>

#include <stdexcept>
#include <string>
#include <vector>

// Pixels row by row, true for black; converts to the stored row form (MSB first, zero padded).
class CellImage {
public:
    CellImage(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height), false) {}

    int width() const { return w; }
    int height() const { return h; }
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && px[size_t(y * w + x)]; }
    void set(int x, int y, bool black = true)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[size_t(y * w + x)] = black;
    }
    void fillRect(int x, int y, int width, int height, bool black = true)
    {
        for (int row = y; row < y + height; ++row)
            for (int col = x; col < x + width; ++col)
                set(col, row, black);
    }

    // A picture given as rows of '#' (black) and '.' in a width x height cell; rows left out at the
    // bottom are blank. Throws when a row is not `width` long or there are more than `height` rows.
    static CellImage fromRows(const QStringList& rows, int width, int height)
    {
        if (rows.size() > height)
            throw std::runtime_error("more than " + std::to_string(height) + " rows");
        CellImage cell(width, height);
        for (int y = 0; y < rows.size(); ++y) {
            if (rows.at(y).size() != width)
                throw std::runtime_error("row " + std::to_string(y) + " is not " + std::to_string(width) + " wide");
            for (int x = 0; x < width; ++x)
                cell.set(x, y, rows.at(y).at(x) == QLatin1Char('#'));
        }
        return cell;
    }

    // Takes every dark pixel of a picture drawn with QPainter (same size).
    static CellImage fromImage(const QImage& image)
    {
        CellImage cell(image.width(), image.height());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                cell.set(x, y, qGray(image.pixel(x, y)) < 128);
        return cell;
    }

    // The rows as stored: ceil(width / 8) bytes each, leftmost pixel in the top bit.
    QByteArray rowBytes() const
    {
        const int perRow = (w + 7) / 8;
        QByteArray bytes(perRow * h, '\0');
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y))
                    bytes[y * perRow + x / 8] = char(uchar(bytes[y * perRow + x / 8]) | (0x80 >> (x % 8)));
        return bytes;
    }

private:
    int w;
    int h;
    std::vector<bool> px;
};
