// The last step of a blood tube's analysis: image checks around the buffy coat and the float, then the count.
#include "ifinder/ErrorCheck.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/BandRows.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Interface.h"
#include "ifinder/interface_Node.h"
#include "ifinder/interfaces/ControlLm.h"
#include "ifinder/interfaces/FloatTop.h"
#include "ifinder/interfaces/GransLm.h"
#include "ifinder/interfaces/LmPlt.h"
#include "ifinder/interfaces/PltControl.h"
#include "ifinder/interfaces/PltPlasma.h"
#include "ifinder/interfaces/RbcGrans.h"

#include <QDebug>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

// Dark pixels of the lymph-mono band: mean intensity at most this.
constexpr double DARK_INTENSITY = 900.0;
// The colour passed to markers->addNode for each dark pixel found in the lymph-mono band.
constexpr unsigned DARK_MARKER_COLOUR = 255;
// Critical values of the lymph-mono signature and the band length that makes it count.
constexpr double SIGNATURE_LIMIT = 250.0;
constexpr double SIGNATURE_FAR_LIMIT = -130.0;
// lmSignatureIsBad reports a bad signature when the critical value is at most 250 and either the
// band is at least 8 long or the value is at most −130.
constexpr double SIGNATURE_MIN_BAND = 8.0;
// Platelet diffusion: the plasma patch, the ratio that shows diffusion and the columns skipped
// above the float.
constexpr double PLASMA_PATCH_HALF_HEIGHT = 30.0;
// With a half-height of 30, the 61 patch rows run from the buffy centre row − 30 to the buffy
// centre row + 30.
constexpr int PLASMA_PATCH_HEIGHT = 61;
constexpr int PLASMA_PATCH_WIDTH = 10;
// Diffusion is looked for only when the ratio at the boundary exceeds 0.88 and the plasma's red
// over green is at least 1.
constexpr double DIFFUSION_MIN_RATIO = 0.88;
constexpr double DIFFUSION_FLOAT_MARGIN = 50.0;
// Junk: the columns kept clear of the float top and of the platelets.
constexpr double JUNK_MARGIN = 12.0;
// Platelets on the float: rows kept clear of the tube's edges and the blue share of a block.
constexpr double FLOAT_ROW_MARGIN = 5.0;
// A block counts when its mean blue exceeds 0.75 of the platelet band's blue and its red over
// green exceeds the level.
constexpr double BLOCK_BLUE_SHARE = 0.75;

}  // namespace

const QString ErrorCheck::_VERSION = QStringLiteral("ec.01.07.20170509");

ErrorCheck::ErrorCheck(FullAnalysis* super) : Analyzer(super) {}

// Porcine tubes change which finders bound the bands that the checks measure.
bool ErrorCheck::porcine() const
{
    return super->interfaces.tubeType == BoxOInterfaces::PORCINE;
}

// The scan's integral from i − a to i, divided by its integral from i to i + b. A higher value
// means more signal before i than after it.
double ErrorCheck::ratioAt(int i, int a, int b) const
{
    return Interface::integrateScan(i - a, i, super->scan) / Interface::integrateScan(i, i + b, super->scan);
}

