// The interface search's buffy-coat step: prominent points, buffy centre, windows, porcine test.
#include "ifinder/InterfaceFsm.h"

#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Interface.h"
#include "ifinder/ZubMath.h"
#include "ifinder/interface_Node.h"
#include "ifinder/interfaces/CenterLine.h"
#include "ifinder/interfaces/ControlLm.h"
#include "ifinder/interfaces/GransLm.h"
#include "ifinder/interfaces/LmPlt.h"
#include "ifinder/interfaces/PltControl.h"
#include "ifinder/interfaces/PltPlasma.h"
#include "ifinder/interfaces/RbcGrans.h"

#include <QDebug>

#include <algorithm>
#include <initializer_list>

namespace {

// Derivative indexes below this are not taken for the LM-to-granulocyte rise.
constexpr size_t FIRST_RISE_INDEX = 40;
// A buffy window this narrow or narrower starts the LM search just past the platelet point.
constexpr int NARROW_BUFFY_COLUMNS = 69;
// Columns of the cross-tube profile at the platelet point.
constexpr short BUFFY_PROFILE_COLUMNS = 4;
// The red cell/granulocyte window ends this far before the buffy window.
constexpr int RBC_WINDOW_END_MARGIN = 10;
// Gaps between the prominent points of a synthetic control, in columns.
constexpr int SYNTHETIC_GAP = 7;
constexpr unsigned BUFFY_CENTRE_MARKER = 254;
// The experimental scan is scaled so that its largest value becomes this.
constexpr double NORMALISED_MAXIMUM = 10000.0;

// The index of the largest value of scan[from..] that exceeds the running maximum started at
// -1.0; `index` keeps its value when the range is empty or no value exceeds it.
void indexOfMaximum(const std::vector<double>& scan, int from, short& index)
{
    // Strict > keeps the first of equal maxima, so {3, 7, 7, 2} from 1 gives index 1; a negative
    // from starts at 0.
    double best = -1.0;
    for (size_t k = size_t(std::max(from, 0)); k < scan.size(); ++k) {
        if (scan[k] > best) {
            best = scan[k];
            index = short(k);
        }
    }
}

}  // namespace

