// The label burn-in's band statistics, its tables and the widths text it stores.
#include "fsm/CalLabelBurnInFsm.h"

#include <QStringList>

#include <cmath>

bool CalLabelBurnInFsm::getAvg(const QList<double>& values, double& result)
{
    if (values.isEmpty())
        return false;
    double sum = 0.0;
    for (double value : values)
        sum += value;
    // Adding 0.5 before flooring rounds halves upwards, negatives included: a mean of 20.5 gives
    // 21 and a mean of -2.5 gives -2.
    result = std::floor(sum / double(values.size()) + 0.5);
    return true;
}

bool CalLabelBurnInFsm::getStdDev(const QList<double>& values, double& result)
{
    // A table shows this value for every band, so it is defined even where no spread is.
    if (values.size() < 2) {
        result = 0.0;
        return false;
    }
    double mean = 0.0;
    // With at least two values getAvg cannot fail here. The spread is taken about the rounded
    // mean, so equal values are not always spread-free: {20.4, 20.4} rounds to 20 and gives (0.16
    // + 0.16) / 1 = 0.32.
    getAvg(values, mean);
    double sum = 0.0;
    for (double value : values)
        sum += (value - mean) * (value - mean);
    // Divides by n - 1. For example, {10, 12, 14} has mean 12 and spread (4 + 0 + 4) / 2 = 4,
    // which is not below MAX_SPREAD, so the call returns false.
    result = sum / double(values.size() - 1);
    return result < MAX_SPREAD;
}

bool CalLabelBurnInFsm::getMax(const QList<double>& values, double& result)
{
    if (values.isEmpty())
        return false;
    // Starting from the first element means the loop first compares that element with itself,
    // which leaves the result as it is.
    result = values.first();
    for (double value : values)
        if (value > result)
            result = value;
    return true;
}

bool CalLabelBurnInFsm::getMin(const QList<double>& values, double& result)
{
    if (values.isEmpty())
        return false;
    result = values.first();
    for (double value : values)
        if (value < result)
            result = value;
    return true;
}

namespace {

CalInterfaces* levelsOf(Cal& cal, int level)
{
    // `level` is zero-based here, 0 to 2, and is not range-checked.
    CalInterfaces* levels[] = {&cal.level1Interfaces, &cal.level2Interfaces, &cal.level3Interfaces};
    return levels[level];
}

}  // namespace

void CalLabelBurnInFsm::collectBands(const Cal& cal, BandSamples& samples)
{
    const CalInterfaces* levels[] = {&cal.level1Interfaces, &cal.level2Interfaces, &cal.level3Interfaces};
    for (int level = 1; level <= LEVELS; ++level) {
        const QList<float>& p = levels[level - 1]->positions;
        for (int band = 1; band <= BANDS; ++band) {
            // QList::value gives -1 for a missing index. With only five positions, band 5 is -1 -
            // p[4] and band 6 is -1 - (-1) = 0.
            const float length = p.value(band, -1.0f) - p.value(band - 1, -1.0f);
            // Each call appends exactly one value to each of the 18 lists, so all lists stay the
            // same length, one entry per image.
            samples[sampleList(band, level)].append(double(length));
        }
    }
}

std::array<bool, CalLabelBurnInFsm::LEVELS> CalLabelBurnInFsm::buildTable(Cal& cal, const BandSamples& samples,
                                                                          Statistic statistic)
{
    std::array<bool, LEVELS> all{};
    // The indexing below needs each level's positions to hold at least BANDS + 1 entries after
    // init.
    cal.init();
    for (int level = 1; level <= LEVELS; ++level) {
        QList<float>& p = levelsOf(cal, level - 1)->positions;
        p[0] = 0.0f;
        all[level - 1] = true;
        for (int band = 1; band <= BANDS; ++band) {
            double value = 0.0;
            // The statistic is called before the && is tested, so every band gets its position
            // even after an earlier band has failed.
            all[level - 1] = statistic(samples[sampleList(band, level)], value) && all[level - 1];
            // Positions accumulate. With averages 12 and 15, I1 = 0, I2 = 12 and I3 = 27.
            p[band] = float(double(p[band - 1]) + value);
        }
    }
    return all;
}

QString CalLabelBurnInFsm::widthsText(const CalInterfaces& level)
{
    QStringList parts;
    // Index 0 is skipped because buildTable always sets it to 0, so it carries nothing.
    for (int k = 1; k < CalInterfaces::NUM_INTERFACES; ++k)
        parts << QString::number(double(level.positions.value(k, -1.0f)), 'g', 6);
    return parts.join(QLatin1Char(','));
}
