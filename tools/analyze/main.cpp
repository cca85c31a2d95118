// Runs the analysis of stored raw image files, tubes and calibration labels, and shows what it found.
#include "LabelPreset.h"
#include "LabelReport.h"
#include "SilencedStderr.h"
#include "TubeReport.h"

#include "Log.h"
#include "Oxel.h"
#include "PoolTask.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/Cal.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/FullCal.h"
#include "ifinder/Image.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/PlanePool.h"
#include "ifinder/RawImage.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>

#include <cstdio>
#include <optional>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// The analysis narrates every step on Qt's debug output, and the library's static start-up (the
// log and the configuration's sources) writes there before main: silenced from before any of it,
// so only the report goes out and a bad file leaves exactly one line on standard error.
__attribute__((constructor(101))) void silenceDebugOutput()
{
    qInstallMessageHandler(quiet);
}

// The label window's size, to which the label analysis's profile and corrections are fixed: a
// frame of this size is a calibration label, any other a tube.
constexpr short LABEL_WIDTH = 836;
constexpr short LABEL_HEIGHT = 400;

struct Settings {
    std::optional<double> ppm;
    QString png;
    QString xml;
    QString truth;
    bool forcePass = false;
    bool several = false;
};

void fail(const QString& subject, const QString& what)
{
    std::fprintf(stderr, "oxelanalyze: %s: %s\n", qPrintable(subject), qPrintable(what));
}

// With several input files each output name takes the input's base name before its suffix
// ("out.png" and "tube3.raw" give "out-tube3.png").
QString outputPath(const QString& given, const QString& input, bool several)
{
    if (!several)
        return given;
    const QFileInfo out(given);
    const QString suffix = out.suffix().isEmpty() ? QString() : QLatin1Char('.') + out.suffix();
    return out.path() + QLatin1Char('/') + out.completeBaseName() + QLatin1Char('-') +
           QFileInfo(input).completeBaseName() + suffix;
}

// Why two of the inputs would write the same output file, or empty when none would.
QString outputClash(const QStringList& files, const QString& given, bool several)
{
    QHash<QString, QString> writers;
    for (const QString& input : files) {
        const QString out = outputPath(given, input, several);
        const QString key = QFileInfo(out).absoluteFilePath();
        if (writers.contains(key))
            return QStringLiteral("%1 and %2 would both write %3; give them different base names")
                .arg(writers.value(key), input, out);
        writers.insert(key, input);
    }
    return QString();
}

// The file header's scale, else the instrument's default, unless one was given.
double scaleFor(const ImageEnvironment& environment, const Settings& settings)
{
    if (settings.ppm)
        return *settings.ppm;
    return environment.fromFile ? environment.ppm : double(Oxel::DEFAULT_PPM);
}

bool frameFits(const RawImage& frame)
{
    return frame.getWidth() >= 2 && frame.getHeight() >= 2 && frame.getWidth() <= Img::Image::MAX_COLUMNS &&
           frame.getHeight() <= Img::Image::MAX_ROWS;
}

// Writes what `write` makes of the output named `given` for `input`; false after a failure line.
template <class Write>
bool writeOutput(const QString& given, const QString& input, bool several, Write write)
{
    if (given.isEmpty())
        return true;
    const QString out = outputPath(given, input, several);
    if (write(out))
        return true;
    fail(out, QStringLiteral("cannot be written"));
    return false;
}

void printBlock(const QString& block, bool several)
{
    std::fputs(qPrintable(block), stdout);
    if (several)
        std::fputs("\n", stdout);
    std::fflush(stdout);
}

int analyseTube(const QString& path, RawImage& frame, ImageEnvironment& environment, const Settings& settings,
                OxelResultSet& results, BoxOInterfaces& interfaces, Img::PlanePool& pool)
{
    environment.ppm = scaleFor(environment, settings);
    FullAnalysis analysis(&frame, interfaces, results, environment, &pool);
    FullAnalysis* running = &analysis;
    int code = FullAnalysis::ERROR;
    {
        const SilencedStderr silenced;
        code = runOnPool([running] { return running->full(); }).result();
    }
    const double ppm = environment.ppm;
    printBlock(TubeReport::text(path, code, analysis, results, ppm), settings.several);
    const bool png = writeOutput(settings.png, path, settings.several, [&](const QString& out) {
        return TubeReport::writePng(out, path, code, analysis, results, ppm);
    });
    const bool xml = writeOutput(settings.xml, path, settings.several, [&](const QString& out) {
        return TubeReport::writeXml(interfaces, results, out);
    });
    return png && xml ? 0 : 1;
}

