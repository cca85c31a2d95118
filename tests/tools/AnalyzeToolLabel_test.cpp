// The analysis tool oxelanalyze on calibration-label frames: the label analysis, as the library
// gives it for the same file.
#include "AnalyzeToolRun.h"
#include "support/SpecialFiles.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/Cal.h"
#include "ifinder/FullCal.h"
#include "images/CalLabelScene.h"
#include "images/SceneRenderer.h"

#include <QDomDocument>
#include <QImage>

namespace {

// Interface names in the order the position arrays use them: index k pairs positions[k] with the
// truth key "level<L>.<name>" and with the printed line "I<k+1> <name>", so k = 6 on the first
// level reads "level1.closure" and prints as I7.
const char* const NAMES[7] = {"meniscus", "pltPlasma", "lmPlt", "gransLm", "rbcGrans", "floatBottom", "closure"};

// A rendered label written as base.raw with its truth beside it.
QString writeLabel(const QTemporaryDir& dir, const QString& name, double tiltDegrees)
{
    // Only the tilt differs from a default label scene, and the frame takes the scene's own pixels
    // per mm; writeScene signals success with an empty string, and the tests look for the truth
    // beside the file as "<base>.truth.json".
    CalLabelScene label;
    label.tiltDegrees = tiltDegrees;
    RenderOptions options;
    options.ppm = label.ppm;
    options.noiseSigma = 8;
    const QString base = dir.filePath(name);
    EXPECT_TRUE(SceneRenderer::writeScene(label, options, base).isEmpty());
    return base + QStringLiteral(".raw");
}

// What the label analysis itself makes of the file, with the truth's positions as the preset
// when it is given.
struct LibraryLabel {
    // Members are built in declaration order, and the initializer list needs that order: the
    // environment before the frame read with it, the frame and preset before the FullCal that
    // takes them, the FullCal before analyze() gives outcome.
    Cal current;
    Cal preset;
    ImageEnvironment environment;
    RawImage frame;
    FullCal label;
    FullCal::e_cal_vals outcome;

    // The analysis runs once, inside the constructor, at 44.0 pixels per mm, the scale the tool's
    // report is expected to print as "44.00".
    LibraryLabel(const QString& raw, const QString& truthPath)
        : frame(raw, environment), label(&frame, current, presetFrom(truthPath, preset), 44.0, false),
          outcome(label.analyze())
    {
    }

    // Static so it can run in the initializer list; it fills preset in place and returns it, so
    // the same object goes to FullCal. An empty path or a truth that does not read leaves preset
    // as constructed; l = 1, k = 2 reads "level2.lmPlt".
    static Cal& presetFrom(const QString& truthPath, Cal& preset)
    {
        SceneTruth truth;
        if (!truthPath.isEmpty() && SceneTruth::read(truthPath, truth))
            for (int l = 0; l < 3; ++l)
                for (int k = 0; k < 7; ++k)
                    FullCal::levelInterfaces(preset, FullCal::levels(l)).positions[k] = float(
                        truth.boundaries.value(QStringLiteral("level%1.%2").arg(l + 1).arg(QLatin1String(NAMES[k]))));
        return preset;
    }

    // The tool's lines for one level's positions.
    QString positionLines(int level)
    {
        QString lines;
        const QList<float>& positions = FullCal::levelInterfaces(current, FullCal::levels(level)).positions;
        for (int k = 0; k < 7; ++k)
            lines += QStringLiteral("      I%1 %2%3\n")
                         .arg(k + 1)
                         .arg(QString::fromLatin1(NAMES[k]).leftJustified(12))
                         .arg(QString::number(double(positions.at(k)), 'f', 1).rightJustified(7));
        return lines;
    }
};

// Indexed by the outcome's value, so outcome must be 0 to 3 and the names must follow the enum's
// order.
const char* const OUTCOMES[4] = {"PASSED", "LEVEL_FAILED", "LABEL_NOT_FOUND", "ANALYSIS_ERROR"};

QString resultLine(FullCal::e_cal_vals outcome)
{
    return QStringLiteral("  result: %1 %2\n").arg(int(outcome)).arg(QLatin1String(OUTCOMES[outcome]));
}

}  // namespace

// The tool gets the raw file alone and must find label.truth.json beside it; the library is given
// that same truth, so both start from one preset. Each tilt rewrites the same two files.
TEST(AnalyzeToolLabel, ALabelFrameGetsTheLabelAnalysisWithItsTruthAsThePreset)
{
    QTemporaryDir dir;
    for (const double tilt : {0.0, 0.6}) {
        SCOPED_TRACE(tilt);
        const QString raw = writeLabel(dir, QStringLiteral("label"), tilt);
        const QString truth = dir.filePath(QStringLiteral("label.truth.json"));
        const ToolRun run = analyzeTool({raw});
        ASSERT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();

        LibraryLabel library(raw, truth);
        // Only these two outcomes mean the label was analysed, so only then are the report's
        // positions worth comparing.
        ASSERT_TRUE(library.outcome == FullCal::PASSED || library.outcome == FullCal::LEVEL_FAILED);
        EXPECT_TRUE(run.out.startsWith(raw + QStringLiteral("\n  class: calibration label\n") +
                                       resultLine(library.outcome)))
            << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("  scale: 44.00 pixels per mm\n  preset positions: ") + truth));
        EXPECT_TRUE(run.out.contains(QStringLiteral("  corrections: encoder %1 counts")
                                         .arg(library.label.recommendedEncoderCorrection())))
            << run.out.toStdString();
        for (int level = 0; level < 3; ++level)
            EXPECT_TRUE(run.out.contains(library.positionLines(level))) << level << run.out.toStdString();
        // One results heading per level, three in all.
        EXPECT_EQ(run.out.count(QStringLiteral("    results:\n      CBC Results: result, value before calibration (-99: none)\n")), 3);
    }
}

