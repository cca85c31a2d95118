// The analysis of one tube image: construction, scans, the rod's scale and the skew corrections.
#include "ifinder/FullAnalysis.h"

#include "ConsoleBatch.h"
#include "Log.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/CalrodAnalyzer.h"
#include "ifinder/ErrorCheck.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/InterfaceFsm.h"
#include "ifinder/Interface.h"
#include "ifinder/LumogenAnalyzer.h"
#include "ifinder/RawImage.h"
#include "ifinder/TubeCheck.h"
#include "ifinder/interface_Node.h"
#include "ifinder/interfaces/CenterLine.h"
#include "ifinder/interfaces/Closure.h"
#include "ifinder/interfaces/ControlLm.h"
#include "ifinder/interfaces/FillLineEdges.h"
#include "ifinder/interfaces/FloatBottom.h"
#include "ifinder/interfaces/FloatTop.h"
#include "ifinder/interfaces/GransLm.h"
#include "ifinder/interfaces/LmPlt.h"
#include "ifinder/interfaces/Meniscus.h"
#include "ifinder/interfaces/PltControl.h"
#include "ifinder/interfaces/PltPlasma.h"
#include "ifinder/interfaces/RbcGrans.h"
#include "ifinder/interfaces/UnspunClosure.h"

#include <QDebug>

#include <cmath>
#include <exception>
#include <limits>

namespace {

// An exhaust this warm or warmer flags the sample (error 31).
constexpr double HIGH_EXHAUST_CELSIUS = 40.0;
// Encoder counts per degree of rotor skew.
constexpr double ENCODER_COUNTS_PER_DEGREE = 5.68;
// The camera row on which a well-aligned tube's centre lies.
constexpr double IDEAL_CENTER_ROW = 100.0;
// Answers of the corrections for a tube that was never classified.
constexpr int UNCLASSIFIED_ENCODER_CORRECTION = 2048;
// Returned for an unclassified tube by both the camera row correction and the encoder correction's
// effect on it, in place of a computed value.
constexpr int UNCLASSIFIED_ROW_CORRECTION = 2592;
// Distance term of the row correction's effect.
constexpr double ROW_EFFECT_LENGTH = 77.44;

// Truncation toward zero; a value that is not finite, or beyond an int, gives 0 rather than an
// undefined conversion.
int truncated(double value)
{
    // The bound is compared in double, so a value like 3.0e9, infinity or NaN gives 0, while -12.7
    // truncates to -12.
    const bool representable = std::isfinite(value) && std::fabs(value) < double(std::numeric_limits<int>::max());
    return representable ? int(value) : 0;
}

}  // namespace

// The constructor appends this to the environment's analyzer list and stores it in the interface
// record, and getVersions lists it first.
const QString FullAnalysis::_VERSION = QStringLiteral("ac.01.09.20131107");

