// Position clustering: split, drop, sort, merge and drop again until only credible clusters remain.
#include "ifinder/ClusterSet.h"

#include <QDebug>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Positions closer than this to a cluster's mean belong to it; closer means merge two clusters.
constexpr double CLUSTER_BAND = 10.0;
// A step larger than this between neighbouring chunks splits a cluster.
constexpr double MAX_STEP = 3.0;
constexpr qsizetype MIN_AFTER_SPLIT = 3;
constexpr qsizetype MIN_CLUSTER_SIZE = 8;
}  // namespace

ClusterSet::ClusterSet(std::vector<double> positions)
{
    init();
    setData(std::move(positions));
}

ClusterSet::~ClusterSet()
{
    init();
}

void ClusterSet::init()
{
    deleteClusters();
    data.clear();
}

void ClusterSet::deleteClusters()
{
    qDeleteAll(clusters);
    clusters.clear();
}

void ClusterSet::setData(std::vector<double> positions)
{
    data = QVector<double>(positions.begin(), positions.end());
    makeClusters();
}

void ClusterSet::makeClusters()
{
    deleteClusters();
    if (data.isEmpty())
        return;

    for (qsizetype i = 0; i < data.size(); ++i) {
        const double v = data[i];
        if (v < 0)
            continue;
        // Only the last cluster is compared: a return to an earlier level starts a new cluster.
        if (!clusters.isEmpty()) {
            const double mean = getAvg(clusters.last());
            if (v >= mean - CLUSTER_BAND && v <= mean + CLUSTER_BAND) {
                clusters.last()->insert(int(i), v);
                continue;
            }
        }
        clusters.append(new QMap<int, double>{{int(i), v}});
    }

    separateNonLinear();
    tossSingles();
    prioritizeClusters();
    recombineLikeClusters();
    tossSmallClusters();
}

void ClusterSet::separateNonLinear()
{
    // Clusters appended here are visited in their turn, so a tail is split again at its next jump.
    for (qsizetype c = 0; c < clusters.size(); ++c) {
        QMap<int, double>* cluster = clusters[c];
        if (cluster->size() < 2)
            continue;
        const QList<int> keys = cluster->keys();
        for (qsizetype j = 0; j < cluster->size() - 1; ++j) {
            const double a = cluster->value(keys[j]);
            const double b = cluster->value(keys[j + 1]);
            if (std::fabs(a - b) > MAX_STEP) {
                auto* tail = new QMap<int, double>;
                clusters.append(tail);
                for (qsizetype k = keys.size() - 1; k > j; --k)
                    tail->insert(keys[k], cluster->take(keys[k]));
            }
        }
    }
}

void ClusterSet::tossClustersSmallerThan(qsizetype minimumSize)
{
    for (qsizetype c = clusters.size() - 1; c >= 0; --c) {
        if (clusters[c]->size() < minimumSize)
            delete clusters.takeAt(c);
    }
}

void ClusterSet::tossSingles()
{
    tossClustersSmallerThan(MIN_AFTER_SPLIT);
}

void ClusterSet::tossSmallClusters()
{
    tossClustersSmallerThan(MIN_CLUSTER_SIZE);
}

void ClusterSet::prioritizeClusters()
{
    const qsizetype count = clusters.size();
    if (count < 2)
        return;
    // A stable bubble sort: clusters with equal means keep their order.
    for (qsizetype pass = 0; pass < count - 1; ++pass) {
        for (qsizetype i = 0; i < count - 1; ++i) {
            if (getAvg(clusters[i]) > getAvg(clusters[i + 1]))
                clusters.swapItemsAt(i, i + 1);
        }
    }
}

void ClusterSet::recombineLikeClusters()
{
    qsizetype i = 0;
    while (i < clusters.size() - 1) {
        if (std::fabs(getAvg(clusters[i]) - getAvg(clusters[i + 1])) <= CLUSTER_BAND) {
            QMap<int, double>* next = clusters.takeAt(i + 1);
            clusters[i]->insert(*next);
            delete next;
            i = 0;
        } else {
            ++i;
        }
    }
}

void ClusterSet::pruneClusters()
{
    for (QMap<int, double>* cluster : clusters) {
        qDebug() << "Pre-pruning size: " << cluster->size();
        const double mean = getAvg(cluster);
        cluster->removeIf([mean](const auto& entry) {
            return entry.value() < mean - CLUSTER_BAND || entry.value() > mean + CLUSTER_BAND;
        });
        qDebug() << "Post-pruning size: " << cluster->size();
    }
}

double ClusterSet::getAvg(QMap<int, double>* cluster)
{
    double sum = 0.0;
    for (const double v : *cluster)
        sum += v;
    return sum / double(cluster->size());
}

double ClusterSet::getUnderBiased(std::vector<double> values)
{
    if (values.empty())
        return -1.0;
    const double lowest = *std::min_element(values.begin(), values.end());
    double spread = 0.0;
    for (const double v : values)
        spread += v - lowest;
    return lowest + 1.66 * spread / double(values.size());
}

double ClusterSet::getPercentageIntersection(std::vector<double>& scan, int percent, double& level)
{
    if (scan.empty())
        return -1.0;
    // An entry that is not a number, infinite or beyond an int has no whole-number value.
    for (const double x : scan)
        if (!(x > double(INT_MIN) - 1.0 && x < double(INT_MAX) + 1.0))
            return -1.0;
    // The range is taken in whole numbers, each entry truncated toward zero.
    int low = int(scan[0]);
    int high = low;
    for (const double x : scan) {
        if (x < low)
            low = int(x);
        else if (x > high)
            high = int(x);
    }
    level = low + (percent / 100.0) * (high - low);
    for (size_t i = 0; i + 1 < scan.size(); ++i) {
        if (level > scan[i] && level <= scan[i + 1])
            return double(i);
    }
    return -1.0;
}
