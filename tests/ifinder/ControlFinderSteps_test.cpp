// The control band finders fail only when no 10-row chunk holds their step: the control/LM finder
// looks for a rise of the red + green scan, the platelet/control finder for a fall.
#include "RodAnalysis.h"

#include "ifinder/BoxOInterfaces.h"
#include "ifinder/Image.h"
#include "ifinder/interfaces/ControlLm.h"
#include "ifinder/interfaces/PltControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr short ROWS = 40;
constexpr short COLUMNS = 80;
constexpr short WINDOW_START = 20;
constexpr short WINDOW_END = 60;

// A grey frame whose columns climb (or fall) 20 a column: a linear ramp demosaics exactly.
std::unique_ptr<Img::Image> ramp(bool rising)
{
    std::vector<std::vector<short>> buffer(COLUMNS, std::vector<short>(ROWS));
    for (int c = 0; c < COLUMNS; ++c)
        buffer[size_t(c)].assign(ROWS, short(rising ? 1000 + 20 * c : 3000 - 20 * c));
    auto image = std::make_unique<Img::Image>();
    image->put_image(buffer, 0);
    return image;
}

// Tube rows 0 to 40 around centre row 20: chunks at rows 5, 15 and 25.
void placeTube(BoxOInterfaces& interfaces)
{
    interfaces.tubeTop.set(0.0);
    interfaces.tubeBottom.set(40.0);
    interfaces.buffyCenterRow.set(20.0);
}

template <class Finder>
bool search(Img::Image& image, BoxOInterfaces& interfaces)
{
    Finder finder(image, interfaces);
    finder.setWindow(WINDOW_START, WINDOW_END);
    // The control finders read nothing of the analysis.
    const bool found = finder.findInterface(nullptr);
    EXPECT_EQ(finder.chunkPositions.size(), 3u);
    for (const double position : finder.chunkPositions)
        EXPECT_EQ(position >= 0.0, found);
    return found;
}

}  // namespace

TEST(ControlFinderSteps, EachFinderFailsWithoutItsStepInAnyChunk)
{
    QuietDebug quiet;
    for (const bool rising : {true, false}) {
        SCOPED_TRACE(rising ? "rising" : "falling");
        auto image = ramp(rising);
        BoxOInterfaces interfaces;
        placeTube(interfaces);
        EXPECT_EQ(search<ControlLm>(*image, interfaces), rising);
        EXPECT_EQ(interfaces.controlLm.valid(), rising);
        EXPECT_EQ(search<PltControl>(*image, interfaces), !rising);
        EXPECT_EQ(interfaces.pltControl.valid(), !rising);
    }
}
