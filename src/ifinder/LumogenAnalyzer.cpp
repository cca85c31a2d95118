// The analysis step for the fluorescent reference tube: its closure, centre row and colour patch.
#include "ifinder/LumogenAnalyzer.h"

#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Interface.h"
#include "ifinder/interface_Node.h"
#include "ifinder/interfaces/CenterLine.h"

#include <QDebug>

#include <algorithm>

namespace {

// The closure lies at or beyond this profile index.
constexpr size_t CLOSURE_SEARCH_START = 2000;
constexpr int CLOSURE_MARKER_ROWS = 200;
constexpr unsigned CLOSURE_MARKER_COLOUR = 0xFF0000;
// The centre line is measured this many columns before the closure, on this many columns.
constexpr double CENTERLINE_FROM_CLOSURE = 900.0;
constexpr short CENTERLINE_COLUMNS = 4;
// Profile maxima: below the first the tube is weak, below the second too weak to measure.
constexpr double WEAK_MAXIMUM = 1000.0;
constexpr double TOO_WEAK_MAXIMUM = 700.0;
// The lower tube edge from the rows: the columns averaged and the green step that marks it.
constexpr short EDGE_FIRST_COLUMN = 300;
constexpr short EDGE_END_COLUMN = 1200;
constexpr int EDGE_MIN_GREEN = 400;
constexpr int EDGE_MIN_STEP = 100;
// The patch: half its size and its size.
constexpr int PATCH_HALF = 35;
constexpr int PATCH_SIZE = 71;

int meanGreen(const Img::Image& image, short row)
{
    const std::vector<double> values = image.getImageRow(Img::GREEN, row, EDGE_FIRST_COLUMN, EDGE_END_COLUMN);
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return int(sum / double(values.size()));
}

}  // namespace

const QString LumogenAnalyzer::_VERSION = QStringLiteral("la.00.03.20131107");

LumogenAnalyzer::LumogenAnalyzer(FullAnalysis* analysis) : Analyzer(analysis) {}

int LumogenAnalyzer::start()
{
    try {
        qDebug() << "Finding lumogen closure";
        // Without a closure every later column would be measured from -1, outside the image.
        if (!findClosure()) {
            qDebug() << "Lumogen closure not found";
            return FAILED;
        }
        qDebug() << "Patch center...";
        calculatePatchCenterline();
        qDebug() << "Closure: " << super->interfaces.closure.get();
        qDebug() << "Center: " << super->interfaces.centerRow.get();
        qDebug() << "Center2:" << super->interfaces.buffyCenterRow.get();
        qDebug() << "Patch calculation";
        calculatePatch();
        qDebug() << "Donzo";
        return DONE;
    } catch (...) {
        qDebug() << "Lumogen try-catch Error!";
        return FAILED;
    }
}

bool LumogenAnalyzer::findClosure()
{
    const std::vector<double>& profile = super->rpgProfile;
    double maximum = profile.at(CLOSURE_SEARCH_START);
    int index = -1;
    for (size_t i = CLOSURE_SEARCH_START; i < profile.size(); ++i)
        if (profile[i] > maximum) {
            maximum = profile[i];
            index = int(i);
        }
    if (index == -1)
        return false;
    super->interfaces.closure.set(index);
    for (int row = 0; row < CLOSURE_MARKER_ROWS; ++row)
        super->markers->addNode(index, row, CLOSURE_MARKER_COLOUR);
    return true;
}

void LumogenAnalyzer::calculatePatchCenterline()
{
    Img::Image& image = super->image;
    const short col = short(super->interfaces.closure.get() - CENTERLINE_FROM_CLOSURE);
    std::vector<double> profile = Interface::centerScan(col, CENTERLINE_COLUMNS, image);
    super->x2 = col;

    double top = 0.0;
    for (double v : profile)
        top = std::max(top, v);
    qDebug() << "Max: " << top;
    if (top < WEAK_MAXIMUM) {
        qDebug() << " Weak Lumogen...";
        if (top < TOO_WEAK_MAXIMUM) {
            qDebug() << "Too weak.  Exiting";
            return;
        }
        qDebug() << "Proceeding...";
    }

    double upper = -1.0;
    double lower = -1.0;
    CenterLine::setTopBottom(upper, lower, profile);
    qDebug() << "LUMOGEN --- " << upper << ", " << lower;

    // The lower edge again, from the rows: the first clear rise in green walking up from the
    // bottom of the image.
    const short lastRow = short(image.get_NumRows() - 1);
    int previous = meanGreen(image, lastRow);
    for (short row = short(lastRow - 1); row >= 0; --row) {
        const int mean = meanGreen(image, row);
        if (mean > EDGE_MIN_GREEN && mean - previous > EDGE_MIN_STEP) {
            lower = row;
            break;
        }
        previous = mean;
    }
    super->y2 = short((upper + lower) * 0.5);
}

bool LumogenAnalyzer::calculatePatch()
{
    patchColStart = qint16(super->interfaces.closure.get() - CENTERLINE_FROM_CLOSURE - PATCH_HALF);
    patchColEnd = qint16(patchColStart + PATCH_SIZE);
    patchRowStart = qint16(super->y2 - PATCH_HALF);
    patchRowEnd = qint16(patchRowStart + PATCH_SIZE);
    super->patches.push_back(std::make_unique<Patch>(patchRowStart, patchColStart, patchRowEnd - patchRowStart,
                                                     patchColEnd - patchColStart, super->image, Patch::LUMOGEN));
    return true;
}
