// The platelet and plasma boundary finder.
#include "ifinder/interfaces/PltPlasma.h"

#include "Log.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ZubMath.h"
#include "ifinder/interfaces/StepSearch.h"

#include <QDebug>

#include <cmath>

namespace {
// Each band's scans are 10 rows high.
constexpr int CHUNK_ROWS = 10;
constexpr short INITIAL_HALF_HEIGHT = 45;
// The largest spread, in columns, that the kept band positions may have after outlier removal.
constexpr double MAX_CLEAN_SPAN = 32.0;
// The starting minimum. smallestFrom leaves it, with index -1, when nothing lies from `from` on.
constexpr double NO_MINIMUM = 1000000.0;

// sum(scan[i − below .. i]) / sum(scan[i .. i + above]) × 1000 for i from `below` to |scan| − above − 1.
std::vector<double> ratioProfile(std::vector<double>& scan, int below, int above)
{
    std::vector<double> profile;
    // Entry j belongs to scan index j + below. For example, below 7, above 7 and a 20-entry scan
    // give entries for i = 7..12, so 6 entries.
    for (int i = below; i + above < int(scan.size()); ++i)
        profile.push_back(Interface::integrateScan(i - below, i, scan) / Interface::integrateScan(i, i + above, scan) *
                          1000.0);
    return profile;
}

// The smallest value of profile[from..] and its index; the first of equals wins.
void smallestFrom(const std::vector<double>& profile, int from, double& min, int& index)
{
    min = NO_MINIMUM;
    index = -1;
    for (int k = std::max(from, 0); k < int(profile.size()); ++k)
        if (profile[size_t(k)] < min) {
            min = profile[size_t(k)];
            index = k;
        }
}
}  // namespace

PltPlasma::PltPlasma(Img::Image& image, BoxOInterfaces& interfaces) : Interface(image, interfaces, false)
{
    // The window is fixed relative to the image's last column. For example, 2048 columns give
    // 328..1604.
    windowStart = short(image.get_NumCol() - 1720);
    windowEnd = short(image.get_NumCol() - 444);
    slope = 20.0;
    minIntensity = 1600;
    maxIntensity = 1800;
    chunkRows = CHUNK_ROWS;
    // The search replaces it with the half-height of the tube's rows.
    centerRowOffset = INITIAL_HALF_HEIGHT;
    direction = true;
}

bool PltPlasma::findInterface(FullAnalysis* super)
{
    chunkPositions.clear();
    std::vector<double> list;
    locateInterface(super, list);
    // The per-band positions are recorded before verification, which can discard entries from
    // `list`.
    interfaces.pltPlasma.setList(formatChunkOutput());
    found = verifyInterface(super, list);
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(found ? QStringLiteral("Found PltPlasma")
                                                                : QStringLiteral("Did NOT Find PltPlasma")));
    return found;
}

