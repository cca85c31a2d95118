// The analysis of one tube image: the shared working context of its steps.
#pragma once

#include "cbc/Cbc.h"
#include "ifinder/Image.h"
#include "ifinder/Patch.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <vector>

class Analyzer;
class BoxOInterfaces;
class BottomFallingFillLine;
class BottomRisingFillLine;
class CenterLine;
class Closure;
class ControlLm;
class ErrorCheck;
class FloatBottom;
class FloatTop;
class GransLm;
class LmPlt;
class PltControl;
class PltPlasma;
class RbcGrans;
class ImageEnvironment;
class Interface;
class Meniscus;
class OxelResultSet;
class RawImage;
class TopFallingFillLine;
class TopRisingFillLine;
class TubeCheck;
class UnspunClosure;
class interface_Node;

// One tube image on its way through the analysis. The constructor demosaics the frame and resets
// the caller's records; the steps then read the image and write the records and the fields below
// through their `super` pointer. Plain shared data: one worker thread uses it while the analysis
// runs, the owning machine reads it afterwards.
class FullAnalysis : public QObject {
    Q_OBJECT
public:
    static const QString _VERSION;
    // The share of the way from the lymph-mono level to the granulocyte level, in percent, at which
    // the two granulocyte/lymph-mono finders place their boundaries.
    static inline double BOTTOM_OF_LYMPHS_CRITICAL_VALUE = 45.0;
    static inline double TOP_OF_GRANS_CRITICAL_VALUE = 5.0;

    // Results of tCheck() (and of the whole analysis).
    enum returnVals : int {
        NO_ERROR = 0,
        ANALYZE = 1,
        LUMOGEN = 2,
        CALROD = 3,
        SYNTHETIC = 4,
        SPIN = 5,
        ERROR = 6,
        REPORTABLE = 7,
        NO_TUBE = 8,
        BAD_CAP = 9,
    };

    // Copies and demosaics the frame (not kept) and resets the interface record and the result
    // set; the records and the environment stay the caller's. With a plane pool (the caller's,
    // outliving the analysis) the image reuses the planes of earlier analyses.
    FullAnalysis(RawImage* frame, BoxOInterfaces& interfaces, OxelResultSet& resultSet,
                 ImageEnvironment& environment, Img::PlanePool* planePool = nullptr);
    ~FullAnalysis() override;

    // The whole analysis, for a worker thread (runOnPool): classification, the chosen step and,
    // for a blood or control tube, the error check with the count. A returnVals code; an
    // exception from any step gives ERROR, nothing escapes.
    int full();
    // Classifies the tube and chooses the step that analyses it; a returnVals code.
    int tCheck();
    // Runs the chosen step: NO_ERROR when it is done, REPORTABLE when a terminal sample error
    // ended it, ERROR otherwise (no step chosen, an exception caught).
    int analyze();
    // Runs the error check and the count: NO_ERROR when both completed, ERROR otherwise.
    int eCheck();

    // The version tags of the analysis and its five steps, in reporting order.
    static QStringList getVersions();

    // The smoothed scan along the centre row (row 100 while the centre row is not found).
    void setUpScans();
    // The first stored patch of the type, or null.
    Patch* getPatch(Patch::patch_types type) const;

    // The scale measured on the calibration rod; -1.0 for any other tube.
    double getCalRodPPM() const;
    static int getCalRodErrType();
    static QString getCalRodErrStr();
    static bool isCalRodValid();

    // The skew of the line from (x1, y1) to (x2, y2) in degrees, counter-clockwise positive.
    double angleSkew() const;
    int recommendedEncoderCorrection() const;
    int recommendedCameraRowCorrection() const;
    int encoderCorrectionEffectOnRowCorrection() const;

    void setPPM(double ppm);
    void checkAlignment(bool check) { alignmentCheck = check; }

