// Runs the whole tube analysis on stored raw image files and shows what it found.
#include "AnalysisReport.h"
#include "RawInput.h"

#include "Log.h"
#include "Oxel.h"
#include "PoolTask.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/PlanePool.h"
#include "ifinder/RawImage.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// The analysis narrates every step on Qt's debug output, and the library's static start-up (the
// log and the configuration's sources) writes there before main: silenced from before any of it,
// so only the report goes out and a bad file leaves exactly one line on standard error.
__attribute__((constructor(101))) void silenceDebugOutput()
{
    qInstallMessageHandler(quiet);
}

// With several input files each output name takes the input's base name before its suffix
// ("out.png" and "tube3.raw" give "out-tube3.png"), so no file overwrites another's.
QString outputPath(const QString& given, const QString& input, bool several)
{
    if (!several)
        return given;
    const QFileInfo out(given);
    const QString suffix = out.suffix().isEmpty() ? QString() : QLatin1Char('.') + out.suffix();
    return out.path() + QLatin1Char('/') + out.completeBaseName() + QLatin1Char('-') +
           QFileInfo(input).completeBaseName() + suffix;
}

// Some finders write their result straight to standard error as well; while the analysis runs
// standard error goes nowhere, so the tool's own lines are all it carries.
class SilencedStderr {
public:
    SilencedStderr()
    {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~SilencedStderr()
    {
        std::fflush(stderr);
        if (saved >= 0) {
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
        }
    }
    SilencedStderr(const SilencedStderr&) = delete;
    SilencedStderr& operator=(const SilencedStderr&) = delete;

private:
    int saved = -1;
};

void fail(const QString& path, const QString& what)
{
    std::fprintf(stderr, "oxelanalyze: %s: %s\n", qPrintable(path), qPrintable(what));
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
        "Runs the whole tube analysis on stored raw image files and prints, for each, the tube class and "
        "result code, every interface, the sample errors and the blood count. With several files each "
        "output file name takes the input's base name (out.png -> out-tube3.png)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Raw image files."), QStringLiteral("FILE.raw..."));
    const QCommandLineOption pngOption(QStringLiteral("png"),
                                       QStringLiteral("Write the image with every found interface marked and labelled."),
                                       QStringLiteral("OUT.png"));
    const QCommandLineOption xmlOption(QStringLiteral("xml"),
                                       QStringLiteral("Write the interface record and result set as the records do."),
                                       QStringLiteral("OUT.xml"));
    const QCommandLineOption ppmOption(QStringLiteral("ppm"),
                                       QStringLiteral("Image scale in pixels per mm (default: the file's header, else %1).")
                                           .arg(Oxel::DEFAULT_PPM),
                                       QStringLiteral("P"));
    parser.addOption(pngOption);
    parser.addOption(xmlOption);
    parser.addOption(ppmOption);
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        parser.showHelp(2);
    bool ppmGiven = false;
    const double ppm = parser.value(ppmOption).toDouble(&ppmGiven);
    if (parser.isSet(ppmOption) && (!ppmGiven || !(ppm > 0))) {
        std::fprintf(stderr, "oxelanalyze: --ppm needs a positive number\n");
        return 2;
    }

    Log::Instance()->setLogLevel(QStringLiteral("OFF"));

    // One result set for every file, the first of the process as the sample record's set is; each
    // analysis resets it. The plane pool keeps the image planes from one file to the next.
    OxelResultSet results(QStringLiteral("SampleData"));
    BoxOInterfaces interfaces;
    Img::PlanePool pool;
    const bool several = files.size() > 1;
    int status = 0;
    for (const QString& path : files) {
        ImageEnvironment environment;
        RawImage frame(path, environment);
        const QString problem = RawInput::problem(path, frame);
        if (!problem.isEmpty()) {
            fail(path, problem);
            status = 1;
            continue;
        }
        if (parser.isSet(ppmOption))
            environment.ppm = ppm;
        else if (!environment.fromFile)
            environment.ppm = Oxel::DEFAULT_PPM;
        FullAnalysis analysis(&frame, interfaces, results, environment, &pool);
        FullAnalysis* running = &analysis;
        int code = FullAnalysis::ERROR;
        {
            const SilencedStderr silenced;
            code = runOnPool([running] { return running->full(); }).result();
        }

        std::fputs(qPrintable(AnalysisReport::text(path, code, interfaces, results, environment.ppm)), stdout);
        if (several)
            std::fputs("\n", stdout);
        std::fflush(stdout);
        if (parser.isSet(pngOption)) {
            const QString out = outputPath(parser.value(pngOption), path, several);
            if (!AnalysisReport::writeMarkedPng(analysis.image, interfaces, out)) {
                fail(out, QStringLiteral("cannot be written"));
                status = 1;
            }
        }
        if (parser.isSet(xmlOption)) {
            const QString out = outputPath(parser.value(xmlOption), path, several);
            if (!AnalysisReport::writeXml(interfaces, results, out)) {
                fail(out, QStringLiteral("cannot be written"));
                status = 1;
            }
        }
    }
    return status;
}
