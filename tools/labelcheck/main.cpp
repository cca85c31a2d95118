// Analyses one calibration-label raw image and prints what the label analysis found.
#include "Log.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/Cal.h"
#include "ifinder/FullCal.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "images/SceneTruth.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

// Discards every message passed to it; it is installed only after option parsing and before the
// analysis runs.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Looked up by the value of the FullCal::e_cal_vals outcome that analyze returns, so the order of
// these names follows the values of that enum.
const char* const OUTCOMES[4] = {"PASSED", "LEVEL_FAILED", "LABEL_NOT_FOUND", "ANALYSIS_ERROR"};
// The seven boundary names of a level, in the order of the positions indices k = 0 to 6; with the
// level prefix they form truth keys such as "level2.lmPlt" for l = 1, k = 2.
const char* const POSITION_NAMES[7] = {"meniscus", "pltPlasma", "lmPlt", "gransLm", "rbcGrans", "floatBottom", "closure"};

// The preset positions from a scene's truth: each level's seven boundary columns.
bool presetFromTruth(const QString& path, Cal& preset)
{
    SceneTruth truth;
    // A file that cannot be read, or whose kind is not "calLabel", returns false before preset is
    // touched.
    if (!SceneTruth::read(path, truth) || truth.kind != QLatin1String("calLabel"))
        return false;
    // Level index l = 0..2 becomes the key prefix level1..level3; a boundary the truth lacks is
    // stored as -1.
    for (int l = 0; l < 3; ++l)
        for (int k = 0; k < 7; ++k)
            FullCal::levelInterfaces(preset, FullCal::levels(l)).positions[k] = float(
                truth.boundaries.value(QStringLiteral("level%1.%2").arg(l + 1).arg(QLatin1String(POSITION_NAMES[k])), -1));
    return true;
}

}  // namespace

// Exits with 2 on wrong arguments, 1 when the label is not found, the analysis fails or a level
// fails, and 0 only when analyze returns PASSED.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs the calibration-label analysis on a raw label image and prints its outcome, borders, "
        "corrections and each level's positions and results."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("raw"), QStringLiteral("The raw label image."));
    const QCommandLineOption truthOption(QStringLiteral("truth"),
                                         QStringLiteral("Truth file whose positions are the preset record "
                                                        "(default: the raw file's .truth.json when it exists)."),
                                         QStringLiteral("file"));
    const QCommandLineOption ppmOption(QStringLiteral("ppm"), QStringLiteral("Image scale in pixels per mm."),
                                       QStringLiteral("ppm"), QStringLiteral("44.0"));
    // Passed to FullCal as its last constructor argument.
    const QCommandLineOption forceOption(QStringLiteral("force-pass"), QStringLiteral("Report a pass whatever the levels give."));
    parser.addOption(truthOption);
    parser.addOption(ppmOption);
    parser.addOption(forceOption);
    parser.process(app);
    // Exactly one raw path is accepted; showHelp prints the help and ends the program with code 2.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    qInstallMessageHandler(quiet);
    Log::Instance()->setLogLevel(QStringLiteral("OFF"));

    const QString rawPath = parser.positionalArguments().first();
    ImageEnvironment env;
    RawImage frame(rawPath, env);
    Cal current;
    Cal preset;
    QString truthPath = parser.value(truthOption);
    // Without --truth the truth file sits beside the raw file: "scans/a.raw" gives
    // "scans/a.truth.json", while "scans/a.bin" gives "scans/a.bin.truth.json".
    if (truthPath.isEmpty()) {
        QString base = rawPath;
        if (base.endsWith(QLatin1String(".raw")))
            base.chop(4);
        truthPath = base + QStringLiteral(".truth.json");
    }
    // The short-circuit calls presetFromTruth only when the truth file exists.
    const bool havePreset = QFileInfo::exists(truthPath) && presetFromTruth(truthPath, preset);
    if (!havePreset)
        std::printf("no preset positions (truth %s): every level is compared with -1\n", qPrintable(truthPath));

    // current is filled by the analysis and read back below for each level's interfaces and
    // results, and preset is the record it is compared with.
    FullCal label(&frame, current, preset, parser.value(ppmOption).toDouble(), parser.isSet(forceOption));
    const FullCal::e_cal_vals outcome = label.analyze();
    std::printf("%s: %s\n", qPrintable(rawPath), OUTCOMES[outcome]);
    std::printf("edges: top %d/%d bottom %d/%d left %d right %d; level rows %d %d %d\n", label.labelTop,
                label.labelTop2, label.labelBottom, label.labelBottom2, label.labelLeft, label.labelRight,
                label.levelRow1, label.levelRow2, label.levelRow3);
    const int encoder = label.recommendedEncoderCorrection();
    std::printf("encoder correction %d (angle %.5g degrees); camera correction %d columns, %d rows\n", encoder,
                label.angle, label.recommendedCameraColCorrection(), label.recommendedCameraRowCorrection());
    // These two outcomes end the run after the edges and corrections, with no level report.
    if (outcome == FullCal::LABEL_NOT_FOUND || outcome == FullCal::ANALYSIS_ERROR)
        return 1;
    for (int l = 0; l < 3; ++l) {
        const FullCal::levels level = FullCal::levels(l);
        OxelResultSet& results = FullCal::levelResults(current, level);
        const OxelError* failure = results.getError(OxelResultSet::CAL_LABEL_LEVEL_FAILURE);
        // A level counts as failed only when the CAL_LABEL_LEVEL_FAILURE error exists and is one
        // of the errors the set holds.
        const bool failed = failure && results.getErrors().contains(failure);
        std::printf("\nLevel %d: %s\n%s%s", l + 1, failed ? "FAILED" : "passed",
                    qPrintable(FullCal::levelInterfaces(current, level).formatInterfaces()), qPrintable(results.formatCbc()));
    }
    // LEVEL_FAILED still returns 1 after every level has been printed.
    return outcome == FullCal::PASSED ? 0 : 1;
}
