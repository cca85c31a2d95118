// Writes every scene class (the tube classes, the empty rotor, the rod and the label) as raw image files with their truth and PNG previews.
#include "images/CalLabelScene.h"
#include "images/CalRodScene.h"
#include "images/EmptyRotorScene.h"
#include "images/SceneRenderer.h"
#include "images/SpunTubeScene.h"
#include "images/TubeClassScenes.h"
#include "Log.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <tuple>

namespace {
// Discards every message passed to it.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

// Exits with 2 on wrong arguments, 1 when the folder cannot be made or any scene reports a
// problem, and 0 otherwise.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Renders synthetic scenes: spun_tube, unspun_tube, float_not_descended, reference_tube, porcine_tube, "
        "empty_rotor, cal_rod "
        "and cal_label, each as .raw, .truth.json and .png."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where to write the files."));
    const QCommandLineOption noise(QStringLiteral("noise"), QStringLiteral("Noise sigma in 12-bit units."),
                                   QStringLiteral("sigma"), QStringLiteral("0"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Noise seed."), QStringLiteral("n"),
                                  QStringLiteral("1"));
    const QCommandLineOption tilt(QStringLiteral("tilt"), QStringLiteral("Tilt of the calibration label in degrees."),
                                  QStringLiteral("degrees"), QStringLiteral("0"));
    // This option has no default; the seeded layout is used only when it is given.
    const QCommandLineOption layout(QStringLiteral("layout"),
                                    QStringLiteral("Draw the tubes' layout, noise and exposure from this seed instead "
                                                   "of the typical layout."),
                                    QStringLiteral("n"));
    parser.addOption(noise);
    parser.addOption(layout);
    parser.addOption(seed);
    parser.addOption(tilt);
    parser.process(app);
    // Exactly one folder is accepted; showHelp prints the help and exits with code 2.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    const QDir folder(parser.positionalArguments().first());
    // mkpath(".") creates the folder together with any missing parents, and failing here exits
    // before any scene is written.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }
    // The file and image layers narrate every step; only the outcome matters here.
    qInstallMessageHandler(quiet);
    Log::Instance()->setLogLevel(QStringLiteral("OFF"));

    RenderOptions options;
    options.noiseSigma = parser.value(noise).toDouble();
    // toUInt gives 0 for text that is not a number, so such a seed silently becomes 0.
    options.seed = parser.value(seed).toUInt();
    SpunTubeParams params = SpunTubeParams::typical();
    // A drawn layout replaces the typical parameters and brings its own noiseSigma, so --noise has
    // no effect together with --layout, while --seed still applies.
    if (parser.isSet(layout)) {
        params = SpunTubeParams::draw(parser.value(layout).toUInt());
        options.noiseSigma = params.noiseSigma;
    }
    // All five tube scenes are built from the same params, so each tube class shares one layout.
    const SpunTubeScene tube(params);
    const SpunTubeScene unspun = unspunTubeScene(params);
    const SpunTubeScene floatUp = floatNotDescendedScene(params);
    const SpunTubeScene reference = referenceTubeScene(params);
    const SpunTubeScene porcine = porcineTubeScene(params);
    const EmptyRotorScene rotor;
    const CalRodScene rod;
    // Not const, because its tilt is set from the option after construction.
    CalLabelScene label;
    label.tiltDegrees = parser.value(tilt).toDouble();
    // A copy of the options with the label's own ppm, so the label renders at its own scale with
    // the same noise and seed.
    RenderOptions labelOptions = options;
    labelOptions.ppm = label.ppm;
    int failures = 0;
    // Each entry pairs a file name with a scene, through the Scene base pointer, and the options
    // to render it with; the label is the only entry that uses labelOptions.
    for (const auto& [name, scene, sceneOptions] :
         {std::tuple<const char*, const Scene*, const RenderOptions*>{"spun_tube", &tube, &options},
          std::tuple<const char*, const Scene*, const RenderOptions*>{"unspun_tube", &unspun, &options},
          std::tuple<const char*, const Scene*, const RenderOptions*>{"float_not_descended", &floatUp, &options},
          std::tuple<const char*, const Scene*, const RenderOptions*>{"reference_tube", &reference, &options},
          std::tuple<const char*, const Scene*, const RenderOptions*>{"porcine_tube", &porcine, &options},
          std::tuple<const char*, const Scene*, const RenderOptions*>{"empty_rotor", &rotor, &options},
          std::tuple<const char*, const Scene*, const RenderOptions*>{"cal_rod", &rod, &options},
          std::tuple<const char*, const Scene*, const RenderOptions*>{"cal_label", &label, &labelOptions}}) {
        const QString base = folder.filePath(QLatin1String(name));
        // writeScene writes base plus the .raw, .truth.json and .png files and returns the
        // problems found; an empty list means the files were written and verified.
        const QStringList problems = SceneRenderer::writeScene(*scene, *sceneOptions, base);
        std::printf("%s: %s\n", qPrintable(base), problems.isEmpty() ? "written and verified" : "FAILED");
        for (const QString& problem : problems)
            std::printf("  %s\n", qPrintable(problem));
        // Counts the scenes that have problems; a failure does not stop the loop, so every scene
        // is still attempted.
        failures += problems.isEmpty() ? 0 : 1;
    }
    return failures ? 1 : 0;
}
