// The tube check's test for the fluorescent reference tube.
#include "ifinder/TubeCheck.h"

#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Interface.h"

#include <QDebug>

#include <algorithm>

namespace {

constexpr int FIRST_COLUMN = 800;
constexpr int LAST_COLUMN = 1999;
constexpr double GREEN_DOMINANCE = 1.5;

}  // namespace

// Sets the state to FIND_LUMOGEN first and leaves it there on success. Every column from 800 to
// 1999 on the centre row must have green at least 1.5 times both red and blue. For example, green
// 300 with red 190 passes (285), but red 210 fails (315) and sets IS_IT_CALROD. The green minimum
// and maximum are only logged.
bool TubeCheck::isALumogen()
{
    state = FIND_LUMOGEN;
    Img::Image& image = super->image;
    const short row = short(int(super->interfaces.centerRow.get()));
    const short last = short(image.get_NumCol() - 1);
    const std::vector<double> red = Interface::getColor(Img::RED, 0, last, image, row);
    const std::vector<double> green = Interface::getColor(Img::GREEN, 0, last, image, row);
    const std::vector<double> blue = Interface::getColor(Img::BLUE, 0, last, image, row);

    double minGreen = 4096.0;
    double maxGreen = 0.0;
    for (int c = FIRST_COLUMN; c <= LAST_COLUMN; ++c) {
        const double g = green.at(c);
        if (g < GREEN_DOMINANCE * blue.at(c) || g < GREEN_DOMINANCE * red.at(c)) {
            qDebug() << "Failed Lumogen Profile at column " << c;
            qDebug() << "Tube is not Lumogen.  Searching Further ~~\n\n";
            state = IS_IT_CALROD;
            return false;
        }
        maxGreen = std::max(maxGreen, g);
        minGreen = std::min(minGreen, g);
    }
    qDebug() << "Tube is LUMOGEN\n\n";
    qDebug() << "Min green on Lumo Scan: " << minGreen;
    qDebug() << "Max green on Lumo Scan: " << maxGreen;
    qDebug() << "Range: " << maxGreen - minGreen;
    return true;
}