FullAnalysis::FullAnalysis(RawImage* frame, BoxOInterfaces& interfaces, OxelResultSet& resultSet,
                           ImageEnvironment& environment, Img::PlanePool* planePool)
    : image(planePool), interfaces(interfaces), resultSet(resultSet), environment(environment), cbc(environment.ppm)
{
    qDebug("FullAnalysis::FullAnalysis - Starting Constructor -- past initialization list");
    qDebug().nospace() << frame->getWidth() << ", " << frame->getHeight();
    // The frame is copied into the plane-pool image before any finder is built on that image.
    image.put_image(frame);

    environment.analyzers.append(_VERSION);
    // Trace text written through traceStream accumulates in the trace string.
    traceStream.setString(&trace, QIODevice::ReadWrite);
    interfaces.version = _VERSION;

    // The record and the result set are initialised before the errors below are set on them, and
    // before the record's version is used by the finders.
    interfaces.init();
    resultSet.init();

    DPRINTF(LogLevel::DEBUG, "PPM: %f\n", environment.ppm);

    // Every analysis starts flagged with the unknown-sample error; an exhaust of exactly 40.0
    // degrees already adds the high-exhaust error.
    resultSet.setError(OxelResultSet::UNKNOWN_SAMPLE_ERROR);
    if (environment.exhaustCTemp >= HIGH_EXHAUST_CELSIUS)
        resultSet.setError(OxelResultSet::HIGH_EXHAUST_TEMP);

    alignmentCheck = true;
    // -1 marks a location that has not been found; the dead-cell check returns false while the
    // lymph-mono or granulocyte location is still -1.
    inPlats = inLms = inGrans = -1;
    platsLoc = lmsLoc = gransLoc = -1;
    controlLoc = -1;
    calRodPpm = buffyTop = buffyBottom = -1.0;
    markers = interface_Node::instance();

    centerLine = std::make_unique<CenterLine>(image, interfaces);
    secondCenterLine = std::make_unique<CenterLine>(image, interfaces);
    closure = std::make_unique<Closure>(image, interfaces);
    floatBottom = std::make_unique<FloatBottom>(image, interfaces);
    floatTop = std::make_unique<FloatTop>(image, interfaces);
    meniscus = std::make_unique<Meniscus>(image, interfaces);
    rbcGrans = std::make_unique<RbcGrans>(image, interfaces);
    // Both GransLm finders share one type but each writes its own record field, with its own
    // critical value and limit.
    bottomOfLms = std::make_unique<GransLm>(image, interfaces, interfaces.bottomOfLms,
                                            BOTTOM_OF_LYMPHS_CRITICAL_VALUE, 65535);
    topOfGrans = std::make_unique<GransLm>(image, interfaces, interfaces.topOfGrans, TOP_OF_GRANS_CRITICAL_VALUE,
                                           720650);
    lmPlt = std::make_unique<LmPlt>(image, interfaces);
    pltPlasma = std::make_unique<PltPlasma>(image, interfaces);
    controlLm = std::make_unique<ControlLm>(image, interfaces);
    pltControl = std::make_unique<PltControl>(image, interfaces);
    topFallingFillLine = std::make_unique<TopFallingFillLine>(image, interfaces);
    topRisingFillLine = std::make_unique<TopRisingFillLine>(image, interfaces);
    bottomFallingFillLine = std::make_unique<BottomFallingFillLine>(image, interfaces);
    bottomRisingFillLine = std::make_unique<BottomRisingFillLine>(image, interfaces);
    unspunClosure = std::make_unique<UnspunClosure>(image, interfaces);

    // TubeCheck and ErrorCheck are given this analysis, so they are built after the finders and
    // image they reach through it; the error check reads bottomOfLms's window through it.
    tubeCheck = std::make_unique<TubeCheck>(this);
    errorCheck = std::make_unique<ErrorCheck>(this);
}

FullAnalysis::~FullAnalysis() = default;

int FullAnalysis::tCheck()
{
    // The marker singleton is reset before each tube check so markers from an earlier tube are not
    // carried into this one.
    interface_Node::reset();
    int result = ERROR;
    // Spun, Lumogen and calibration-rod tubes get an analyzer; the no-tube, unspun and
    // float-not-descended cases drop any earlier one, so analyze() would return ERROR.
    switch (tubeCheck->start()) {
    case TubeCheck::SPUN:
        qDebug() << "Tube check passed -- proceed to analysis\n";
        interfaces.tubeType = BoxOInterfaces::HUMAN_BLOOD;
        analyzer = std::make_unique<InterfaceFsm>(this, resultSet);
        result = ANALYZE;
        break;
    case TubeCheck::UNSPUN:
        qDebug() << "Tube found, UNSPUN -- halt Analysis, Spin\n";
        analyzer.reset();
        result = SPIN;
        break;
    case TubeCheck::LUMOGEN:
        qDebug() << "Tube found, LUMOGEN -- Acquire Patch, return to state.superstate IDLE\n";
        interfaces.tubeType = BoxOInterfaces::LUMOGEN;
        analyzer = std::make_unique<LumogenAnalyzer>(this);
        result = LUMOGEN;
        break;
    case TubeCheck::CALROD:
        qDebug() << "Calibration Rod found  -- compute PPM";
        interfaces.tubeType = BoxOInterfaces::CALROD;
        analyzer = std::make_unique<CalrodAnalyzer>(this);
        result = CALROD;
        break;
    case TubeCheck::NO_TUBE:
        qDebug() << "No tube found -- halt Analysis, return to state.superstate IDLE\n";
        analyzer.reset();
        result = NO_TUBE;
        break;
    case TubeCheck::BAD_CAP:
        resultSet.setError(OxelResultSet::CAP_NOT_SEATED);
        result = BAD_CAP;
        break;
    case TubeCheck::FLOAT_NOT_DESCENDED:
        resultSet.setError(OxelResultSet::FLOAT_NOT_DESCENDED);
        analyzer.reset();
        result = SPIN;
        break;
    case TubeCheck::EXCEPTION:
        qDebug() << "Tube check error -- unsure of what to do next -- PYV\n";
        analyzer.reset();
        // The exception and unknown cases return before setUpScans, so no scan is made for them.
        return ERROR;
    default:
        analyzer.reset();
        return ERROR;
    }
    // Runs after the tube check so the scan row can use a centre row the check found.
    setUpScans();
    return result;
}

