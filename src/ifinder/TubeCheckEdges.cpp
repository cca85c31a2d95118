// The tube check's tube edges, presence and float-descent tests.
#include "ifinder/TubeCheck.h"

#include "Log.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Interface.h"
#include "ifinder/ZubMath.h"
#include "ifinder/interfaces/UnspunClosure.h"

namespace {

// Green brightness of whole image rows, from the columns 300 to 1199.
constexpr short EDGE_FIRST_COLUMN = 300;
// A row counts as an edge when its average green exceeds 400 and has risen by more than 100 over
// the row scanned just before it; for example 350 then 460 is an edge, but 380 then 460 is not,
// because the step is only 80.
constexpr short EDGE_END_COLUMN = 1200;
constexpr int EDGE_FLOOR = 400;
constexpr int EDGE_STEP = 100;
// Plasma columns of the float-descent test and their brightness.
constexpr short DESCENT_FIRST_COLUMN = 845;
constexpr short DESCENT_LAST_COLUMN = 2353;
constexpr double PLASMA_LEVEL = 3000.0;
constexpr int DEFAULT_ROW = 100;

// The row average is truncated to an int, so both the floor test and the step test compare whole
// numbers.
int rowBrightness(const Img::Image& image, int row)
{
    return int(ZubMath::Statistics::Average(image.getImageRow(Img::GREEN, short(row), EDGE_FIRST_COLUMN, EDGE_END_COLUMN)));
}

bool isEdge(int brightness, int previous)
{
    return brightness > EDGE_FLOOR && brightness - previous > EDGE_STEP;
}

}  // namespace

// Scans down from row 1, comparing each row with the one above it, and stores only the first edge
// it finds.
void TubeCheck::findTubeTop()
{
    const Img::Image& image = super->image;
    int previous = rowBrightness(image, 0);
    for (int row = 1; row < image.get_NumRows(); ++row) {
        const int brightness = rowBrightness(image, row);
        if (isEdge(brightness, previous)) {
            super->interfaces.tubeTop.set(row);
            break;
        }
        previous = brightness;
    }
    // If no edge was found, tubeTop keeps whatever it read before, and a reading of -1.0 sends the
    // check on to IS_IT_CALROD.
    state = super->interfaces.tubeTop.get() != -1.0 ? TUBE_BOTTOM : IS_IT_CALROD;
}

// Scans upward from the second-to-last row, comparing each row with the row below it. The centre
// row is the midpoint between the two edges, truncated: a top of 120 and a bottom of 880 give (880
// - 120) * 0.5 + 120 = 500.
void TubeCheck::findTubeBottom()
{
    const Img::Image& image = super->image;
    BoxOInterfaces& record = super->interfaces;
    int previous = rowBrightness(image, image.get_NumRows() - 1);
    for (int row = image.get_NumRows() - 2; row >= 0; --row) {
        const int brightness = rowBrightness(image, row);
        if (isEdge(brightness, previous)) {
            record.tubeBottom.set(row);
            const double top = record.tubeTop.get();
            const int centre = int((row - top) * 0.5 + top);
            record.centerRow.set(centre);
            record.buffyCenterRow.set(centre);
            break;
        }
        previous = brightness;
    }
    // This state is set even when no bottom edge was found; verifySpunTubeProfile then rejects the
    // tube because its centre row is not valid.
    state = VERIFY_SPUN_TUBE_PROFILE;
}

bool TubeCheck::isThereATube()
{
    const bool found = super->unspunClosure->findInterface(super);
    state = found ? DID_THE_FLOAT_DESCEND : NO_TUBE_PRESENT;
    return found;
}

// Returns false as soon as the count of consecutive bright, green-dominant columns exceeds
// MIN_UNDESCENDED_FLOAT_PLASMA_WIDTH. Any column that fails either test resets the count to zero.
bool TubeCheck::descencedFloat()
{
    LOG_TRACE_BEGIN();
    Img::Image& image = super->image;
    const short row = short(centreRow(DEFAULT_ROW));
    const std::vector<double> rg = Interface::getRPG(DESCENT_FIRST_COLUMN, DESCENT_LAST_COLUMN, image, row, 0);
    const std::vector<double> red = Interface::getColor(Img::RED, DESCENT_FIRST_COLUMN, DESCENT_LAST_COLUMN, image, row);
    const std::vector<double> green =
        Interface::getColor(Img::GREEN, DESCENT_FIRST_COLUMN, DESCENT_LAST_COLUMN, image, row);
    // A long run of bright, green-dominated plasma means the float still sits at the closure end.
    int run = 0;
    // The loop runs over the length of rg, and the at() calls throw if the red or green row is
    // shorter than it.
    for (size_t i = 0; i < rg.size(); ++i) {
        if (rg.at(i) >= PLASMA_LEVEL && green.at(i) > red.at(i)) {
            if (++run > MIN_UNDESCENDED_FLOAT_PLASMA_WIDTH)
                return false;
        } else {
            run = 0;
        }
    }
    return true;
}
