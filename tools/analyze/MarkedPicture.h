// An analysis image drawn for a person: a title, the image stretched to its own range, marked
// positions with labels, and a magnified inset of a stretch of columns.
#pragma once

#include <QString>

#include <vector>

namespace Img {
class Image;
}

class MarkedPicture {
public:
    // A position to mark: a column (a vertical line) or a row (a horizontal line) of the image.
    // A column mark with rows first..last set is a short line over those rows, labelled beside
    // it in the image rather than in the strip above.
    struct Mark {
        double at;
        QString label;
        bool row = false;
        int firstRow = -1;
        int lastRow = -1;
    };

    MarkedPicture(const Img::Image& image, const QString& title);

    // Positions outside the image are left out.
    void mark(const Mark& mark);
    // Shows the columns first..last below the image, magnified at least 4 times, with the column
    // marks that fall in it labelled again with their columns; rows are taken around `centreRow`.
    void inset(int firstColumn, int lastColumn, int centreRow);

    // Draws the picture and writes it as OutputFile::writePng does; false, with the reason in
    // `error` when given, when the image is empty or the file cannot be written.
    bool save(const QString& path, QString* error = nullptr) const;

private:
    const Img::Image& image;
    QString title;
    std::vector<Mark> marks;
    int insetFirst = -1;
    int insetLast = -1;
    int insetCentre = -1;
};