// Order matters: the float landmarks bound the buffy window, and the smoothed slope locates the
// platelet fall. The points are then sought in the order platelets, LM, granulocytes, and only a
// strictly increasing triple goes on to set the finder windows and run the porcine test.
void InterfaceFsm::setBuffyBoundaries()
{
    super->traceStream << "SET_BUFFY_BOUNDARIES,";
    super->traceStream.flush();
    BoxOInterfaces& found = super->interfaces;

    // a is the buffy end and c its start, both image columns. -1 marks a missing float, so a
    // computed value of exactly -1 also counts as missing.
    int a = found.floatBottom.valid() ? int(found.floatBottom.get() - BUFFY_BEFORE_FLOAT_BOTTOM) : -1;
    int c = found.floatTop.valid() ? int(found.floatTop.get() + BUFFY_AFTER_FLOAT_TOP) : -1;
    if (a == -1 && c == -1)
        return;
    // Example: a float top at 100 with no float bottom gives c = 115 and a = 115 + 845 = 960.
    if (c == -1)
        c = a - FLOAT_COLUMNS;
    if (a == -1)
        a = c + FLOAT_COLUMNS;

    // Clipped to the windows that pltPlasma and rbcGrans already hold; every index found below is
    // relative to start.
    const short start = short(std::max(c, int(super->pltPlasma->windowStart)));
    const short end = short(std::min(a, int(super->rbcGrans->windowEnd)));
    const short row = short(int(found.centerRow.get()));
    Img::Image& image = super->image;

    std::vector<double> experimental = Interface::getExperimentalScan(start, end, image, row);
    std::vector<double> buffyScan = Interface::getBuffyScan(start, end, image, row);
    std::vector<double> slope = Interface::derivative(experimental);
    ZubMath::Statistics::movingAverageSmooth(slope);

    // The strongest rise past the first 40 columns (LM into granulocytes) and the strongest fall
    // before it (platelets into LM).
    int maxLoc = -1;
    int minLoc = -1;
    double slopeMax = 0.0;
    double slopeMin = 100000.0;
    // With 40 or fewer slope values, or no positive slope past index 40, maxLoc stays -1, so the
    // fall loop does not run and minLoc stays -1.
    if (slope.size() > FIRST_RISE_INDEX) {
        for (size_t k = FIRST_RISE_INDEX; k < slope.size(); ++k) {
            if (slope[k] > slopeMax) {
                slopeMax = slope[k];
                maxLoc = int(k);
            }
        }
        for (int k = 0; k < maxLoc; ++k) {
            if (slope[size_t(k)] < slopeMin) {
                slopeMin = slope[size_t(k)];
                minLoc = k;
            }
        }
    }
    qDebug() << "+-- start_val" << start;
    qDebug() << "+-- end_val" << end;
    qDebug() << "+-- end_val - start_val" << end - start;
    qDebug() << "+-- dBSmin" << slopeMin;
    qDebug() << "+-- dBSminLoc" << start + minLoc;
    qDebug() << "+-- dBSmax" << slopeMax;
    qDebug() << "+-- dBSmaxLoc" << start + maxLoc;

    double largest = -1.0;
    for (const double value : experimental)
        largest = std::max(largest, value);
    // Example: a largest value of 2500 gives a scale of 4, so that column becomes 10000; an empty
    // scan gets -10000 and has nothing to scale.
    buffyScale = experimental.empty() ? -NORMALISED_MAXIMUM : NORMALISED_MAXIMUM / largest;
    for (double& value : experimental)
        value *= buffyScale;
    ZubMath::Statistics::movingAverageSmooth(experimental);

    // The platelet point: the brightest column before the fall. The normalised scan is at most
    // 10000, so a value that beats the running maximum always fits the 16-bit integer; a scan
    // whose maximum is 0 gets an infinite scale, but then no value (0 or below times infinity)
    // beats -1.
    if (minLoc > 1) {
        short runningMax = -1;
        for (int k = 1; k < minLoc; ++k) {
            if (experimental.at(size_t(k)) > runningMax) {
                super->inPlats = short(k);
                runningMax = short(int(experimental[size_t(k)]));
            }
        }
    }
    inPltsFail = false;
    int lmSearchFrom = minLoc;
    // The check reads inPlats as the pass above left it, or as it was before this call when that
    // pass did not run.
    if (super->inPlats == -1) {
        qDebug() << "inPlats not found - set inPltsFail = true";
        qDebug() << "dBSminLoc = " << minLoc << " -- set to " << minLoc + 1;
        qDebug() << "super->inPlats =" << super->inPlats << "-- set to " << minLoc + 1;
        inPltsFail = true;
        // Example: minLoc -1 sets inPlats to 0, which fails the ordering check below, because the
        // second pass also needs minLoc above 1.
        super->inPlats = short(minLoc + 1);
        lmSearchFrom = minLoc + 1;
    }

    // Example: a window of 60 columns starts the LM search just after the platelet point instead
    // of at the slope fall.
    if (end - start <= NARROW_BUFFY_COLUMNS)
        lmSearchFrom = super->inPlats + 1;
    // inLms is the brightest buffy-scan column from lmSearchFrom on, and inGrans the brightest
    // plain-scan column after it. Either keeps its earlier value when its range is empty.
    indexOfMaximum(buffyScan, lmSearchFrom, super->inLms);
    const std::vector<double> plain = Interface::getScan(start, end, image, row);
    indexOfMaximum(plain, super->inLms + 1, super->inGrans);

    qDebug() << "===== Before super->inPlats = " << super->inPlats;
    qDebug() << "===== Before slopeLocation = " << start + minLoc;
    // Recomputes inPlats with an untruncated maximum, replacing the first pass: for 100.7 then
    // 100.4, the first pass ends on the second value and this pass on the first.
    if (minLoc > 1) {
        double runningMax = -1.0;
        for (int k = 1; k < minLoc; ++k) {
            if (experimental.at(size_t(k)) > runningMax) {
                runningMax = experimental[size_t(k)];
                super->inPlats = short(k);
            }
        }
    }
    qDebug() << "===== After super->inPlats = " << super->inPlats;

    // The three points must be strictly increasing and past column 0. Otherwise every point and
    // location is cleared, and no window, marker or tube type is set.
    if (super->inPlats < 1 || super->inLms <= super->inPlats || super->inGrans <= super->inLms) {
        qDebug() << "InterfaceFsm -- WARNING: prominant points not found!!! (inPlats...)";
        super->inPlats = super->inLms = super->inGrans = -1;
        super->platsLoc = super->lmsLoc = super->gransLoc = -1;
        super->controlLoc = -1;
        qDebug() << "Done setting buffy boundaries...";
        return;
    }
    qDebug() << "super->inPlats = " << start + super->inPlats << " || super->inLms = " << start + super->inLms
             << " || super->inGrans = " << start + super->inGrans;

    // The tube's edges at the platelet point give the buffy coat's centre row.
    const short plateletColumn = short(start + super->inPlats);
    // A 4-column profile across the tube at the platelet column. setTopBottom writes its two
    // edges, and a negative edge means that edge was not found.
    std::vector<double> across = Interface::centerScan(plateletColumn, BUFFY_PROFILE_COLUMNS, image);
    CenterLine::setTopBottom(super->buffyTop, super->buffyBottom, across);
    if (super->buffyTop >= 0 && super->buffyBottom >= 0) {
        // Example: a top of 200 and a bottom of 331 give 265.5, truncated to 265.
        const int centre = int(super->buffyTop + (super->buffyBottom - super->buffyTop) * 0.5);
        super->y2 = short(centre);
        super->x2 = plateletColumn;
        super->buffyCenterColumn = plateletColumn;
        found.buffyCenterRow.set(centre);
        found.buffyCenterRow.setList(QString::number(centre));
        for (int column = start; column < end; ++column)
            super->markers->addNode(column, centre, BUFFY_CENTRE_MARKER);
    }

    super->platsLoc = plateletColumn;
    super->lmsLoc = short(start + super->inLms);
    super->gransLoc = short(start + super->inGrans);

    // setPorcine() always runs. The synthetic check follows only for a non-porcine tube whose
    // three points lie within 7 columns of each other, and it only prints a message.
    if (!setPorcine() && super->inGrans - super->inLms <= SYNTHETIC_GAP &&
        super->inLms - super->inPlats <= SYNTHETIC_GAP)
        setSynthetic();

    const short rbcFrom = short(start + super->inGrans);
    const short rbcTo = short(end - RBC_WINDOW_END_MARGIN);
    qDebug() << "Setting RBC/G window to (" << rbcFrom << ", " << rbcTo << ")";
    // Only narrows: the red cell/granulocyte window stays between the granulocyte point and 10
    // columns short of the buffy end.
    super->rbcGrans->setWindowTightest(rbcFrom, rbcTo);

    // setWindow replaces positive bounds, so these four windows are reset to the buffy window,
    // with the platelet-plasma window ending at the platelet column.
    super->bottomOfLms->setWindow(start, end);
    super->topOfGrans->setWindow(start, end);
    super->lmPlt->setWindow(start, end);
    super->pltPlasma->setWindow(start, plateletColumn);

    using Finders = std::initializer_list<Interface*>;
    for (Interface* finder : Finders{super->lmPlt.get(), super->bottomOfLms.get(), super->topOfGrans.get()})
        finder->setInPG(super->platsLoc, super->lmsLoc, super->gransLoc);
    for (Interface* finder :
         Finders{super->rbcGrans.get(), super->lmPlt.get(), super->bottomOfLms.get(), super->pltPlasma.get()})
        finder->setBuffy(true);
    qDebug() << "Done setting buffy boundaries...";
}