    // The mean colour between the boundaries of two finders, row by row through the buffy coat;
    // all 0 when either finder found nothing. A non-zero colour posts a marker per pixel.
    void channelBetweenInterfaces(Interface* first, Interface* second, double& red, double& green,
                                  double& blue, unsigned colour);

    std::vector<double> scan;
    std::vector<double> rpgProfile;
    double buffyTop = -1.0;
    double buffyBottom = -1.0;
    // Skew points: columns x, rows y.
    short x1 = 0;
    short x2 = 0;
    short y1 = 0;
    short y2 = 0;
    Img::Image image;
    BoxOInterfaces& interfaces;
    OxelResultSet& resultSet;
    QString trace;
    QTextStream traceStream;
    ImageEnvironment& environment;
    CBC cbc;
    interface_Node* markers = nullptr;
    bool alignmentCheck = true;
    short inPlats = -1;
    short inLms = -1;
    short inGrans = -1;
    short platsLoc = -1;
    short lmsLoc = -1;
    short gransLoc = -1;
    short controlLoc = -1;
    double calRodPpm = -1.0;
    // The calibration rod's top and bottom rows at its second reference column.
    double topEdge = -1.0;
    double bottomEdge = -1.0;
    // Focus quality of the calibration rod's marks in five bands across the image.
    QList<double> focusQualities;
    std::vector<std::unique_ptr<Patch>> patches;
    // The column at which "Buffy Center Row" was measured; -1 while the buffy coat is not located.
    short buffyCenterColumn = -1;

    // The meniscus finder's settings as it copied them at the start of its search: widths in
    // millimetres, threshold fractions and positions A and B in millimetres before its reference
    // column.
    struct MeniscusSettings {
        double meniscusWdthA = 0.0;
        double meniscusWdthB = 0.0;
        double thresholdPercentA = 0.0;
        double thresholdPercentB = 0.0;
        double aPos = 0.0;
        double bPos = 0.0;
    };
    MeniscusSettings meniscusSettings;
    // The meniscus finder's report of its last search.
    QString meniscusReport;

    // The finders.
    std::unique_ptr<CenterLine> centerLine;
    // A second centre-line finder on the same image and record, for a caller that needs a search
    // of its own; the analysis's steps use the first.
    std::unique_ptr<CenterLine> secondCenterLine;
    std::unique_ptr<Closure> closure;
    std::unique_ptr<FloatBottom> floatBottom;
    std::unique_ptr<FloatTop> floatTop;
    std::unique_ptr<Meniscus> meniscus;
    std::unique_ptr<RbcGrans> rbcGrans;
    // The granulocyte/LM finders writing "Bottom of Lms" and "Top of Grans"; for a tube that is
    // not a porcine control the interface search makes both places hold the first one.
    std::shared_ptr<GransLm> bottomOfLms;
    std::shared_ptr<GransLm> topOfGrans;
    std::unique_ptr<LmPlt> lmPlt;
    std::unique_ptr<PltPlasma> pltPlasma;
    std::unique_ptr<ControlLm> controlLm;
    std::unique_ptr<PltControl> pltControl;
    std::unique_ptr<TopFallingFillLine> topFallingFillLine;
    std::unique_ptr<TopRisingFillLine> topRisingFillLine;
    std::unique_ptr<BottomFallingFillLine> bottomFallingFillLine;
    std::unique_ptr<BottomRisingFillLine> bottomRisingFillLine;
    std::unique_ptr<UnspunClosure> unspunClosure;

    std::unique_ptr<TubeCheck> tubeCheck;
    // The step chosen by tCheck(); null until then, and for outcomes that need none.
    std::unique_ptr<Analyzer> analyzer;
    std::unique_ptr<ErrorCheck> errorCheck;

private:
    // full() without its last guard against exceptions.
    int runFull();
    // atan((y2 - y1) / (x2 - x1)) in degrees; 0 when that is not a number (no second point).
    double skewDegrees() const;
};