// Order matters here. The speckle check sets the flags that littleDorvuFix reads, and the
// diffusion check may move pltPlasma, which the junk and float-top checks then read. The count
// runs last, so it sees every adjusted interface. Any exception in the checks returns FAILED
// before the count.
int ErrorCheck::start()
{
    BoxOInterfaces& record = super->interfaces;
    try {
        // A missing boundary is only logged here. The signature is still checked.
        if (record.pltPlasma.get() == -1.0)
            qDebug() << "super->interfaces.pltPlasma.get() = -1, CANNOT check float signature";

        if (areLmsSpeckled()) {
            qDebug() << "The Lms are Speckled";
            if (porcine()) {
                qDebug() << "Tube is PORCINE.  Not correcting speckling.";
            } else {
                qDebug() << "Tube is NOT PORCINE.  Correcting speckling.";
                littleDorvuFix();
            }
        } else {
            qDebug() << "The Lms are not Speckled";
        }

        // A bad signature is recorded in the result set, but the remaining checks still run.
        if (lmSignatureIsBad()) {
            super->resultSet.setError(OxelResultSet::BAD_LM_SIGNATURE);
            qDebug() << "Lymph/Mono signature is bad";
        } else {
            qDebug() << "Lymph/Mono signature is good";
        }

        // The diffusion result is only logged. Its effect is the pltPlasma move made inside the
        // check.
        if (record.pltPlasma.get() == -1.0)
            qDebug() << "super->interfaces.pltPlasma.get() = -1, CANNOT check Platelet Diffusion";
        else if (plateletDiffusionIsBad())
            qDebug() << "Platelet Diffusion is bad";
        else
            qDebug() << "Platelet Diffusion is good";

        if (isJunkOnTheFloat()) {
            super->resultSet.setError(OxelResultSet::JUNK_ON_FLOAT);
            qDebug() << " --- *** Junk Found on the Float *** ---";
        } else {
            qDebug() << "No Junk on the Float";
        }

        // The float-top platelet check runs only for porcine tubes.
        if (porcine()) {
            if (plateletsOnFloatTop()) {
                super->resultSet.setError(OxelResultSet::PLATELETS_ON_FLOAT_TOP);
                qDebug() << "--- *** Platelets on Float Top *** ---";
            } else {
                qDebug() << " No/Correctable amount of Platelets found on Float Top ";
            }
        }
    } catch (const std::exception& error) {
        qDebug() << "ErrorCheck: check failed:" << error.what();
        return FAILED;
    } catch (...) {
        qDebug() << "ErrorCheck: check failed";
        return FAILED;
    }

    // The count's own failure ends the step too, so nothing leaves the analysis worker.
    try {
        runCount();
    } catch (const std::exception& error) {
        qDebug() << "ErrorCheck: blood count failed:" << error.what();
        return FAILED;
    } catch (...) {
        qDebug() << "ErrorCheck: blood count failed";
        return FAILED;
    }
    qDebug() << "===== DONE CBC";
    return DONE;
}

void ErrorCheck::runCount()
{
    super->cbc.processCBC(super->resultSet, super->interfaces);
}

bool ErrorCheck::areLmsSpeckled()
{
    // Both flags are cleared first, so every false return leaves them off.
    fixTopOfGrans = fixLmPlt = false;
    Interface* first = porcine() ? static_cast<Interface*>(super->controlLm.get()) : super->lmPlt.get();
    Interface* second = super->bottomOfLms.get();
    // If either bounding finder was not found, the tube counts as unspeckled.
    if (!first->found || !second->found)
        return false;

    const Img::Image& image = super->image;
    long total = 0;
    long dark = 0;
    for (const BandRow& band : bandRows(*first, *second, super->interfaces.buffyCenterRow.get())) {
        // Rows below the image, and rows with an unknown side position, are skipped.
        if (band.row >= image.get_NumRows())
            continue;
        if (band.leftPosition == -1.0 || band.rightPosition == -1.0)
            continue;
        requireColumnsInside(band, image.get_NumCol());
        // The boundary columns themselves are excluded.
        for (int col = band.left + 1; col < band.right; ++col) {
            const short r = short(band.row);
            const short c = short(col);
            // This is the mean of the three channels. For example, 800, 900 and 1000 average to
            // 900, which counts as dark.
            const double intensity = (image.getImagePoint(Img::RED, r, c) + image.getImagePoint(Img::GREEN, r, c) +
                                      image.getImagePoint(Img::BLUE, r, c)) /
                                     3.0;
            ++total;
            if (intensity <= DARK_INTENSITY) {
                ++dark;
                super->markers->addNode(col, band.row, DARK_MARKER_COLOUR);
            }
        }
    }
    // No pixel gives 0/0, which is not above the cap.
    const double fraction = double(dark) / double(total);
    // For example, 30 dark pixels out of 200 gives 0.15, which is then compared with SPECKLE_CAP.
    const bool speckled = fraction > SPECKLE_CAP;
    // Both fix flags follow the result.
    fixTopOfGrans = fixLmPlt = speckled;
    return speckled;
}

