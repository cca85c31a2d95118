// Calibration rod scale: mark edges along the rod's centre row and a least-squares scale.
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/CalrodAnalyzer.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Interface.h"
#include "ifinder/ZubMath.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr short DEFAULT_ROW = 100;
// Crossing search: overlapping windows, and the samples that must confirm a crossing.
constexpr int WINDOW_LENGTH = 118;
constexpr double WINDOW_STEP = 94.045;
constexpr int CONFIRMATION = 5;
// Half-width of the steepest-step search around a crossing.
constexpr int REFINEMENT = 10;
// Scales at which the first residuals of the fit are taken, and its final tolerance.
constexpr double LOW_SEED = 42.0;
constexpr double UPPER_SEED = 46.0;
constexpr double SEED_STEP = 0.5;
constexpr double FIT_TOLERANCE = 0.0001;
constexpr int FOCUS_BANDS = 5;

double at(const std::vector<double>& values, long index)
{
    if (index < 0)
        throw std::out_of_range("CalrodAnalyzer: index before the profile");
    return values.at(size_t(index));
}

bool localScaleInRange(double width)
{
    return width >= CalrodAnalyzer::MIN_PPM && width <= CalrodAnalyzer::MAX_PPM;
}

}  // namespace

int CalrodAnalyzer::start()
{
    try {
        const BoxOInterfaces& interfaces = super->interfaces;
        const short row = interfaces.centerRow.valid() ? short(interfaces.centerRow.get()) : DEFAULT_ROW;
        findSkew();

        Img::Image& image = super->image;
        std::vector<double> profile = Interface::getRPG(0, short(image.get_NumCol() - 1), image, row, 0);
        const std::vector<double> crossings = getIntersections(profile);
        std::vector<double> positions;
        positions.reserve(crossings.size());
        for (double x : crossings) {
            const long i = long(x);
            positions.push_back(idealize(x, profile, at(profile, i) < at(profile, i + 1)));
        }
        std::vector<double> widths;
        calcWidths(positions, widths);

        const bool passed = errors(positions, widths) == 0;
        const double scale = calcPPM(positions);
        qDebug().noquote().nospace() << QStringLiteral("%1:%2:").arg(QLatin1String(__func__)).arg(__LINE__)
                                     << "Calculated PPM (least squares) = " << scale;
        if (!std::isfinite(scale)) {
            // A failed measurement, never stored. When every width passed, no single width is to
            // blame and the fit itself failed.
            if (passed)
                recordError(LOCAL_PPM_OUT_OF_RANGE, QStringLiteral(" -1/%1").arg(scale, 0, 'g', 6));
            return FAILED;
        }
        if (passed)
            markValid();
        super->calRodPpm = scale;
        return passed ? DONE : FAILED;
    } catch (...) {
        return FAILED;
    }
}

double CalrodAnalyzer::calcAverage(int first, int count, std::vector<double>& profile)
{
    const int n = int(profile.size());
    if (first < 0 || first >= n)
        throw std::out_of_range("CalrodAnalyzer::calcAverage: window outside the profile");
    const int last = std::min(first + count - 1, n - 1);
    std::vector<double> window(profile.begin() + first, profile.begin() + last + 1);
    double minimum = 0, maximum = 0;
    Interface::getRange(window, minimum, maximum);
    return minimum + CALROD_SCAN_PCT * (maximum - minimum);
}

std::vector<double> CalrodAnalyzer::getIntersections(std::vector<double>& profile)
{
    std::vector<double> crossings;
    const int n = int(profile.size());
    if (n < 2)
        return crossings;
    int begin = 0;
    for (;;) {
        const double level = calcAverage(begin, WINDOW_LENGTH, profile);
        const int end = std::min(begin + WINDOW_LENGTH, n - 1);
        for (int i = begin; i < end; ++i) {
            if (i + 1 >= n - 1)
                continue;
            const bool below = profile[i] <= level;
            const bool above = profile[i] > level;
            int across = 0;
            for (int j = i + 1; j <= i + CONFIRMATION && j < n - 1; ++j)
                if ((below && profile[j] > level) || (above && profile[j] <= level))
                    ++across;
            if (across == CONFIRMATION)
                crossings.push_back(i);
        }
        if (end >= n - 1)
            break;
        begin = int(begin + WINDOW_STEP);
    }
    return crossings;
}

double CalrodAnalyzer::idealize(double crossing, std::vector<double>& profile, bool rising)
{
    if (crossing == -1)
        return crossing;
    const double n = double(profile.size());
    const long first = crossing - REFINEMENT > 0 ? long(crossing - REFINEMENT) : 0;
    const long stop = crossing + REFINEMENT < n - REFINEMENT ? long(crossing + REFINEMENT) : long(n - 2);
    // The first steepest step in the edge's direction; whole-number steps, so a slightly
    // steeper one further on does not win.
    double p = crossing;
    double best = 0;
    for (long i = first; i < stop; ++i) {
        const double step = std::trunc(at(profile, i + 1) - at(profile, i));
        if (rising ? step > best : step < best) {
            best = step;
            p = double(i);
        }
    }
    const long k = long(p);
    const double a = ((at(profile, k + 2) - at(profile, k + 1)) + (at(profile, k + 1) - at(profile, k))) / 2;
    const double b = ((at(profile, k) - at(profile, k - 1)) + (at(profile, k - 1) - at(profile, k - 2))) / 2;
    // Opposite slopes around the step cancel: the step itself is the best estimate, as for a = b.
    if (a + b == 0)
        return p;
    return p + 2 * a / (a + b) - 1;
}