int FullAnalysis::full()
{
    // A tube's few thousand debug lines go to the console a buffer at a time.
    ConsoleBatch consoleLines;
    // The steps catch their own exceptions; this catches what a step lets through, so the worker
    // always ends with a code.
    try {
        // runFull's own code, or ERROR when an exception escapes every step below it.
        return runFull();
    } catch (const std::exception& error) {
        qDebug() << "FullAnalysis: analysis failed:" << error.what();
    } catch (...) {
        qDebug() << "FullAnalysis: analysis failed";
    }
    return ERROR;
}

int FullAnalysis::runFull()
{
    // Only the three tube types that received an analyzer go on to analyze(); every other code is
    // passed back after a debug line.
    const int r = tCheck();
    switch (r) {
    case ANALYZE:
    case LUMOGEN:
    case CALROD: {
        qDebug() << "ANALYZE\n";
        const int a = analyze();
        if (a == ERROR) {
            qDebug() << "Caught an analytical error\n";
            return ERROR;
        }
        if (a == REPORTABLE) {
            qDebug() << "Identified a reportable error\n";
            return REPORTABLE;
        }
        if (a != NO_ERROR) {
            qDebug() << "DEFAULT ERROR:2";
            return ERROR;
        }
        // The step may have changed the tube type (a control tube found, or taken back).
        switch (interfaces.tubeType) {
        case BoxOInterfaces::HUMAN_BLOOD:
        case BoxOInterfaces::PORCINE:
            return eCheck();
        case BoxOInterfaces::SYNTHETIC:
            return SYNTHETIC;
        case BoxOInterfaces::LUMOGEN:
            return LUMOGEN;
        case BoxOInterfaces::CALROD:
            return CALROD;
        default:
            return ERROR;
        }
    }
    case SPIN:
        qDebug() << "SPIN\n";
        return SPIN;
    case ERROR:
        qDebug() << "ERROR\n";
        return ERROR;
    case REPORTABLE:
        qDebug() << "REPORTABLE\n";
        return REPORTABLE;
    case NO_TUBE:
        qDebug() << "NO_TUBE\n";
        return NO_TUBE;
    case BAD_CAP:
        qDebug() << "BAD_CAP\n";
        return BAD_CAP;
    default:
        qDebug() << "DEFAULT ERROR\n";
        return ERROR;
    }
}

int FullAnalysis::analyze()
{
    if (!analyzer)
        return ERROR;
    // Starts as FAILED so that an exception in the step falls through to the default case and
    // gives ERROR.
    int code = Analyzer::FAILED;
    try {
        code = analyzer->start();
    } catch (const std::exception& error) {
        qDebug() << "FullAnalysis: analysis step failed:" << error.what();
    } catch (...) {
        qDebug() << "FullAnalysis: analysis step failed";
    }
    switch (code) {
    case Analyzer::DONE:
        return NO_ERROR;
    case Analyzer::REPORTABLE:
        qDebug() << "Reportable Error\n";
        return REPORTABLE;
    default:
        return ERROR;
    }
}

int FullAnalysis::eCheck()
{
    // As in analyze(), an exception leaves FAILED; only DONE counts as passing, and every other
    // code, including the exception code, becomes ERROR.
    int code = Analyzer::FAILED;
    try {
        code = errorCheck->start();
    } catch (const std::exception& error) {
        qDebug() << "FullAnalysis: error check failed:" << error.what();
    } catch (...) {
        qDebug() << "FullAnalysis: error check failed";
    }
    switch (code) {
    case Analyzer::DONE:
        qDebug() << "Error check passed\n";
        return NO_ERROR;
    case Analyzer::FAILED:
        qDebug() << "Generic Error Checking Error\n";
        return ERROR;
    default:
        return ERROR;
    }
}

QStringList FullAnalysis::getVersions()
{
    return {_VERSION,
            TubeCheck::_VERSION,
            InterfaceFsm::_VERSION,
            CalrodAnalyzer::_VERSION,
            LumogenAnalyzer::_VERSION,
            ErrorCheck::_VERSION};
}