// Scans ratios from lmPlt's window start up to bottomOfLms's window end. The smallest ratio's
// position becomes the top of the granulocytes and the largest ratio's position becomes lmPlt,
// each only when its flag is set.
void ErrorCheck::littleDorvuFix()
{
    const int a = super->lmPlt->windowStart;
    const int b = super->bottomOfLms->windowEnd;
    std::vector<double> values;
    for (int i = a; i < b; ++i)
        values.push_back(1000.0 * ratioAt(i, 3, 7));
    if (values.empty())
        throw std::out_of_range("ErrorCheck::littleDorvuFix: empty column window");
    // On ties, the first occurrence is taken.
    const int minLoc = a + int(std::min_element(values.begin(), values.end()) - values.begin());
    const int maxLoc = a + int(std::max_element(values.begin(), values.end()) - values.begin());
    // The fix applies only when the minimum comes after the maximum in the window. If they are
    // equal, nothing changes.
    if (minLoc <= maxLoc) {
        qDebug() << "LMs were speckled but minLoc < maxLoc so the little dorvu fix was not implemented";
        return;
    }
    if (fixTopOfGrans)
        super->interfaces.topOfGrans.set(minLoc);
    if (fixLmPlt)
        super->interfaces.lmPlt.set(maxLoc);
}

bool ErrorCheck::lmSignatureIsBad()
{
    // Red squared over green of the band between two finders.
    auto signature = [this](Interface* lower, Interface* upper) {
        double red = 0, green = 0, blue = 0;
        super->channelBetweenInterfaces(lower, upper, red, green, blue, 0);
        return red * red / green;
    };
    const bool pig = porcine();
    const double lm = pig ? signature(super->controlLm.get(), super->topOfGrans.get())
                          : signature(super->lmPlt.get(), super->bottomOfLms.get());
    const double grans = pig ? signature(super->bottomOfLms.get(), super->rbcGrans.get())
                             : signature(super->topOfGrans.get(), super->rbcGrans.get());
    // A control tube's control band sits where the platelets would: the granulocytes stand in.
    const double platelets = pig ? grans : signature(super->pltPlasma.get(), super->lmPlt.get());
    // For example, platelets 600, grans 500 and lm 450 give (600 + 500 − 900) / 2 = 100, which is
    // at most 250.
    const double critical = (platelets + grans - 2.0 * lm) * 0.5;
    // Above the limit, or no value at all because a band is empty: a good signature.
    if (!(critical <= SIGNATURE_LIMIT))
        return false;
    qDebug() << "SE 44 Error Wexo, CriticalValue" << critical;
    // The finder that was not searched holds -1, which the + 1.0 cancels.
    const double length =
        super->bottomOfLms->position - (super->lmPlt->position + super->controlLm->position + 1.0);
    qDebug() << "LM Band Length in pixels" << length;
    // For example, a length of 10 is bad. A length of 5 is bad only when the critical value is at
    // most −130.
    return length >= SIGNATURE_MIN_BAND || critical <= SIGNATURE_FAR_LIMIT;
}