void CalrodAnalyzer::calcWidths(std::vector<double>& positions, std::vector<double>& widths)
{
    // A crossing found by two overlapping windows: keep one of the pair.
    for (size_t k = 0; k + 1 < positions.size(); ++k)
        if (positions[k] == positions[k + 1])
            positions.erase(positions.begin() + long(k));

    widths.clear();
    for (size_t k = 0; k + 1 < positions.size(); ++k)
        widths.push_back(positions[k + 1] - positions[k]);

    // Partial marks at the image's left end; widths.at() fails once none is left.
    while (widths.at(0) < MIN_PPM || widths.at(0) > MAX_PPM) {
        widths.erase(widths.begin());
        positions.erase(positions.begin());
    }
    while (positions.size() > size_t(MAX_INTERFACES)) {
        positions.pop_back();
        widths.pop_back();
    }
}

int CalrodAnalyzer::errors(std::vector<double> positions, std::vector<double> widths)
{
    int result = 0;
    const int n = int(positions.size());
    if (n > MAX_INTERFACES || n < MIN_INTERFACES) {
        qDebug().nospace() << "FAIL - The number of interfaces is out of range: number of interfaces = " << n;
        recordError(INTERFACE_COUNT_OUT_OF_RANGE, QStringLiteral(" %1").arg(n));
        qDebug().noquote().nospace() << '"' << getErrorString() << '"';
        result = 1;
    }
    // A width that is no number (a broken profile) is out of range as well.
    const auto bad = std::find_if(widths.begin(), widths.end(), [](double w) { return !localScaleInRange(w); });
    if (bad != widths.end()) {
        const long index = long(bad - widths.begin());
        recordError(LOCAL_PPM_OUT_OF_RANGE, QStringLiteral(" %1/%2").arg(index).arg(*bad, 0, 'g', 6));
        qDebug().noquote().nospace() << '"' << getErrorString() << '"';
        result = 1;
    }
    return result;
}

void CalrodAnalyzer::makeMarks(std::vector<double>& positions, std::vector<double>& marks)
{
    for (size_t k = 0; k < positions.size(); ++k)
        marks.push_back(double(k));
}

double CalrodAnalyzer::calcResid(std::vector<double>& marks, std::vector<double>& positions, double scale)
{
    std::vector<double> expected;
    ZubMath::Vector::vecScalarMult(marks, expected, scale);
    std::vector<double> residuals;
    ZubMath::Vector::vecSub(expected, positions, residuals);
    return ZubMath::Statistics::standardDeviation(residuals);
}

double CalrodAnalyzer::calcPPM(std::vector<double>& positions)
{
    // The residuals' deviation is V-shaped in the scale, smallest at the least-squares slope: each
    // pair of seeds gives a line whose zero is a first guess, and dropping the worst of three
    // trials narrows the interval between the guesses.
    std::vector<double> marks;
    makeMarks(positions, marks);
    auto residual = [&](double scale) { return calcResid(marks, positions, scale); };
    const double lowA = residual(LOW_SEED);
    const double lowB = residual(LOW_SEED + SEED_STEP);
    const double upperA = residual(UPPER_SEED);
    const double upperB = residual(UPPER_SEED + SEED_STEP);
    double trials[3];
    trials[0] = UPPER_SEED + SEED_STEP - SEED_STEP * upperB / (upperB - upperA);
    trials[2] = LOW_SEED + SEED_STEP - SEED_STEP * lowB / (lowB - lowA);
    // A scale between the two seeds of a pair puts that pair's guess on the wrong side: keep the
    // interval in order so the narrowing closes on the minimum from both ends.
    if (trials[0] > trials[2])
        std::swap(trials[0], trials[2]);
    trials[1] = (trials[0] + trials[2]) / 2;
    do {
        const double r[3] = {residual(trials[0]), residual(trials[1]), residual(trials[2])};
        int worst = 0;
        for (int k = 1; k < 3; ++k)
            if (r[k] > r[worst])
                worst = k;
        double kept[2];
        for (int k = 0, m = 0; k < 3; ++k)
            if (k != worst)
                kept[m++] = trials[k];
        trials[0] = kept[0];
        trials[2] = kept[1];
        trials[1] = (trials[0] + trials[2]) / 2;
    } while (trials[1] - trials[0] > FIT_TOLERANCE);
    return trials[1];
}

void CalrodAnalyzer::measureFocus(std::vector<double>& profile, std::vector<double>& positions)
{
    const long bandWidth = long(super->image.get_NumCol()) / FOCUS_BANDS;
    QList<double> qualities;
    QList<double> band;
    long bandEnd = bandWidth;
    auto closeBand = [&]() {
        qDebug().nospace() << "LIST: " << band;
        double sum = 0;
        for (double value : band)
            sum += value;
        qualities.append(band.isEmpty() ? 0.0 : sum / double(band.size()));
        band.clear();
    };
    for (double x : positions) {
        if (x >= double(bandEnd)) {
            // This position opens the next band without being counted.
            closeBand();
            bandEnd += bandWidth;
            continue;
        }
        const long i = long(x);
        band.append(std::fabs(at(profile, i + 1) - at(profile, i - 1)) / 2);
    }
    closeBand();
    qDebug().nospace() << "Focal Qualities: " << qualities;
    super->focusQualities = qualities;
}
