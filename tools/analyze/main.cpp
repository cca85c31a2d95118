// Runs the analysis of stored raw image files, tubes and calibration labels, and shows what it found.
#include "LabelPreset.h"
#include "LabelReport.h"
#include "InOrderJobs.h"
#include "OutputPrefix.h"
#include "QuietDebugOutput.h"
#include "SharedFiles.h"
#include "SilencedStderr.h"
#include "StandardOutput.h"
#include "TubeReport.h"

#include "Log.h"
#include "Oxel.h"
#include "OutputFile.h"
#include "StartingOutputs.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/Cal.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/FullCal.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/PlanePool.h"
#include "ifinder/RawImage.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// The label window's size, to which the label analysis's profile and corrections are fixed: a
// frame of this size is a calibration label, any other a tube.
constexpr short LABEL_WIDTH = 836;
constexpr short LABEL_HEIGHT = 400;

// More analyses at once than any machine has cores only costs memory (about 13 MB each).
constexpr int MAX_JOBS = 256;

struct Settings {
    std::optional<double> ppm;
    QString png;
    QString xml;
    QString truth;
    bool forcePass = false;
    bool several = false;
    // Files analysed at once.
    int jobs = 1;
};

// One line for standard error, the tool's name first.
QByteArray failure(const QString& subject, const QString& what)
{
    return QStringLiteral("oxelanalyze: %1: %2\n").arg(subject, what).toLocal8Bit();
}

