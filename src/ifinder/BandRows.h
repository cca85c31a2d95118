// The rows of the band between two finders' boundaries and each row's column bounds.
#pragma once

#include <vector>

class Interface;

// One row of a band: its image row, the columns bounding it (exclusive) and the two finders'
// own per-row positions before their outliers were replaced.
struct BandRow {
    int row;
    int left;
    int right;
    double leftPosition;
    double rightPosition;
};

// The rows 0 to 199 that both finders' per-chunk lists cover, lined up on the later first row
// (the lists start at `buffyCenterRow` less each finder's centre row offset). A position of a
// jumpy boundary (one failing the continuity test) that is an outlier falls back on the finder's
// overall position; rows at or past the image's last row are included for the caller to judge.
// Empty when either finder found nothing.
std::vector<BandRow> bandRows(Interface& first, Interface& second, double buffyCenterRow);

// Throws std::out_of_range when a column strictly between the row's bounds lies outside the
// columns 0 to columns - 1.
void requireColumnsInside(const BandRow& band, int columns);