bool InterfaceFsm::setPorcine()
{
    if (super->platsLoc == -1 || super->lmsLoc == -1)
        return false;
    BoxOInterfaces& found = super->interfaces;
    // The profile runs from the platelet point to the LM point along the buffy centre row. An
    // empty profile makes at() throw, which start() catches.
    const std::vector<double> profile = Interface::getRPG(super->platsLoc, super->lmsLoc, super->image,
                                                          short(int(found.buffyCenterRow.get())), -1);
    double darkest = profile.at(0);
    int darkestLoc = 0;
    for (size_t k = 0; k < profile.size(); ++k) {
        if (profile[k] < darkest) {
            darkest = profile[k];
            darkestLoc = int(k);
        }
    }
    // Compared with the darker end of the profile.
    const size_t reference = profile.front() < profile.back() ? 0 : profile.size() - 1;
    qDebug() << "===== InterfaceFsm::setPorcine - min, (.8 * buff_rpg.at(minCmpLoc)), minCmpLoc, "
                "buff_rpg.at(minCmpLoc), Percent = "
             << darkest << CONTROL_BAND_SHARE * profile[reference] << reference << profile[reference]
             << darkest / profile[reference];

    // Example: ends of 120 and 150 make 120 the reference, so a darkest value under 96 marks a
    // control band at platsLoc plus its index.
    if (CONTROL_BAND_SHARE * profile[reference] > darkest) {
        qDebug() << "====================  It's a control! =======================\n";
        super->controlLoc = short(super->platsLoc + darkestLoc);
        // The two control windows share the three columns around the control band.
        super->pltControl->setWindow(super->platsLoc, short(super->controlLoc + 1));
        super->controlLm->setWindow(short(super->controlLoc - 1), super->lmsLoc);
        found.tubeType = BoxOInterfaces::PORCINE;
        return true;
    }
    found.tubeType = BoxOInterfaces::HUMAN_BLOOD;
    return false;
}

bool InterfaceFsm::setSynthetic()
{
    qDebug() << "CODE DOES NOT SUPPORT SYNTHETIC CONTROLS";
    return false;
}

void InterfaceFsm::idealize(Interface* finder, short offset, short from, short to, std::vector<double> scan)
{
    // mid is halfway between scan[from] and scan[to], and the first step that crosses it in either
    // direction sets the window; a value equal to mid on the near side counts. Example: {10, 12,
    // 18, 25, 30} from 0 to 4 has mid 20, crossed between indexes 2 and 3, so the window becomes
    // offset - 18 to offset + 22 where that narrows it. With no crossing the window stays as it
    // is.
    const double mid = scan.at(size_t(from)) + (scan.at(size_t(to)) - scan.at(size_t(from))) * 0.5;
    for (int i = from; i < to; ++i) {
        const double here = scan.at(size_t(i));
        const double next = scan.at(size_t(i + 1));
        if ((here >= mid && mid > next) || (here <= mid && mid < next)) {
            finder->setWindowTightest(short(offset + i - 20), short(offset + i + 20));
            return;
        }
    }
}