bool ErrorCheck::plateletDiffusionIsBad()
{
    BoxOInterfaces& record = super->interfaces;
    const double p = record.pltPlasma.get();
    // The patch is placed at the buffy centre row − 30 and at the boundary − 11 after truncation.
    // For p = 500 that is 489.
    auto patch = std::make_unique<Patch>(int(record.buffyCenterRow.get() - PLASMA_PATCH_HALF_HEIGHT), int(p - 1.0) - 10,
                                         PLASMA_PATCH_HEIGHT, PLASMA_PATCH_WIDTH, super->image,
                                         Patch::PLATELET_DIFFUSION);
    const double plasmaRedOverGreen = patch->getMeanR() / patch->getMeanG();
    // The patch's means are read before its ownership moves into super->patches.
    super->patches.push_back(std::move(patch));

    std::vector<double>& scan = super->scan;
    // This is ratioAt(p, 14, 7) without truncating p first.
    const double r0 =
        Interface::integrateScan(int(p - 14.0), int(p), scan) / Interface::integrateScan(int(p), int(p + 7.0), scan);
    // Returning early leaves pltPlasma where it was.
    if (r0 <= DIFFUSION_MIN_RATIO || plasmaRedOverGreen < 1.0)
        return false;

    // Ratios are taken from 50 columns past the float top up to the boundary.
    const int first = int(record.floatTop.get() + DIFFUSION_FLOAT_MARGIN);
    std::vector<double> ratios;
    for (int i = first; i < p; ++i)
        ratios.push_back(ratioAt(i, 14, 7));
    if (ratios.empty())
        return false;
    // Past the highest ratio, the first lowest one that falls below the ratio at the boundary.
    const size_t peak = size_t(std::max_element(ratios.begin(), ratios.end()) - ratios.begin());
    size_t lowest = ratios.size();
    // For example, ratios [0.9, 1.1, 0.95, 0.8, 0.85] with r0 = 0.9 give a peak at 1 and the
    // lowest at 3, so pltPlasma moves to first + 3.
    for (size_t k = peak; k < ratios.size(); ++k)
        if (ratios[k] < r0 && (lowest == ratios.size() || ratios[k] < ratios[lowest]))
            lowest = k;
    if (lowest == ratios.size())
        return false;
    // The moved boundary is what the junk and float-top checks read next.
    record.pltPlasma.set(first + int(lowest));
    return true;
}

bool ErrorCheck::isJunkOnTheFloat()
{
    if (super->platsLoc == -1) {
        qDebug() << "+-- ErrorCheck::isJunkOnTheFloat -- Cannot check junk, super->platsLoc == NOT_FOUND";
        return false;
    }
    const BoxOInterfaces& record = super->interfaces;
    const std::vector<double>& scan = super->scan;
    // A negative location converts to a huge index: a range error like one past the end.
    const double reference = scan.at(size_t(super->platsLoc));
    // The window runs from 12 past the float top to 12 before the boundary, inclusive. An empty
    // window leaves the count at 0.
    const int i0 = int(record.floatTop.get() + JUNK_MARGIN);
    const int i1 = int(record.pltPlasma.get() - JUNK_MARGIN);
    int count = 0;
    if (i1 >= i0) {
        double lowest = reference;
        for (int i = i0; i <= i1; ++i)
            lowest = std::min(lowest, scan.at(size_t(i)));
        // The level is halfway between the reference and the window's lowest value: a reference of
        // 1000 and a lowest of 400 give 700.
        const double level = (reference - lowest) * 0.5 + lowest;
        for (int i = i0; i <= i1; ++i)
            if (scan[size_t(i)] > level)
                ++count;
    }
    const double length = (record.pltControl.get() + record.lmPlt.get() + 1.0) - record.pltPlasma.get();
    qDebug() << "Num float side junk / min Lenght" << count * 0.25 << " / " << length * 0.25;
    // Both sides are scaled by 0.25, so this is count ≥ length.
    return count * 0.25 >= length * 0.25;
}