void PltPlasma::locateInterface(FullAnalysis*, std::vector<double>& list)
{
    qDebug() << "Platelets Window: " << windowStart << ", " << windowEnd;
    chunkRows = CHUNK_ROWS;
    // Kept in the base, where the walks between two finders' boundaries find this finder's first row.
    centerRowOffset = short(StepSearch::bandHalfHeight(interfaces));
    const int half = centerRowOffset;
    const double centre = interfaces.buffyCenterRow.get();
    // For example, centre 100 with half-height 40 starts at row 65. The loop then stops at row
    // 135, and never goes past row 200.
    int firstRow = short(std::trunc(centre - half + 5.0));
    if (firstRow < 0) {
        qDebug() << "WARNING: I6 rowStart < 0 -- image could be off the screen.";
        firstRow = CHUNK_ROWS / 2;
    }
    chunkPositions.clear();
    for (int r = firstRow; r <= centre + half - 5 && r <= 200; ++r) {
        qDebug() << r;
        const short bandRow = short(r - 5);
        // Each scan is padded before windowStart by as many columns as its ratio looks below. As a
        // result, entry k of both ratio profiles belongs to column windowStart + k.
        std::vector<double> s1 = getRowScan(short(windowStart - 7), short(windowEnd + 7), image, bandRow, CHUNK_ROWS);
        std::vector<double> s2 = getRowScan(short(windowStart - 30), short(windowEnd + 5), image, bandRow, CHUNK_ROWS);
        // A window whose end lies before its start gives scans too short for the reference ratio:
        // the band has no position.
        if (s1.size() < 15) {
            qDebug() << "pltplas" << -1;
            chunkPositions.push_back(-1.0);
            continue;
        }
        const std::vector<double> a = ratioProfile(s1, 7, 7);
        // A scan of 35 entries or fewer gives an empty profile, and then kB stays -1.
        const std::vector<double> b = s2.size() > 35 ? ratioProfile(s2, 30, 5) : std::vector<double>();
        double minA = 0.0, minB = 0.0;
        int kA = -1, kB = -1;
        smallestFrom(a, 0, minA, kA);
        smallestFrom(b, 0, minB, kB);
        qDebug() << "dorvuScan2.size()" << b.size();
        qDebug() << "minDorvuScan_Value2" << minB;

        int leftEdge = -1;
        // From the first dip, this finds the first entry whose value 5 entries later is lower,
        // which is where the profile starts to fall toward a second dip.
        if (a.size() > 5 && kA >= 0 && kA < int(a.size()) - 5) {
            for (int k = kA; k < int(a.size()) - 5; ++k)
                if (a[size_t(k + 5)] < a[size_t(k)]) {
                    leftEdge = k;
                    qDebug() << "I6 peak2 Left" << windowStart + k;
                    break;
                }
        }
        // The reference ratio is taken at two thirds of s1. For example, 90 entries give m = 60.
        const int m = int(2 * s1.size() / 3);
        const double ref = integrateScan(m - 7, m, s1) / integrateScan(m, m + 7, s1) * 1000.0;
        double min2 = NO_MINIMUM;
        int k2 = -1;
        if (leftEdge >= 0)
            smallestFrom(a, leftEdge, min2, k2);
        // For example, minA 500 and ref 1500 give 900. A second dip at or below 900 is taken.
        const double threshold = minA + 0.4 * (ref - minA);
        // By default the band takes the dip of the s2 profile, whose ratio looks 30 columns below
        // each column. min2 stays NO_MINIMUM when no left edge was found, so only that dip counts.
        int index = kB;
        if (min2 > threshold) {
            qDebug() << "Only one I6 peak";
            qDebug() << "   I6 peak1" << windowStart + kB;
        } else {
            qDebug() << "2 I6 peaks:";
            qDebug() << "   I6 peak1" << windowStart + kB;
            qDebug() << "   I6 peak2 = " << windowStart + k2;
            index = k2;
        }
        qDebug() << "pltplas" << index;
        if (index >= 0) {
            list.push_back(windowStart + index);
            chunkPositions.push_back(windowStart + index);
        } else {
            chunkPositions.push_back(-1.0);
        }
    }
}

bool PltPlasma::verifyInterface(FullAnalysis* super, std::vector<double>& list)
{
    if (isFirstDerivativeContinuous(10, 6)) {
        qDebug() << "PltPlasma chunks are first derivative continuous";
    } else {
        qDebug() << "Failed continuous - removing deviations";
        bool failed = false;
        // Either a failed outlier removal or a span of 32 or more columns counts as a failure.
        if (!removeOutliersRSE(list, STD_DEVS)) {
            qDebug() << "I6 FAILED - outliers";
            failed = true;
        } else {
            qDebug() << "Failed continuous - checking range";
            double min = 0.0, max = 0.0;
            getRange(list, min, max);
            if (max - min >= MAX_CLEAN_SPAN) {
                qDebug() << "FAILED - bad range: " << max - min;
                failed = true;
            }
        }
        // A failure ends the search only when setError returns true. Otherwise the entries that
        // remain are averaged.
        if (failed && super->resultSet.setError(OxelResultSet::I6_UNREADABLE))
            return false;
    }
    if (list.empty())
        return false;
    // For example, band columns 600, 604 and 608 give 604.
    position = ZubMath::Statistics::Average(list);
    interfaces.pltPlasma.set(position);
    return true;
}
