// The error check's float signature: the plasma above the float against the red cells beside it.
#include "ifinder/ErrorCheck.h"

#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Patch.h"

#include <QDebug>

#include <memory>

namespace {

constexpr int FLOAT_PATCH_SIZE = 70;
constexpr double FLOAT_PATCH_HALF = 35.0;
// Red cells shorter than this beside the float get a patch of three quarters of their length,
// but never narrower than the narrow patch.
constexpr double FULL_RED_CELLS = 70.0;
constexpr int NARROW_PATCH_WIDTH = 40;
constexpr double NARROW_PATCH_HALF = 20.0;
constexpr double PATCH_SHARE_OF_RED_CELLS = 0.75;
// Plasma over red cells, in red: a float signature outside these is bad.
constexpr double HIGHEST_RED_RATIO = 3.5;
constexpr double LOWEST_RED_RATIO = 0.63;

}  // namespace

void ErrorCheck::floatTopPatch()
{
    const BoxOInterfaces& record = super->interfaces;
    super->patches.push_back(std::make_unique<Patch>(
        int(record.centerRow.get() - FLOAT_PATCH_HALF),
        int((record.floatTop.get() + record.pltPlasma.get()) * 0.5 - FLOAT_PATCH_HALF), FLOAT_PATCH_SIZE,
        FLOAT_PATCH_SIZE, super->image, Patch::FLOAT_TOP));
}

void ErrorCheck::floatBottomPatch()
{
    const BoxOInterfaces& record = super->interfaces;
    const double redCells = record.floatBottom.get() - record.rbcGrans.get();
    int width = FLOAT_PATCH_SIZE;
    double half = FLOAT_PATCH_HALF;
    if (redCells < FULL_RED_CELLS) {
        const int share = int(PATCH_SHARE_OF_RED_CELLS * redCells);
        width = share < NARROW_PATCH_WIDTH ? NARROW_PATCH_WIDTH : share;
        half = share < NARROW_PATCH_WIDTH ? NARROW_PATCH_HALF : double(share / 2);
    }
    super->patches.push_back(std::make_unique<Patch>(
        int(record.buffyCenterRow.get() - FLOAT_PATCH_HALF),
        int((record.floatBottom.get() + record.rbcGrans.get()) * 0.5 - half), FLOAT_PATCH_SIZE, width, super->image,
        Patch::FLOAT_BOTTOM));
}

bool ErrorCheck::floatSignatureIsBad()
{
    qDebug() << "Float signature ++++++++";
    floatTopPatch();
    floatBottomPatch();
    // The first patches of their kinds: those just made unless earlier ones exist.
    const Patch* top = super->getPatch(Patch::FLOAT_TOP);
    const Patch* bottom = super->getPatch(Patch::FLOAT_BOTTOM);
    qDebug() << "Patches made";
    const double ratio = top->getMeanR() / bottom->getMeanR();
    qDebug() << "Calculated ratio";
    qDebug() << "-----Calculated ratio";
    qDebug() << "===== rRatio = " << ratio;
    qDebug() << "===== top->getRed(), bottom->getRed() = " << top->getMeanR() << ", " << bottom->getMeanR();
    if (ratio > HIGHEST_RED_RATIO || ratio < LOWEST_RED_RATIO) {
        qDebug() << "In error";
        return true;
    }
    qDebug() << "Not in error";
    return false;
}