void fail(const QString& subject, const QString& what)
{
    std::fputs(failure(subject, what).constData(), stderr);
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

// What one input file became: the frame and its finished analysis, or why there is none. Made
// on a job's thread, reported on the main thread.
struct FileWork {
    explicit FileWork(const QString& path, const OxelResultSet& firstResults)
        : path(path), frame(path, environment), results(firstResults)
    {
    }

    QString path;
    ImageEnvironment environment;
    RawImage frame;
    QByteArray diagnostics;
    int status = 0;
    // A tube's analysis.
    OxelResultSet results;
    BoxOInterfaces interfaces;
    std::unique_ptr<FullAnalysis> tube;
    int code = FullAnalysis::ERROR;
    // A label's analysis.
    Cal preset;
    Cal current;
    QString presetText;
    std::unique_ptr<FullCal> label;
    FullCal::e_cal_vals outcome = FullCal::ANALYSIS_ERROR;
    double ppm = 0;
};

void analyseTube(FileWork& work, const Settings& settings, Img::PlanePool& pool)
{
    work.environment.ppm = scaleFor(work.environment, settings);
    work.ppm = work.environment.ppm;
    work.tube = std::make_unique<FullAnalysis>(&work.frame, work.interfaces, work.results, work.environment, &pool);
    work.code = work.tube->full();
}

void analyseLabel(FileWork& work, const Settings& settings)
{
    // The preset positions come from the label's truth: the one given, else the one beside the file.
    const QString truthPath = settings.truth.isEmpty() ? LabelPreset::truthBeside(work.path) : settings.truth;
    work.presetText = truthPath;
    if (!LabelPreset::fromTruth(truthPath, work.preset)) {
        if (!settings.truth.isEmpty()) {
            work.diagnostics += failure(settings.truth, QStringLiteral("is not a calibration label's truth file"));
            work.status = 1;
            return;
        }
        work.presetText = QStringLiteral("none (no label truth beside the file): every level is compared with -1");
    }
    work.ppm = scaleFor(work.environment, settings);
    work.label = std::make_unique<FullCal>(&work.frame, work.current, work.preset, work.ppm, settings.forcePass);
    work.outcome = work.label->analyze();
}

// Reads and analyses one file; runs on a job's thread.
std::unique_ptr<FileWork> analyseFile(const QString& path, const Settings& settings, const OxelResultSet& firstResults,
                                      Img::PlanePool& pool)
{
    auto work = std::make_unique<FileWork>(path, firstResults);
    const RawImage& frame = work->frame;
    if (!frame.readProblem().isEmpty()) {
        work->diagnostics = failure(path, frame.readProblem());
        work->status = 1;
    } else if (frame.getWidth() == LABEL_WIDTH && frame.getHeight() == LABEL_HEIGHT) {
        analyseLabel(*work, settings);
    } else {
        analyseTube(*work, settings, pool);
    }
    return work;
}

// Writes what `write` makes of the output named `given` for the file; false after a failure line
// with the reason.
template <class Write>
bool writeOutput(const QString& given, FileWork& work, const Settings& settings, Write write)
{
    if (given.isEmpty())
        return true;
    const QString out = outputPath(given, work.path, settings.several);
    QString why;
    if (write(out, &why))
        return true;
    work.diagnostics += failure(out, QStringLiteral("cannot be written: ") + why);
    return false;
}

// Pictures are drawn one at a time: Qt's text drawing reaches the font library, whose own locking
// the thread checker cannot follow, and drawing is a small share of a file's work.
std::mutex drawing;

// The text block of an analysed file, and its picture and records where asked for; on the job's
// thread.
QString report(FileWork& work, const Settings& settings)
{
    bool written = true;
    QString block;
    if (work.tube) {
        const FullAnalysis& analysis = *work.tube;
        block = TubeReport::text(work.path, work.code, analysis, work.results, work.ppm);
        written = writeOutput(settings.png, work, settings, [&](const QString& out, QString* why) {
                      const std::lock_guard<std::mutex> oneAtATime(drawing);
                      return TubeReport::writePng(out, work.path, work.code, analysis, work.results, work.ppm, why);
                  }) && written;
        written = writeOutput(settings.xml, work, settings, [&](const QString& out, QString* why) {
                      return TubeReport::writeXml(work.interfaces, work.results, out, why);
                  }) && written;
    } else if (work.label) {
        block = LabelReport::text(work.path, work.outcome, *work.label, work.current, work.ppm, work.presetText);
        written = writeOutput(settings.png, work, settings, [&](const QString& out, QString* why) {
                      const std::lock_guard<std::mutex> oneAtATime(drawing);
                      return LabelReport::writePng(out, work.path, work.outcome, *work.label, work.current, work.ppm,
                                                   why);
                  }) && written;
        written = writeOutput(settings.xml, work, settings, [&](const QString& out, QString* why) {
                      return LabelReport::writeXml(work.current, out, why);
                  }) && written;
    }
    if (!written)
        work.status = 1;
    return block;
}

// What is left of one file once it is analysed and its outputs written: the text for standard
// output and standard error, in input order on the main thread.
struct FileReport {
    QString block;
    QByteArray diagnostics;
    int status = 0;
};

// Analyses one file and writes its outputs on a job's thread; its frame and analysis are freed
// before the report waits for its turn.
FileReport analyseAndReport(const QString& path, const Settings& settings, const OxelResultSet& firstResults,
                            Img::PlanePool& pool)
{
    const std::unique_ptr<FileWork> work = analyseFile(path, settings, firstResults, pool);
    FileReport done;
    done.block = report(*work, settings);
    done.diagnostics = work->diagnostics;
    done.status = work->status;
    return done;
}

// Whether the command line asks for pictures, looked for before Qt parses it because it decides
// which application to make.
bool drawsPictures(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView arg(argv[i]);
        if (arg == "--")
            return false;
        if (arg == "--png" || arg.startsWith("--png="))
            return true;
    }
    return false;
}

