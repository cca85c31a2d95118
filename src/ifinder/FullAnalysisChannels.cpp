// The mean colour of the image between two finders' boundaries through the buffy coat.
#include "ifinder/BandRows.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Interface.h"
#include "ifinder/interface_Node.h"

namespace {

// Marker colours of the sampled pixels carry this flag.
constexpr unsigned MARKER_FLAG = 0x0F000000;

}  // namespace

void FullAnalysis::channelBetweenInterfaces(Interface* first, Interface* second, double& red, double& green,
                                            double& blue, unsigned colour)
{
    red = green = blue = 0.0;
    double sumRed = 0, sumGreen = 0, sumBlue = 0;
    long pixels = 0;
    // Columns or rows outside the image are range errors, never reads.
    for (const BandRow& band : bandRows(*first, *second, interfaces.buffyCenterRow.get())) {
        requireColumnsInside(band, image.get_NumCol());
        const short from = short(band.left + 1);
        const short to = short(band.right);
        if (to <= from)
            continue;
        const double* r = image.rowValues(Img::RED, short(band.row), from, to);
        const double* g = image.rowValues(Img::GREEN, short(band.row), from, to);
        const double* b = image.rowValues(Img::BLUE, short(band.row), from, to);
        for (int i = 0; i < to - from; ++i) {
            sumRed += r[i];
            sumGreen += g[i];
            sumBlue += b[i];
            ++pixels;
            if (colour != 0)
                markers->addNode(from + i, band.row, colour | MARKER_FLAG);
        }
    }
    if (pixels > 0) {
        red = sumRed / double(pixels);
        green = sumGreen / double(pixels);
        blue = sumBlue / double(pixels);
    }
}
