// The analysis context: construction order, records, skew corrections, scans and colours.
#include "RodAnalysis.h"
#include "DebugCapture.h"

#include "support/StderrCapture.h"

#include "images/SpunTubeScene.h"

#include "cbc/OxelError.h"
#include "ifinder/GaussianFilter2D.h"
#include "ifinder/Interface.h"
#include "ifinder/interfaces/CenterLine.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A frame of 2592 x 200 grey whose value rises by 10 per row up to 3900: the analysis image
// holds 1910 + 10 * row in every channel (red and blue to a hundredth) away from the border rows.
struct GradientFrame {
    // Appends 2592 values per row for 200 rows, so the grey value depends only on the row. Row 0
    // holds 1910 and row 199 holds 1910 + 1990 = 3900.
    explicit GradientFrame(ImageEnvironment& environment) : frame(2592, 200, 0, 0, environment)
    {
        for (int row = 0; row < 200; ++row)
            for (int col = 0; col < 2592; ++col)
                frame.append((unsigned short)(1910 + 10 * row));
        // The Bayer pattern is set only after the data is filled. The analysis reads it when it
        // demosaics, and the constructor test expects its "GR PATTERN" log line.
        frame.setBayer(RawImage::gr);
    }
    RawImage frame;
};

// Members are built in the order they are declared. So environment exists before gradient, which
// holds a reference to it and passes it to its frame.
class Analysis : public ::testing::Test {
protected:
    // Each call builds a new analysis over the same gradient frame. It also uses the fixture's
    // shared interfaces, results and environment, so whatever the constructor writes to them stays
    // visible to the test.
    std::unique_ptr<FullAnalysis> make()
    {
        return std::make_unique<FullAnalysis>(&gradient.frame, interfaces, results, environment);
    }
    QuietDebug quiet;
    // 44 pixels per millimetre: the constructor prints it as "PPM: 44.000000" and the analysis's
    // scale becomes 1 / 44 mm per pixel.
    ImageEnvironment environment{44.0};
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    GradientFrame gradient{environment};
};

// An error that was never registered counts as inactive. Checking getError for null first keeps
// the dereference off a missing entry.
bool active(const OxelResultSet& results, OxelResultSet::errors id)
{
    return results.getError(id) && results.getError(id)->active();
}

TEST_F(Analysis, ConstructorLogsDemosaicsThenPrintsTheScale)
{
    // Qt's default output and the debug print both reach standard error, in order.
    qInstallMessageHandler(nullptr);
    // Capture starts before make() so that every line the constructor writes to standard error is
    // collected.
    StderrCapture capture;
    auto analysis = make();
    const QString text = QString::fromUtf8(capture.take());
    const qsizetype starting =
        text.indexOf(QLatin1String("FullAnalysis::FullAnalysis - Starting Constructor -- past initialization list"));
    const qsizetype size = text.indexOf(QLatin1String("2592, 200"));
    const qsizetype demosaic = text.indexOf(QLatin1String("GR PATTERN"));
    // The trailing newline pins the six-decimal format and makes sure nothing follows the value on
    // that line.
    const qsizetype ppm = text.indexOf(QLatin1String("PPM: 44.000000\n"));
    ASSERT_GE(starting, 0) << text.toStdString();
    EXPECT_LT(starting, size);
    EXPECT_LT(size, demosaic);
    EXPECT_LT(demosaic, ppm);
    // The debug print carries its source location before the text.
    const QRegularExpression ppmLine(QStringLiteral("\\d+:FullAnalysis\\.cpp:FullAnalysisPPM: 44\\.000000\n"));
    EXPECT_TRUE(text.contains(ppmLine))
        << text.toStdString();
    // After demosaicing, the analysis image keeps the raw frame's 2592 columns.
    EXPECT_EQ(analysis->image.get_NumCol(), 2592);
}

