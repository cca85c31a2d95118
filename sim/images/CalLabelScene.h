// The calibration label inside the instrument: three level strips of bands on a card.
#pragma once

#include "images/Scene.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The label card across the whole 836 x 400 label image, between a blurred top and bottom edge,
// cut into three level strips. Each strip, along the columns: paper, a thin left border line,
// a bright band (I1 to I2), a dark valley, a moderate peak after I3 up to I4, a second valley, a second
// bright band (I5 to I6), paper, a thin right border line starting at I7, paper. The border lines
// stand where the label analysis looks for them: 2.2606 mm left of the first band and 1.143,
// 3.9878 or 6.2484 mm right of the second, plus its 15-column step. The label can be tilted about
// its centre and moved by whole rows and columns.
class CalLabelScene : public Scene {
public:
    static constexpr int IMAGE_WIDTH = 836;
    static constexpr int IMAGE_HEIGHT = 400;
    // Step the analysis takes outward from a band before it measures a border line's distance.
    static constexpr int LINE_SEARCH_STEP = 15;

    // One level strip: the columns of I1 (first band start) to I7 (right border line start).
    struct Level {
        std::array<int, 7> positions;
    };

    // The standard label at `pixelsPerMm`, its border lines placed for that scale.
    explicit CalLabelScene(double pixelsPerMm = 44.0);

    Rgb colourAt(int row, int col) const override;
    SceneTruth truth() const override;

    // The border line distances in millimetres, as the analysis rounds them: left, then the right
    // line of levels 1 to 3.
    static double leftLineMm();
    static double rightLineMm(int level);
    // The column of a level's right border line for a second band ending before `floatBottom`,
    // and the innermost column of the left border line for a first band starting at `meniscus`.
    static int rightLineColumn(int level, int floatBottom, double pixelsPerMm);
    static int leftLineColumn(int meniscus, double pixelsPerMm);
    // A level whose six band lengths (I1 to I2, ..., I6 to I7) are given, starting at `meniscus`.
    static Level fromLengths(int meniscus, const std::array<int, 6>& lengths);

    // The "label.levelN.widths" text of a level (0 to 2): I2 to I7 relative to I1, as the label
    // burn-in stores them.
    QString widthsText(int level) const;
    // The label analysis's rows for these edges: its top and bottom edge rows and level rows.
    int levelRow(int level) const;

    double ppm;
    std::array<Level, 3> levels;
    int labelTop = 25;        // row of the steepest rise of the top edge
    int labelBottom = 375;    // row of the steepest fall of the bottom edge
    double edgeRamp = 12;     // rows of the blur at the top and bottom edges
    double tiltDegrees = 0;   // positive: the label's right side lies lower in the image
    int rowOffset = 0;
    int colOffset = 0;
    int lineWidth = 6;

    Rgb background{150, 150, 160};
    Rgb paper{1200, 1200, 1200};
    Rgb firstBand{3800, 3700, 2000};
    Rgb secondBand{3600, 3500, 1500};
    Rgb valley{900, 900, 1000};
    Rgb peak{1650, 1650, 1500};  // the peak's top; its sides are lower
    Rgb line{1600, 1600, 1600};

private:
    double centreColumn() const;
    double centreRow() const;
    double tiltRadians() const;
    // The first image column on `row` that shows the label from `labelColumn` on.
    int firstColumnFrom(int row, int labelColumn) const;
    Rgb levelColour(const Level& level, int column) const;
    // Share of the card (against the background) at a label row, with the blurred edges.
    double cardShare(double labelRow) const;
};
