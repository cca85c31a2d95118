// The base of every boundary finder, with the scans and vector tools the whole analysis shares.
#pragma once

#include "ifinder/BoxOInterfaces.h"
#include "ifinder/GaussianFilter2D.h"
#include "ifinder/Image.h"
#include "ifinder/interface_Node.h"

#include <QList>
#include <QString>

#include <vector>

class FullAnalysis;

// One boundary finder: its image, record, column window, edge parameters and per-chunk positions.
// The class-level scans reduce image regions to one value per column; the vector tools clean and
// measure such profiles. Scans read only columns inside the image and throw std::out_of_range for
// a window outside it (getWexoScan has its own rule).
class Interface {
public:
    static constexpr short ERROR = -1;
    static constexpr short DEFAULT_GAUSSIAN_RADIUS = 6;
    static constexpr short DEFAULT_CENTER_ROW_OFFSET = 35;

    Interface(Img::Image& image, BoxOInterfaces& interfaces, bool slidingChunks);
    virtual ~Interface();
    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    // Finders override this, record their result in `found`, `position` and their interface, and
    // return `found`.
    virtual bool findInterface(FullAnalysis* super);

    void setBuffy(bool value) { buffy = value; }
    void setDirection(bool value) { direction = value; }
    void setMinIntensity(short value) { minIntensity = value; }
    void setMaxIntensity(short value) { maxIntensity = value; }
    void setSlope(double value) { slope = value; }
    void setInPG(short plats, short lms, short grans)
    {
        platsLoc = plats;
        lmsLoc = lms;
        gransLoc = grans;
    }

    void setWindow(short start, short end);
    void setWindowTightest(short start, short end);

    // Debug hooks the finders call after their chunk loop; this system draws nothing.
    void drawChunks(int, int, std::vector<double>, unsigned, short, double) {}
    void drawNewChunks(int, int, std::vector<double>, unsigned, short, double) {}

    QString formatChunkOutput() const;
    bool isFirstDerivativeContinuous(int maxRange, int maxStep);
    void findMaxSecondDerivative(std::vector<double>& scan, double& length, double& value);

    // Centre scans: the rows centerRow - 35 to centerRow + 35, clipped to the image.
    static std::vector<double> getScan(short start, short end, Img::Image& image, short centerRow);
    static std::vector<double> getRPG(short start, short end, Img::Image& image, short centerRow, short rowCount);
    static std::vector<double> getColor(short channel, short start, short end, Img::Image& image, short centerRow);
    static std::vector<double> getBuffyScan(short start, short end, Img::Image& image, short centerRow);
    static std::vector<double> getFloatScan(short start, short end, Img::Image& image, short centerRow);
    static std::vector<double> getExperimentalScan(short start, short end, Img::Image& image, short centerRow);

    // Row-band scans: the rows firstRow to firstRow + rowCount - 1 that lie in the image, every
    // mean divided by rowCount.
    static std::vector<double> getRowScan(short start, short end, Img::Image& image, short firstRow, short rowCount);
    static std::vector<double> getGOR(short start, short end, Img::Image& image, short firstRow, short rowCount);
    static std::vector<double> getWexoScan(short start, short end, Img::Image& image, short firstRow, short rowCount);
    static std::vector<double> getControlRowScan(short start, short end, Img::Image& image, short firstRow,
                                                 short rowCount);
    static std::vector<double> getClosureRowScan(short start, short end, Img::Image& image, short firstRow,
                                                 short rowCount);
    static std::vector<double> getFloatTopScan(short start, short end, Img::Image& image, short firstRow,
                                               short rowCount);
    static std::vector<double> getSyntheticRow(short start, short end, Img::Image& image, short firstRow,
                                               short rowCount);
    static std::vector<double> getNewRow(short start, short end, Img::Image& image, short firstRow, short rowCount);
    static std::vector<double> getOneColorScan(Img::rgb_color colour, short start, short end, Img::Image& image,
                                               short firstRow, short rowCount);
    static std::vector<double> getExpRowScan(short start, short end, Img::Image& image, short firstRow,
                                             short rowCount);
    static std::vector<double> getBuffyRowScan(short start, short end, Img::Image& image, short firstRow,
                                               short rowCount);

    // Whole-image scans.
    static std::vector<double> getAllThree(short start, short end, Img::Image& image);
    static std::vector<double> centerScan(short startColumn, short columnCount, Img::Image& image);

    // Vector tools.
    static void removeUnfound(std::vector<double>& list);
    static bool removeOutliersRSE(std::vector<double>& list, double k);
    static int removeOutliers(std::vector<double>& list, double k);
    static double integrateScan(int from, int to, std::vector<double>& scan);
    static std::vector<double> consolodateClusteredScans(QList<std::vector<double>*> scans);
    static std::vector<double> derivative(std::vector<double>& scan);
    static double getTheta(double a, double b, std::vector<double>& scan);
    static std::vector<double> minToMaxScan(std::vector<double>& scan);
    static void getRange(std::vector<double>& list, double& min, double& max, int& minIndex, int& maxIndex);
    static void getRange(std::vector<double>& list, double& min, double& max);
    static bool listContains(std::vector<double>& list, double x);

    int chunkRows = 0;
    std::vector<double> chunkPositions;
    bool slidingChunks;
    bool found = false;
    Img::Image& image;
    short windowStart = -1;
    short windowEnd = -1;
    double slope = -1.0;
    BoxOInterfaces& interfaces;
    short minIntensity = -1;
    short maxIntensity = -1;
    short centerRowOffset = DEFAULT_CENTER_ROW_OFFSET;
    short gaussianRadius = DEFAULT_GAUSSIAN_RADIUS;
    bool direction = false;
    double position = -1.0;
    short platsLoc = -1;
    short gransLoc = -1;
    short lmsLoc = -1;
    bool buffy = false;
    interface_Node* markers;
    ZubFilters::GaussianFilter2D filter;
};
