// The analysis tool oxelanalyze run as a program on rendered raw files and on bad input.
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "scene/SceneClasses.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

ToolRun analyzeTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/oxelanalyze"), arguments);
    EXPECT_TRUE(tool.waitForFinished(60000));
    return {tool.exitCode(), tool.exitStatus() != QProcess::NormalExit, QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

// A renderer class written as a raw file in the tube window, with its header.
QString writeClass(const QTemporaryDir& dir, const QString& className, quint32 seed)
{
    ImageEnvironment environment{44.75};
    RawImage frame(2592, 200, 850, 0, environment);
    SceneClasses::standard().tube(className)->render(seed, frame);
    const QString path = dir.filePath(QStringLiteral("%1-%2.raw").arg(className).arg(seed));
    EXPECT_TRUE(frame.writeFile(path));
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(AnalyzeTool, GoodImagePrintsItsBlockAndWritesThePictureAndRecords)
{
    QTemporaryDir dir;
    const QString raw = writeClass(dir, QStringLiteral("spun_tube"), 3);
    const QString png = dir.filePath(QStringLiteral("marked.png"));
    const QString xml = dir.filePath(QStringLiteral("records.xml"));
    const ToolRun run = analyzeTool({raw, QStringLiteral("--png"), png, QStringLiteral("--xml"), xml});
    ASSERT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(raw + QLatin1Char('\n'))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("  class: human blood (tube type 0)\n")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("  result: 0 NO_ERROR\n"))) << run.out.toStdString();
    // The file's header gives the scale.
    EXPECT_TRUE(run.out.contains(QStringLiteral("mm at 44.75 pixels per mm")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("  sample errors:\n    none\n"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("    CBC Results:")));
    EXPECT_FALSE(run.out.contains(QStringLiteral("HCT:                    No Report"))) << run.out.toStdString();
    for (const char* name : {"Closure", "Meniscus", "Float Top", "Float Bottom", "Plt Plasma", "Lm Plt", "Rbc Grans"})
        EXPECT_FALSE(run.out.contains(QString::fromLatin1(name).leftJustified(18) + QStringLiteral("not found"))) << name;
    // A scale given replaces the header's.
    const ToolRun scaled = analyzeTool({raw, QStringLiteral("--ppm"), QStringLiteral("40")});
    EXPECT_TRUE(scaled.out.contains(QStringLiteral("mm at 40.00 pixels per mm"))) << scaled.out.toStdString();

    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 2592);
    EXPECT_GT(picture.height(), 200);

    QDomDocument doc;
    ASSERT_TRUE(bool(doc.setContent(readAll(xml))));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("analysis"));
    EXPECT_FALSE(root.firstChildElement(QStringLiteral("resultSet")).isNull());
    EXPECT_FALSE(root.firstChildElement(QStringLiteral("interfaces")).isNull());
}

TEST(AnalyzeTool, BadInputGivesOneLineAndAFailingExit)
{
    QTemporaryDir dir;
    const QByteArray good = readAll(writeClass(dir, QStringLiteral("reference_tube"), 1));
    const QString truncated = dir.filePath(QStringLiteral("truncated.raw"));
    writeBytes(truncated, good.left(good.size() / 2));
    const QString text = dir.filePath(QStringLiteral("notes.raw"));
    writeBytes(text, "These are notes, not an image.\n");
    // Without the header word a file is read as a headerless frame: one byte short is truncated.
    const QString headerless = dir.filePath(QStringLiteral("headerless.raw"));
    writeBytes(headerless, QByteArray(2 * 2592 * 200 - 1, '\x01'));
    const QString missing = dir.filePath(QStringLiteral("missing.raw"));
    for (const QString& path : {truncated, text, headerless, missing}) {
        const ToolRun run = analyzeTool({path});
        ASSERT_FALSE(run.crashed) << path.toStdString();
        EXPECT_NE(run.exitCode, 0) << path.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("oxelanalyze: ") + path + QStringLiteral(": ")))
            << run.err.toStdString();
    }
    const ToolRun badScale = analyzeTool({truncated, QStringLiteral("--ppm"), QStringLiteral("none")});
    EXPECT_EQ(badScale.exitCode, 2);
    EXPECT_EQ(badScale.err, QStringLiteral("oxelanalyze: --ppm needs a positive number\n"));
}

TEST(AnalyzeTool, EachFileGivesTheSameBlockAloneAsAmongOthers)
{
    QTemporaryDir dir;
    const QString reference = writeClass(dir, QStringLiteral("reference_tube"), 2);
    const QString spun = writeClass(dir, QStringLiteral("spun_tube"), 5);
    const QString unspun = writeClass(dir, QStringLiteral("float_not_descended"), 4);
    const QString bad = dir.filePath(QStringLiteral("missing.raw"));
    const ToolRun all = analyzeTool({spun, reference, bad, unspun, spun});
    ASSERT_FALSE(all.crashed);
    EXPECT_NE(all.exitCode, 0);
    EXPECT_EQ(all.err.count(QLatin1Char('\n')), 1);
    const QStringList blocks = all.out.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(blocks.size(), 4) << all.out.toStdString();
    const QString files[] = {spun, reference, unspun, spun};
    for (int i = 0; i < 4; ++i) {
        const ToolRun alone = analyzeTool({files[i]});
        EXPECT_EQ(alone.exitCode, 0);
        EXPECT_EQ(blocks[i] + QLatin1Char('\n'), alone.out) << files[i].toStdString();
    }
    EXPECT_TRUE(blocks[2].contains(QStringLiteral("  result: 5 SPIN\n")));
    EXPECT_TRUE(blocks[2].contains(QStringLiteral("7 Float Not Descended"))) << blocks[2].toStdString();
}