// Every record is loaded with stale values first, so each expectation below shows the constructor
// clearing or overwriting them.
TEST_F(Analysis, ConstructorResetsTheRecordsBeforeSettingItsErrors)
{
    interfaces.centerRow.set(90);
    interfaces.tubeType = BoxOInterfaces::CALROD;
    results.setError(OxelResultSet::FLOAT_NOT_DESCENDED);
    results.setError(OxelResultSet::HIGH_EXHAUST_TEMP);
    environment.analyzers = {QStringLiteral("earlier")};
    auto analysis = make();

    EXPECT_FALSE(interfaces.centerRow.valid());
    EXPECT_EQ(interfaces.tubeType, BoxOInterfaces::UNCLASSIFIED);
    EXPECT_EQ(interfaces.version, QStringLiteral("ac.01.09.20131107"));
    // The constructor appends its own version to the analyzers list and keeps the earlier entry.
    EXPECT_EQ(environment.analyzers, (QList<QString>{QStringLiteral("earlier"), QStringLiteral("ac.01.09.20131107")}));
    EXPECT_FALSE(active(results, OxelResultSet::FLOAT_NOT_DESCENDED));
    EXPECT_FALSE(active(results, OxelResultSet::HIGH_EXHAUST_TEMP));
    // Construction clears the pre-set errors but leaves UNKNOWN_SAMPLE_ERROR active.
    EXPECT_TRUE(active(results, OxelResultSet::UNKNOWN_SAMPLE_ERROR));

    EXPECT_TRUE(analysis->alignmentCheck);
    // Every location field starts at -1, and the points x1, x2, y1, y2 start at 0.
    for (short field : {analysis->inPlats, analysis->inLms, analysis->inGrans, analysis->platsLoc, analysis->lmsLoc,
                        analysis->gransLoc, analysis->controlLoc})
        EXPECT_EQ(field, -1);
    for (double field : {analysis->calRodPpm, analysis->buffyTop, analysis->buffyBottom})
        EXPECT_EQ(field, -1.0);
    for (short point : {analysis->x1, analysis->x2, analysis->y1, analysis->y2})
        EXPECT_EQ(point, 0);
    EXPECT_EQ(analysis->markers, interface_Node::instance());
    EXPECT_DOUBLE_EQ(analysis->cbc.getMmPerPixel(), 1 / 44.0);
    // The stream writes into the trace string. It is flushed before trace is read, because stream
    // output may still be buffered.
    analysis->traceStream << "SET_BUFFY_BOUNDARIES,";
    analysis->traceStream.flush();
    EXPECT_EQ(analysis->trace, QStringLiteral("SET_BUFFY_BOUNDARIES,"));
}

TEST_F(Analysis, ExhaustAtFortyDegreesSetsErrorThirtyOne)
{
    // The threshold includes 40.0 itself. The cases run in order 39.9, 40, 55, NO_TEMPERATURE. The
    // last one expects the error inactive right after 55 set it, which shows each construction
    // resets the results.
    for (const auto& [celsius, expected] : {std::pair{39.9, false}, std::pair{40.0, true}, std::pair{55.0, true},
                                            std::pair{ImageEnvironment::NO_TEMPERATURE, false}}) {
        environment.exhaustCTemp = celsius;
        auto analysis = make();
        EXPECT_EQ(active(results, OxelResultSet::HIGH_EXHAUST_TEMP), expected) << celsius;
        EXPECT_TRUE(active(results, OxelResultSet::UNKNOWN_SAMPLE_ERROR));
    }
}

TEST_F(Analysis, VersionsListTheAnalysisAndItsFiveSteps)
{
    EXPECT_EQ(FullAnalysis::getVersions(),
              (QStringList{"ac.01.09.20131107", "tc.01.12.20140311", "if.01.18.20170509", "cr.00.08.20131125",
                           "la.00.03.20131107", "ec.01.07.20170509"}));
}