// The copy alone.raw has no truth beside it, so the tool has no preset, and the library side gets
// an empty truth path to match.
TEST(AnalyzeToolLabel, WithoutATruthEveryLevelIsComparedWithMinusOneAndABadTruthIsRefused)
{
    QTemporaryDir dir;
    const QString raw = writeLabel(dir, QStringLiteral("label"), 0);
    const QString alone = dir.filePath(QStringLiteral("alone.raw"));
    ASSERT_TRUE(QFile::copy(raw, alone));
    const ToolRun run = analyzeTool({alone});
    EXPECT_EQ(run.exitCode, 0);
    LibraryLabel library(alone, QString());
    EXPECT_TRUE(run.out.contains(resultLine(library.outcome))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(
        QStringLiteral("  preset positions: none (no label truth beside the file): every level is compared with -1\n")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("  level 1: FAILED\n"))) << run.out.toStdString();

    // A truth given that is not a label's truth is bad input.
    const QString tubeTruth = dir.filePath(QStringLiteral("tube.truth.json"));
    // A readable truth whose kind is a tube's, and a path with nothing there, must both get exit 1
    // and the same single line.
    writeBytes(tubeTruth, "{\"kind\": \"spunTube\"}");
    const QString missing = dir.filePath(QStringLiteral("missing.truth.json"));
    for (const QString& truth : {tubeTruth, missing}) {
        const ToolRun refused = analyzeTool({alone, QStringLiteral("--truth"), truth});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
        EXPECT_EQ(refused.err,
                  QStringLiteral("oxelanalyze: %1: is not a calibration label's truth file\n").arg(truth));
    }
    // The truth given is the preset; force-pass passes whatever the levels give.
    const ToolRun given = analyzeTool({alone, QStringLiteral("--truth"), dir.filePath(QStringLiteral("label.truth.json"))});
    // The library is built from the original raw, whose bytes equal the copy's, with the truth the
    // tool was given.
    EXPECT_TRUE(given.out.contains(resultLine(LibraryLabel(raw, dir.filePath(QStringLiteral("label.truth.json"))).outcome)));
    const ToolRun forced = analyzeTool({alone, QStringLiteral("--force-pass")});
    EXPECT_TRUE(forced.out.contains(resultLine(FullCal::PASSED))) << forced.out.toStdString();
}

TEST(AnalyzeToolLabel, ALabelAmongTubesKeepsItsBlockAndWritesItsPictureAndRecord)
{
    QTemporaryDir dir;
    const QString raw = writeLabel(dir, QStringLiteral("label"), 0);
    const QString spun = writeClass(dir, QStringLiteral("spun_tube"), 2);
    const QString png = dir.filePath(QStringLiteral("marked.png"));
    const QString xml = dir.filePath(QStringLiteral("record.xml"));
    const ToolRun all = analyzeTool({spun, raw, QStringLiteral("--png"), png, QStringLiteral("--xml"), xml});
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    // Splitting on blank lines drops the newline ending the label's block, which is added back
    // before comparing with its solo run.
    const QStringList blocks = all.out.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[1] + QLatin1Char('\n'), analyzeTool({raw}).out);

    // With two inputs each output name gains a dash and the input's base name: marked.png becomes
    // marked-label.png.
    const QImage picture(dir.filePath(QStringLiteral("marked-label.png")));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 836);
    EXPECT_GT(picture.height(), 400);

    QDomDocument doc;
    ASSERT_TRUE(bool(doc.setContent(readAll(dir.filePath(QStringLiteral("record-label.xml"))))));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("analysis"));
    const QDomElement record = root.firstChildElement(QStringLiteral("calLabel"));
    ASSERT_FALSE(record.isNull());
    EXPECT_EQ(record.attribute(QStringLiteral("name")), QStringLiteral("calLabel"));
    EXPECT_EQ(root.elementsByTagName(QStringLiteral("resultSet")).size(), 3);
}

// The reader exists before the tool starts, since the tool refuses a pipe nobody reads; isFifo
// then shows the pipe was written into, not replaced.
TEST(AnalyzeToolLabel, ALabelsRecordToANamedPipeIsWrittenInPlace)
{
    QTemporaryDir dir;
    const QString raw = writeLabel(dir, QStringLiteral("label"), 0);
    const QString pipe = dir.filePath(QStringLiteral("record"));
    ReadFifo record(pipe);
    ASSERT_TRUE(record.ok());
    const ToolRun run = analyzeTool({raw, QStringLiteral("--xml"), pipe});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(isFifo(pipe));
    QDomDocument doc;
    ASSERT_TRUE(bool(doc.setContent(record.finish())));
    EXPECT_FALSE(doc.documentElement().firstChildElement(QStringLiteral("calLabel")).isNull());
}