bool ErrorCheck::plateletsOnFloatTop()
{
    qDebug() << "Checking for Platelets on the Float Top -----------------";
    BoxOInterfaces& record = super->interfaces;
    // Without a valid boundary, nothing is checked.
    if (!record.pltPlasma.valid())
        return false;
    const int vertStart = int(record.tubeTop.get() + FLOAT_ROW_MARGIN);
    const int vertEnd = int(record.tubeBottom.get() - FLOAT_ROW_MARGIN);
    qDebug() << "&*(vertEnd - vertStart = " << vertEnd - vertStart;

    double rp = 0, gp = 0, bp = 0, rq = 0, gq = 0, bq = 0;
    // Porcine tubes bound the platelet band with pltControl.
    Interface* platelets = porcine() ? static_cast<Interface*>(super->pltControl.get()) : super->lmPlt.get();
    super->channelBetweenInterfaces(super->pltPlasma.get(), platelets, rp, gp, bp, 0);
    super->channelBetweenInterfaces(super->floatTop.get(), super->pltPlasma.get(), rq, gq, bq, 0);
    // The level is the midpoint of the plasma's and the platelets' red over green: 1.2 and 1.6
    // give 1.4.
    const double level = 0.5 * (rq / gq) + 0.5 * (rp / gp);
    qDebug() << "R/G for plasma and Platelet: " << rq / gq << ", " << rp / gp;

    const Img::Image& image = super->image;
    // A block reaching past the image is a range error, never a read outside it.
    auto pixel = [&image](Img::rgb_color channel, int row, int col) {
        if (row < 0 || row >= image.get_NumRows() || col < 0 || col >= image.get_NumCol())
            throw std::out_of_range("ErrorCheck::plateletsOnFloatTop: block outside the image");
        return image.getImagePoint(channel, short(row), short(col));
    };
    auto blockMean = [&pixel](Img::rgb_color channel, int r, int c) {
        return (pixel(channel, r, c) + pixel(channel, r + 1, c) + pixel(channel, r, c + 1) +
                pixel(channel, r + 1, c + 1)) *
               0.25;
    };
    int count = 0;
    // Steps of 2 in both directions keep the 2×2 blocks from overlapping.
    for (int c = super->floatTop->windowStart; c < super->floatTop->windowEnd; c += 2)
        for (int r = vertStart; r < vertEnd; r += 2) {
            const double blue = blockMean(Img::BLUE, r, c);
            const double redOverGreen = blockMean(Img::RED, r, c) / blockMean(Img::GREEN, r, c);
            if (blue > BLOCK_BLUE_SHARE * bp && redOverGreen > level)
                ++count;
        }
    const double tubeRows = record.tubeBottom.get() - record.tubeTop.get() - 10.0;
    qDebug() << "badPlatsOnFloat: " << count;
    qDebug() << "!@#!@#Number of pixels verticle on tube = " << tubeRows;

    const int q = int(count * 4.0);
    // q is 0 only when no block counted.
    if (q == 0)
        return false;
    const double length = (record.pltControl.get() + record.lmPlt.get() + 1.0) - record.pltPlasma.get();
    // For example, count 25 gives q = 100. With 50 tube rows the adjustment is 2.0, which moves
    // pltPlasma for porcine tubes only.
    const double adjustment = q / tubeRows;
    if (adjustment > 0 && porcine()) {
        qDebug() << "Plats/Plasma was " << record.pltPlasma.get();
        qDebug() << "Adjusting: " << adjustment;
        record.pltPlasma.set(record.pltPlasma.get() - adjustment);
    }
    const double span = record.tubeBottom.get() - record.tubeTop.get();
    // For example, length 20 and span 60 give an old limit of 300 and a new limit of 90. Both are
    // floored at PLATELET_ERROR_THRESHOLD.
    const double newLimit = std::max(double(PLATELET_ERROR_THRESHOLD), length * 0.3 * span * 0.25);
    const double oldLimit = std::max(double(PLATELET_ERROR_THRESHOLD), length * span * 0.25);
    const double limit = porcine() ? oldLimit : newLimit;
    qDebug() << "badplt, new/old Plt Error 2? " << count << " [" << newLimit << ", " << oldLimit << ", " << limit
             << "]";
    // The comparison is strict: a count equal to the limit passes.
    return count > limit;
}