TEST_F(Analysis, SkewAndCorrectionsFromTheTwoPoints)
{
    auto analysis = make();
    // The tube type is set after make() because the constructor resets it to UNCLASSIFIED.
    interfaces.tubeType = BoxOInterfaces::HUMAN_BLOOD;
    struct Case {
        short x1, y1, x2, y2;
        double skew;
        int encoder;
    };
    // Right end 10 rows higher over 1000 columns; equal columns give 90 degrees; no second
    // point at all gives no angle.
    const double small = std::atan(0.01) * 180 / M_PI;
    // Skew is positive when the second point sits higher, that is, at a smaller row. The encoder
    // count is the negated skew times 5.68, truncated toward zero: atan(0.01) is 0.57294 degrees,
    // times 5.68 is 3.254, giving -3. A vertical pair gives ±90 degrees and ±511. Coincident or
    // all-zero points give 0.
    for (const Case& c : {Case{800, 100, 1800, 90, small, int(-small * 5.68)},
                          Case{800, 90, 1800, 100, -small, int(small * 5.68)},
                          Case{800, 90, 800, 100, -90.0, 511},
                          Case{800, 100, 800, 90, 90.0, -511},
                          Case{0, 0, 0, 0, 0.0, 0},
                          Case{700, 80, 700, 80, 0.0, 0}}) {
        analysis->x1 = c.x1;
        analysis->y1 = c.y1;
        analysis->x2 = c.x2;
        analysis->y2 = c.y2;
        EXPECT_NEAR(analysis->angleSkew(), c.skew, 1e-9) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_EQ(analysis->recommendedEncoderCorrection(), c.encoder) << c.x2 << "," << c.y2;
    }
    // The last case left two coincident points, so the skew is 0 and the row effect is 0.
    EXPECT_EQ(analysis->encoderCorrectionEffectOnRowCorrection(), 0);

    // sin(atan(0.1)) x (77.44 - (2400 - 100) / 0.02) x 0.02 = -228.70, negated and truncated.
    analysis->setPPM(50.0);
    // setPPM writes the environment's ppm and rescales the analysis to 1 / 50 = 0.02 mm per pixel.
    EXPECT_EQ(environment.ppm, 50.0);
    EXPECT_DOUBLE_EQ(analysis->cbc.getMmPerPixel(), 0.02);
    analysis->x1 = 0;
    analysis->y1 = 0;
    analysis->x2 = 100;
    analysis->y2 = 10;
    interfaces.closure.set(2400);
    EXPECT_EQ(analysis->encoderCorrectionEffectOnRowCorrection(), 228);

    // The correction is the centre row's distance from row 100, truncated toward zero: 103.7 gives
    // 3 and 96.2 gives -3.
    interfaces.centerRow.set(103.7);
    EXPECT_EQ(analysis->recommendedCameraRowCorrection(), 3);
    interfaces.centerRow.set(96.2);
    EXPECT_EQ(analysis->recommendedCameraRowCorrection(), -3);

    // When the tube is unclassified, all three corrections return fixed values instead of
    // computing from the points.
    interfaces.tubeType = BoxOInterfaces::UNCLASSIFIED;
    EXPECT_EQ(analysis->recommendedEncoderCorrection(), 2048);
    EXPECT_EQ(analysis->recommendedCameraRowCorrection(), 2592);
    EXPECT_EQ(analysis->encoderCorrectionEffectOnRowCorrection(), 2592);
}

TEST_F(Analysis, CalRodScaleOnlyForTheRod)
{
    auto analysis = make();
    // Set after construction, because the constructor starts calRodPpm at -1.
    analysis->calRodPpm = 44.61;
    StderrCapture capture;
    // For any tube type other than CALROD, the getter returns -1 and logs "NOT CAL ROD" instead of
    // the stored value.
    EXPECT_EQ(analysis->getCalRodPPM(), -1.0);
    EXPECT_TRUE(capture.take().contains(":\tNOT CAL ROD\n"));
    interfaces.tubeType = BoxOInterfaces::CALROD;
    EXPECT_EQ(analysis->getCalRodPPM(), 44.61);
}

TEST_F(Analysis, GetPatchFindsTheFirstOfItsType)
{
    auto analysis = make();
    // An empty patch list gives null.
    EXPECT_EQ(analysis->getPatch(Patch::LUMOGEN), nullptr);
    analysis->patches.push_back(std::make_unique<Patch>(10, 10, 5, 5, analysis->image, Patch::CLOSURE));
    analysis->patches.push_back(std::make_unique<Patch>(20, 10, 5, 5, analysis->image, Patch::LUMOGEN));
    analysis->patches.push_back(std::make_unique<Patch>(30, 10, 5, 5, analysis->image, Patch::LUMOGEN));
    // Patches are searched in the order they were pushed, so the first LUMOGEN patch (row 20) wins
    // over the later one at row 30.
    ASSERT_NE(analysis->getPatch(Patch::LUMOGEN), nullptr);
    EXPECT_EQ(analysis->getPatch(Patch::LUMOGEN)->getFirstRow(), 20);
    EXPECT_EQ(analysis->getPatch(Patch::FLOAT_TOP), nullptr);
}

TEST_F(Analysis, ScanRunsAlongTheCentreRowOnceItIsFound)
{
    const SpunTubeScene tube;
    RodAnalysis frame{tube};
    // Rebuilds the expected scan: the whole row from column 0 to 2591, smoothed with a filter set
    // up the same way as the analysis's.
    auto smoothedScan = [&](short row) {
        std::vector<double> scan = Interface::getScan(0, 2591, frame.analysis->image, row);
        ZubFilters::GaussianFilter2D filter;
        filter.init(2.0);
        filter.apply(scan);
        return scan;
    };
    // With no centre row found, the scan is taken along row 100.
    frame.analysis->setUpScans();
    EXPECT_EQ(frame.analysis->scan, smoothedScan(100));
    // A found centre row of 60.8 makes the scan use row 60.
    frame.interfaces.centerRow.set(60.8);
    frame.analysis->setUpScans();
    EXPECT_EQ(frame.analysis->scan, smoothedScan(60));
    // Rows 60 and 100 must differ in the scene, or the two checks above could not tell the rows
    // apart.
    EXPECT_NE(smoothedScan(60), smoothedScan(100));
}

