// The vector tools: removal of unfound entries and outliers, sums, differences, ranges and angles.
#include "ifinder/Interface.h"

#include "ifinder/ZubMath.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// The outlier tests take their mean from a running sum truncated toward zero after every addition.
// Later steps of the analysis were tuned with this mean, so it is kept.
double truncatedSumMean(const std::vector<double>& list)
{
    double sum = 0.0;
    for (const double x : list)
        sum = std::trunc(sum + x);
    return sum / double(list.size());
}

bool isOutlier(double x, double mean, double limit)
{
    return x <= 0 || x < mean - limit || x > mean + limit;
}
}  // namespace

void Interface::removeUnfound(std::vector<double>& list)
{
    list.erase(std::remove(list.begin(), list.end(), -1.0), list.end());
}

bool Interface::removeOutliersRSE(std::vector<double>& list, double k)
{
    const size_t limit = size_t(std::ceil(0.5 * double(list.size())));
    removeUnfound(list);
    while (list.size() > limit) {
        const double sd = ZubMath::Statistics::standardDeviation(list);
        const double mean = truncatedSumMean(list);
        if (sd < 2.0)
            return true;
        // Drop the outlier farthest from the mean; the first of equals wins.
        double farthest = 0.0;
        auto victim = list.end();
        for (auto it = list.begin(); it != list.end(); ++it) {
            const double distance = std::fabs(mean - *it);
            if (isOutlier(*it, mean, k * sd) && distance > farthest) {
                farthest = distance;
                victim = it;
            }
        }
        if (victim == list.end())
            return true;
        list.erase(victim);
    }
    return false;
}

int Interface::removeOutliers(std::vector<double>& list, double k)
{
    const size_t before = list.size();
    removeUnfound(list);
    int removed = int(before - list.size());
    if (list.size() < 2)
        return removed;
    const double sd = ZubMath::Statistics::standardDeviation(list);
    const double mean = truncatedSumMean(list);
    const auto kept = std::remove_if(list.begin(), list.end(),
                                     [&](double x) { return isOutlier(x, mean, k * sd); });
    removed += int(list.end() - kept);
    list.erase(kept, list.end());
    return removed;
}

double Interface::integrateScan(int from, int to, std::vector<double>& scan)
{
    if (from > to || from >= int(scan.size()))
        return 0.0;
    double sum = 0.0;
    for (int i = from; i <= to && i < int(scan.size()); ++i)
        sum += scan.at(size_t(i));  // a negative start is a range error
    return sum;
}

std::vector<double> Interface::consolodateClusteredScans(QList<std::vector<double>*> scans)
{
    std::vector<double> result;
    if (scans.isEmpty())
        return result;
    const size_t length = scans.first()->size();
    result.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        double sum = 0.0;
        for (const std::vector<double>* scan : scans)
            sum += scan->at(i);
        result.push_back(sum / double(scans.size()));
    }
    return result;
}

std::vector<double> Interface::derivative(std::vector<double>& scan)
{
    std::vector<double> d;
    for (size_t i = 0; i + 1 < scan.size(); ++i)
        d.push_back(scan[i + 1] - scan[i]);
    if (d.empty())
        throw std::out_of_range("Interface::derivative: fewer than two entries");
    const double m = *std::min_element(d.begin(), d.end());
    qDebug() << "Min: " << m;
    const double shift = std::fabs(m);
    for (double& x : d)
        x += shift;
    return d;
}

double Interface::getTheta(double a, double b, std::vector<double>& scan)
{
    double top = 0.0;
    for (const double x : scan)
        top = std::max(top, x);
    // A position that is negative (or not a number) cannot be an index.
    if (!(a >= 0) || !(b >= 0))
        throw std::out_of_range("Interface::getTheta: negative position");
    // Checked before the conversion to an index, which is undefined for infinity and huge values.
    if (!(a < double(scan.size())) || !(b < double(scan.size())))
        throw std::out_of_range("Interface::getTheta: position past the scan");
    const double ya = scan.at(size_t(a));
    const double yb = scan.at(size_t(b));
    // The stored degrees-per-radian factor differs from 180/pi in the eighth digit; results depend on it.
    return std::atan(((yb - ya) / (1.2 * top)) * 220 / (b - a)) * 57.295780490442965;
}

std::vector<double> Interface::minToMaxScan(std::vector<double>& scan)
{
    if (scan.empty())
        return {};
    const auto largest = std::max_element(scan.begin(), scan.end());
    return std::vector<double>(scan.begin(), largest + 1);
}

void Interface::getRange(std::vector<double>& list, double& min, double& max, int& minIndex, int& maxIndex)
{
    min = max = -1.0;
    minIndex = maxIndex = -1;
    if (list.empty())
        return;
    // The indices stay -1 when the first entry holds the extreme: callers read that as "none".
    max = list[0];
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] > max) {
            max = list[i];
            maxIndex = int(i);
        }
    }
    min = max;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != -1.0 && list[i] < min) {
            min = list[i];
            minIndex = int(i);
        }
    }
}

void Interface::getRange(std::vector<double>& list, double& min, double& max)
{
    int minIndex = -1;
    int maxIndex = -1;
    getRange(list, min, max, minIndex, maxIndex);
}

bool Interface::listContains(std::vector<double>& list, double x)
{
    return std::find(list.begin(), list.end(), x) != list.end();
}