void FullAnalysis::setUpScans()
{
    // Without a valid centre row the scan is taken on the ideal row 100.
    short row = short(IDEAL_CENTER_ROW);
    if (interfaces.centerRow.valid()) {
        qDebug() << "1 interfaces.centerRow.get() = " << interfaces.centerRow.get();
        row = short(interfaces.centerRow.get());
    }
    // The scan spans every column, 0 to the last, on that one row; the filter is then applied to
    // the stored scan that the checks read.
    scan = Interface::getScan(0, short(image.get_NumCol() - 1), image, row);
    ZubFilters::GaussianFilter2D filter;
    filter.init(2.0);
    filter.apply(scan);
}

Patch* FullAnalysis::getPatch(Patch::patch_types type) const
{
    // Returns the first patch of the type in insertion order, or null when none exists; the float
    // signature check dereferences the result without a null test.
    for (const auto& patch : patches)
        if (patch->getType() == type)
            return patch.get();
    return nullptr;
}

double FullAnalysis::getCalRodPPM() const
{
    // Any other tube type gets -1.0, as does a calibration rod whose scale was never set, since
    // the constructor starts calRodPpm at -1.0.
    if (interfaces.tubeType == BoxOInterfaces::CALROD)
        return calRodPpm;
    DPRINTF(LogLevel::DEBUG, ":\tNOT CAL ROD\n");
    return -1.0;
}

int FullAnalysis::getCalRodErrType()
{
    return CalrodAnalyzer::getErrorType();
}

QString FullAnalysis::getCalRodErrStr()
{
    return CalrodAnalyzer::getErrorString();
}

bool FullAnalysis::isCalRodValid()
{
    return CalrodAnalyzer::isValid();
}

double FullAnalysis::skewDegrees() const
{
    // In double: equal columns give an infinite quotient and so +-90 degrees; 0/0 (the second
    // point never set) is no angle at all.
    const double quotient = double(y2 - y1) / double(x2 - x1);
    // For example, points (0, 10) and (100, 20) give atan(0.1), about 5.71 degrees; a non-finite
    // result becomes 0.
    const double degrees = std::atan(quotient) * 180.0 / M_PI;
    return std::isfinite(degrees) ? degrees : 0.0;
}

double FullAnalysis::angleSkew() const
{
    // The same angle as skewDegrees with its sign reversed.
    return -skewDegrees();
}

int FullAnalysis::recommendedEncoderCorrection() const
{
    if (interfaces.tubeType == BoxOInterfaces::UNCLASSIFIED)
        return UNCLASSIFIED_ENCODER_CORRECTION;
    const double angle = skewDegrees();
    qDebug() << "Angle: " << angle;
    // For example, 5.71 degrees times 5.68 gives 32.4 counts, which truncates to 32; -5.71 degrees
    // gives -32, since truncation is toward zero.
    const double correction = angle * ENCODER_COUNTS_PER_DEGREE;
    qDebug() << "Encoder fix: " << correction;
    return truncated(correction);
}

int FullAnalysis::recommendedCameraRowCorrection() const
{
    if (interfaces.tubeType == BoxOInterfaces::UNCLASSIFIED)
        return UNCLASSIFIED_ROW_CORRECTION;
    qDebug() << "Camera Row Fix: " << IDEAL_CENTER_ROW - interfaces.centerRow.get();
    // The result is the centre row's distance from row 100: a centre row of 112.7 gives 12, one of
    // 95.4 gives -4.
    return truncated(interfaces.centerRow.get() - IDEAL_CENTER_ROW);
}

int FullAnalysis::encoderCorrectionEffectOnRowCorrection() const
{
    if (interfaces.tubeType == BoxOInterfaces::UNCLASSIFIED)
        return UNCLASSIFIED_ROW_CORRECTION;
    // The same skew angle as the encoder correction, in radians for sin.
    const double radians = skewDegrees() * M_PI / 180.0;
    const double mmPerPixel = cbc.getMmPerPixel();
    // For example, 5.71 degrees (sin 0.0995), a closure 10 beyond x2 and 0.5 mm per pixel give
    // 0.0995 * (77.44 - 20) * 0.5, about 2.86, which truncates to 2 and is returned as -2.
    const double effect =
        std::sin(radians) * (ROW_EFFECT_LENGTH - (interfaces.closure.get() - x2) / mmPerPixel) * mmPerPixel;
    return -truncated(effect);
}

void FullAnalysis::setPPM(double ppm)
{
    // The count keeps millimetres per pixel as the reciprocal: 50 ppm stores 0.02, and the
    // environment keeps the ppm itself.
    cbc.setMmPerPixel(1.0 / ppm);
    environment.ppm = ppm;
}