TEST_F(Analysis, SecondCentreLineFinderSearchesTheSameImageOnItsOwn)
{
    const SpunTubeScene tube;
    RodAnalysis first{tube};
    // Two separate analyses of the same scene: one searches with its first finder, the other only
    // with its second finder.
    RodAnalysis second{tube};
    // The second finder must be a separate object from the first, or the found flags below would
    // be shared.
    ASSERT_NE(second.analysis->secondCenterLine, nullptr);
    ASSERT_NE(second.analysis->secondCenterLine.get(), second.analysis->centerLine.get());
    ASSERT_TRUE(first.analysis->centerLine->findInterface(first.analysis.get()));
    ASSERT_TRUE(second.analysis->secondCenterLine->findInterface(second.analysis.get()));
    EXPECT_TRUE(second.analysis->secondCenterLine->found);
    // Searching with the second finder marks only that finder as found. It still writes the shared
    // centre row and y1, which match the first analysis's values.
    EXPECT_FALSE(second.analysis->centerLine->found);
    EXPECT_EQ(second.interfaces.centerRow.get(), first.interfaces.centerRow.get());
    EXPECT_EQ(second.analysis->y1, first.analysis->y1);
}

// Two finders with boundaries at columns 100 and 200 over the buffy coat around row 80.
class ChannelsBetween : public Analysis {
protected:
    // analysis is declared before left and right, so it is built first and its image already
    // exists when the finders take it.
    ChannelsBetween()
        : analysis(make()), left(analysis->image, interfaces, false), right(analysis->image, interfaces, false)
    {
        // Each finder is marked found with 4-row chunks. The repeated chunk positions put the
        // boundaries at columns 100 and 200 on every chunk.
        interfaces.buffyCenterRow.set(80);
        for (Interface* finder : {&left, &right}) {
            finder->found = true;
            finder->chunkRows = 4;
        }
        left.chunkPositions = {100, 100, 100};
        left.position = 100;
        right.chunkPositions = {200, 200, 200};
        right.position = 200;
    }
    std::unique_ptr<FullAnalysis> analysis;
    Interface left;
    Interface right;
    // The -1 starting values show whether a call actually wrote each channel.
    double red = -1, green = -1, blue = -1;
};

TEST_F(ChannelsBetween, MeansTheRowsBetweenBothBoundaries)
{
    // Rows 45 to 56, each chunk's position repeated over its four rows.
    analysis->channelBetweenInterfaces(&left, &right, red, green, blue, 0);
    // Rows 45 to 56 average to row 50.5, so every channel reads 1910 + 505 = 2415.
    EXPECT_NEAR(red, 1910 + 10 * 50.5, 0.05);
    EXPECT_NEAR(green, 1910 + 10 * 50.5, 0.05);
    EXPECT_NEAR(blue, 1910 + 10 * 50.5, 0.05);

    // The right finder starts 3 rows later: the left loses its first 3 rows.
    right.centerRowOffset = 32;
    // Rows 48 to 56 remain, and their mean row is 52.
    analysis->channelBetweenInterfaces(&left, &right, red, green, blue, 0x00FF00);
    EXPECT_NEAR(green, 1910 + 10 * 52, 0.05);

    // Sliding chunks: one row per position, starting half a chunk lower.
    right.centerRowOffset = left.centerRowOffset;
    // Half a 4-row chunk is 2 rows, so the three positions cover rows 47 to 49, whose mean row is
    // 48.
    left.slidingChunks = right.slidingChunks = true;
    analysis->channelBetweenInterfaces(&left, &right, red, green, blue, 0);
    EXPECT_NEAR(green, 1910 + 10 * 48, 0.05);
}

TEST_F(ChannelsBetween, AJumpyBoundaryKeepsToTheInnerSide)
{
    // The left boundary jumps out to 60 on one chunk (rows 53 to 56): those rows keep to the
    // finder's 100. Had they taken 60, their extra pixels would pull the mean towards row 54.5.
    left.chunkPositions = {100, 100, 60, 100, 100, 100};
    // Six 4-row chunks cover rows 45 to 68, whose mean row is 56.5. That value holds only if every
    // row is counted across the same 100 to 200 span.
    right.chunkPositions = {200, 200, 200, 200, 200, 200};
    analysis->channelBetweenInterfaces(&left, &right, red, green, blue, 0);
    EXPECT_NEAR(green, 1910 + 10 * 56.5, 0.05);

    // When a boundary is not found, all three channels are written as 0, replacing the previous
    // results.
    left.found = false;
    analysis->channelBetweenInterfaces(&left, &right, red, green, blue, 0);
    EXPECT_EQ(red, 0);
    EXPECT_EQ(green, 0);
    EXPECT_EQ(blue, 0);
}

}  // namespace
