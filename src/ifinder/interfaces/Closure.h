// The closure finder: the column where the tube's contents end against the closure.
#pragma once

#include "ifinder/Interface.h"

#include <QList>

#include <atomic>

class ClusterSet;

// Finds the start of the green rise from the packed cells to the closure, voted over thin row
// bands along the tube's centre line extended to the closure.
class Closure : public Interface {
public:
    // Fraction of a band's rise at which the band's closure edge lies, unless set otherwise.
    static constexpr double DEFAULT_CLOSURE_PCT = 0.17;
    // Percentage level taken on the chosen cluster's mean profile.
    static constexpr int FINAL_AVG_SCAN_PCT = 50;

    Closure(Img::Image& image, BoxOInterfaces& interfaces);

    // True when the closure was found and stored as "Closure"; sets errors 10 and 60 as it goes.
    // Reads the closure fraction once at its start.
    bool findInterface(FullAnalysis* super) override;

    // The fraction of a band's rise at which the band's closure edge lies, for every search
    // that starts afterwards; safe to call while analyses run, each keeping the value it began
    // with.
    static void setClosurePct(double pct);
    static double getClosurePct();

    // The green profile's maximum (truncated) and its column, and the column of the rise's start
    // before it; -1 where there is none.
    struct Rise {
        int max = -1;
        int maxLoc = -1;
        int minLoc = -1;
    };
    static Rise findRise(const std::vector<double>& profile);
    // A band's closure edge on its unsmoothed scan: smooths it (a copy) and returns the first
    // index past `pct` of the rise to the band's maximum; -1 when the band falls or never rises
    // above the level.
    int bandPosition(std::vector<double> scan, short firstRow, double pct) const;
    // The index of the cluster to take among the clusters, by their sizes and means.
    static int chooseCluster(const ClusterSet& clusters);
    // The steepest column of a consolidated profile up to 10 past its 50 % level; -1 when it is
    // its first column.
    static int consolidatedPosition(std::vector<double>& profile);

private:
    static inline std::atomic<double> closurePct{DEFAULT_CLOSURE_PCT};
};
