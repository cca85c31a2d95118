// An analysis of a frame laid column by column, with finders placed by hand, for the error check's
// limits: band colours land exactly on a limit.
#pragma once

#include "DebugCapture.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/ErrorCheck.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/Interface.h"
#include "ifinder/RawImage.h"

#include <QList>

#include <memory>

// Columns [first, last) holding one value per Bayer site colour. The frame's pattern is gr: red
// at even rows and odd columns, blue at odd rows and even columns. A flat region demosaics to
// exactly its values one column in from any change, when green is a power of two or all three
// are equal; values stay below 1560, so the image is not stretched.
struct Columns {
    int first;
    int last;
    unsigned short red;
    unsigned short green;
    unsigned short blue;
};

inline Columns grey(int first, int last, unsigned short value)
{
    return Columns{first, last, value, value, value};
}

// Every finder of the analysis is unfound until placed; no search has run, so "Top of Grans" and
// "Bottom of Lms" are separate finders even for a human tube.
class LaidTube {
public:
    static constexpr int WIDTH = 2592;
    static constexpr int HEIGHT = 200;
    static constexpr double BUFFY_CENTRE_ROW = 100.0;

    explicit LaidTube(const QList<Columns>& columns = {}, int tubeType = BoxOInterfaces::HUMAN_BLOOD,
                      unsigned short background = 500)
        : frame(WIDTH, HEIGHT, 0, 0, environment)
    {
        for (int row = 0; row < HEIGHT; ++row)
            for (int col = 0; col < WIDTH; ++col) {
                Columns region = grey(0, WIDTH, background);
                for (const Columns& c : columns)
                    if (col >= c.first && col < c.last)
                        region = c;
                const bool redRow = row % 2 == 0;
                const bool greenSite = (col % 2 == 0) == redRow;
                frame.append(greenSite ? region.green : redRow ? region.red : region.blue);
            }
        frame.setBayer(RawImage::gr);
        analysis = std::make_unique<FullAnalysis>(&frame, interfaces, results, environment);
        interfaces.tubeType = tubeType;
        interfaces.buffyCenterRow.set(BUFFY_CENTRE_ROW);
    }

    // The finder found at `column` on the 50 rows from 35 above the buffy centre row.
    static void place(Interface& finder, double column)
    {
        finder.found = true;
        finder.position = column;
        finder.slidingChunks = false;
        finder.chunkRows = 10;
        finder.centerRowOffset = 35;
        finder.chunkPositions.assign(5, column);
    }

    bool hasError(OxelResultSet::errors id) const { return results.getError(id)->active(); }

    DebugCapture debug;
    ImageEnvironment environment{44.75};
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    RawImage frame;
    std::unique_ptr<FullAnalysis> analysis;
};