int analyseLabel(const QString& path, RawImage& frame, const ImageEnvironment& environment, const Settings& settings)
{
    // The preset positions come from the label's truth: the one given, else the one beside the file.
    Cal preset;
    const QString truthPath = settings.truth.isEmpty() ? LabelPreset::truthBeside(path) : settings.truth;
    QString presetText = truthPath;
    if (!LabelPreset::fromTruth(truthPath, preset)) {
        if (!settings.truth.isEmpty()) {
            fail(settings.truth, QStringLiteral("is not a calibration label's truth file"));
            return 1;
        }
        presetText = QStringLiteral("none (no label truth beside the file): every level is compared with -1");
    }
    Cal current;
    const double ppm = scaleFor(environment, settings);
    FullCal label(&frame, current, preset, ppm, settings.forcePass);
    FullCal* running = &label;
    FullCal::e_cal_vals outcome = FullCal::ANALYSIS_ERROR;
    {
        const SilencedStderr silenced;
        outcome = runOnPool([running] { return running->analyze(); }).result();
    }
    printBlock(LabelReport::text(path, outcome, label, current, ppm, presetText), settings.several);
    const bool png = writeOutput(settings.png, path, settings.several, [&](const QString& out) {
        return LabelReport::writePng(out, path, outcome, label, current, ppm);
    });
    const bool xml = writeOutput(settings.xml, path, settings.several,
                                 [&](const QString& out) { return LabelReport::writeXml(current, out); });
    return png && xml ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Labels are drawn with the platform's fonts, which need a GUI application; none is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs the analysis on stored raw image files and prints, for each, what it found. A tube "
        "image gets the whole tube analysis: class and result code, every interface, the sample "
        "errors and the blood count. A frame of the label window's size (836 x 400) is a calibration "
        "label and gets the label analysis: outcome, edges, corrections and each level's positions "
        "and results. With several files each output file name takes the input's base name "
        "(out.png -> out-tube3.png)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Raw image files."), QStringLiteral("FILE.raw..."));
    const QCommandLineOption pngOption(
        QStringLiteral("png"), QStringLiteral("Write the image with every found position marked and labelled."),
        QStringLiteral("OUT.png"));
    const QCommandLineOption xmlOption(QStringLiteral("xml"),
                                       QStringLiteral("Write the records of what was found as the instrument does."),
                                       QStringLiteral("OUT.xml"));
    const QCommandLineOption ppmOption(
        QStringLiteral("ppm"),
        QStringLiteral("Image scale in pixels per mm, %1 (default: the file's header, else %2).")
            .arg(RawImage::scaleRangeText())
            .arg(Oxel::DEFAULT_PPM),
        QStringLiteral("P"));
    const QCommandLineOption truthOption(
        QStringLiteral("truth"),
        QStringLiteral("Label truth whose positions are the preset record (default: FILE.truth.json beside a label)."),
        QStringLiteral("T.json"));
    const QCommandLineOption forceOption(QStringLiteral("force-pass"),
                                         QStringLiteral("Report a label as passed whatever its levels give."));
    parser.addOptions({pngOption, xmlOption, ppmOption, truthOption, forceOption});
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        parser.showHelp(2);

    Settings settings;
    settings.png = parser.value(pngOption);
    settings.xml = parser.value(xmlOption);
    settings.truth = parser.value(truthOption);
    settings.forcePass = parser.isSet(forceOption);
    settings.several = files.size() > 1;
    if (parser.isSet(ppmOption)) {
        bool number = false;
        const double ppm = parser.value(ppmOption).toDouble(&number);
        if (!number || !RawImage::scaleInRange(ppm)) {
            fail(QStringLiteral("--ppm ") + parser.value(ppmOption),
                 QStringLiteral("needs a scale from ") + RawImage::scaleRangeText());
            return 2;
        }
        settings.ppm = ppm;
    }
    for (const QString& given : {settings.png, settings.xml}) {
        const QString clash = given.isEmpty() ? QString() : outputClash(files, given, settings.several);
        if (!clash.isEmpty()) {
            std::fprintf(stderr, "oxelanalyze: %s\n", qPrintable(clash));
            return 2;
        }
    }

    Log::Instance()->setLogLevel(QStringLiteral("OFF"));

    // One result set for every tube, the first of the process as the sample record's set is; each
    // analysis resets it. The plane pool keeps the image planes from one file to the next.
    OxelResultSet results(QStringLiteral("SampleData"));
    BoxOInterfaces interfaces;
    Img::PlanePool pool;
    int status = 0;
    for (const QString& path : files) {
        ImageEnvironment environment;
        RawImage frame(path, environment);
        if (!frame.readProblem().isEmpty()) {
            fail(path, frame.readProblem());
            status = 1;
            continue;
        }
        if (!frameFits(frame)) {
            fail(path, QStringLiteral("a frame of %1 x %2 does not fit the analysis image (2 x 2 to %3 x %4)")
                           .arg(frame.getWidth())
                           .arg(frame.getHeight())
                           .arg(Img::Image::MAX_COLUMNS)
                           .arg(Img::Image::MAX_ROWS));
            status = 1;
            continue;
        }
        const bool label = frame.getWidth() == LABEL_WIDTH && frame.getHeight() == LABEL_HEIGHT;
        const int result = label ? analyseLabel(path, frame, environment, settings)
                                 : analyseTube(path, frame, environment, settings, results, interfaces, pool);
        if (result != 0)
            status = result;
    }
    return status;
}
