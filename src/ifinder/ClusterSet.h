// Groups per-chunk boundary positions into clusters of agreeing positions, and two scan statistics.
#pragma once

#include <QList>
#include <QMap>
#include <QVector>

#include <vector>

// Clusters of chunk positions (chunk index -> column), ascending by mean, each of at least 8 entries.
class ClusterSet {
public:
    explicit ClusterSet(std::vector<double> positions);
    ~ClusterSet();
    // The set owns the maps behind raw pointers; a copy would free them twice.
    ClusterSet(const ClusterSet&) = delete;
    ClusterSet& operator=(const ClusterSet&) = delete;

    void init();
    void setData(std::vector<double> positions);
    void makeClusters();

    void separateNonLinear();
    void tossSingles();
    void prioritizeClusters();
    void recombineLikeClusters();
    void tossSmallClusters();
    void pruneClusters();

    static double getAvg(QMap<int, double>* cluster);
    static double getUnderBiased(std::vector<double> values);
    static double getPercentageIntersection(std::vector<double>& scan, int percent, double& level);

    QVector<double> data;
    QList<QMap<int, double>*> clusters;

private:
    void deleteClusters();
    void tossClustersSmallerThan(qsizetype minimumSize);
};