// Pictures are drawn with the platform's fonts, which need a GUI application (none is shown).
// Without pictures the core application serves: the GUI one's platform plug-in and font set-up
// take longer to start and end than the analysis of a tube.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv)
{
    if (!drawsPictures(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any descriptor of the tool's own: an output may be written only through these.
    StartingOutputs::record();
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs the analysis on stored raw image files and prints, for each, what it found. A tube "
        "image gets the whole tube analysis: class and result code, every interface, the sample "
        "errors and the blood count. A frame of the label window's size (836 x 400) is a calibration "
        "label and gets the label analysis: outcome, edges, corrections and each level's positions "
        "and results. With several files each output file name takes the input's base name "
        "(out.png -> out-tube3.png)."));
    const QCommandLineOption helpOption = parser.addHelpOption();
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
    const QCommandLineOption jobsOption(
        QStringList{QStringLiteral("j"), QStringLiteral("jobs")},
        QStringLiteral("Files analysed at once (default: one per core, %1 here). The output is the same, in input order.")
            .arg(QThread::idealThreadCount()),
        QStringLiteral("N"));
    parser.addOptions({pngOption, xmlOption, ppmOption, truthOption, forceOption, jobsOption});
    // A bad option is a usage error like a bad value: one line and exit 2.
    if (!parser.parse(app->arguments())) {
        std::fprintf(stderr, "oxelanalyze: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        parser.showHelp(2);

    Settings settings;
    settings.png = parser.value(pngOption);
    settings.xml = parser.value(xmlOption);
    settings.truth = parser.value(truthOption);
    settings.forcePass = parser.isSet(forceOption);
    settings.several = files.size() > 1;
    settings.jobs = std::max(QThread::idealThreadCount(), 1);
    if (parser.isSet(jobsOption)) {
        bool number = false;
        const int jobs = parser.value(jobsOption).toInt(&number);
        if (!number || jobs < 1 || jobs > MAX_JOBS) {
            fail(QStringLiteral("-j ") + parser.value(jobsOption), QStringLiteral("needs a number of files from 1 to %1").arg(MAX_JOBS));
            return 2;
        }
        settings.jobs = jobs;
    }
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
    // An output option given an empty name would write nothing. With several files each output's
    // name is made from the one given, which must be a file's name.
    for (const QCommandLineOption& output : {pngOption, xmlOption}) {
        if (!parser.isSet(output))
            continue;
        const QString option = QStringLiteral("--") + output.names().constFirst();
        const QString given = parser.value(output);
        if (given.isEmpty()) {
            fail(option, OutputPrefix::problem(given));
            return 2;
        }
        const QString what = settings.several ? OutputPrefix::problem(given) : QString();
        if (!what.isEmpty()) {
            fail(option + QLatin1Char(' ') + given,
                 what + QStringLiteral("; with several files each needs an output file of its own"));
            return 2;
        }
    }
    for (const QString& given : {settings.png, settings.xml}) {
        const QString clash = given.isEmpty() ? QString() : outputClash(files, given, settings.several);
        if (!clash.isEmpty()) {
            std::fprintf(stderr, "oxelanalyze: %s\n", qPrintable(clash));
            return 2;
        }
    }
    // Nothing is written over a file that is read, nor one output over the other.
    QList<SharedFiles::Output> outputs;
    for (const QString& input : files) {
        for (const auto& [option, given] : {std::pair{QStringLiteral("--png"), settings.png},
                                            std::pair{QStringLiteral("--xml"), settings.xml}}) {
            if (!given.isEmpty())
                outputs.append({option, given, outputPath(given, input, settings.several)});
        }
    }
    const QString shared = SharedFiles::problem(outputs, files, settings.truth);
    if (!shared.isEmpty()) {
        std::fprintf(stderr, "oxelanalyze: %s\n", qPrintable(shared));
        return 2;
    }

    Log::Instance()->setLogLevel(QStringLiteral("OFF"));

    // Every tube's result set is a copy of the process's first one, as the sample record's set is
    // (whose errors are never terminal); each analysis resets its own. The plane pool hands the
    // image planes from one analysis to the next, one set per analysis in flight.
    const OxelResultSet firstResults(QStringLiteral("SampleData"));
    Img::PlanePool pool(size_t(settings.jobs));
    int status = 0;
    bool printing = true;
    const SilencedStderr silenced;
    runInOrder(
        int(files.size()), settings.jobs,
        [&](int i) { return analyseAndReport(files.at(i), settings, firstResults, pool); },
        [&](const FileReport& done) {
            // After a failed write the report stops: what followed would leave a gap in it.
            QString why;
            if (!done.block.isEmpty() && printing &&
                !StandardOutput::print((settings.several ? done.block + QLatin1Char('\n') : done.block).toLocal8Bit(), &why)) {
                printing = false;
                silenced.writeOriginal(failure(QStringLiteral("standard output"), QStringLiteral("cannot be written: ") + why));
                status = 1;
            }
            silenced.writeOriginal(done.diagnostics);
            if (done.status != 0)
                status = done.status;
        });
    return status;
}
