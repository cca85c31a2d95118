// The sheet tools oxellcdsheet and oxelfontsheet and the printout tool oxelprintsample run as
// programs: what they write, and a terminal that shows their report and their errors but none of
// the program's debug lines.
#include "support/HangBound.h"
#include "support/SpecialFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct SheetRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs build/tools/`tool` on `arguments`, in `folder` when one is given. Qt warns on its debug
// output when XDG_RUNTIME_DIR is unset, so the variable is taken away to make sure the tool drops
// that output.
SheetRun runSheetTool(const char* tool, const QStringList& arguments, const QString& folder = QString())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/") + QLatin1String(tool), arguments);
    EXPECT_TRUE(process.waitForFinished(HANG_BOUND_MS)) << tool;
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << tool;
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The lines of `text` that `line` does not match, each with its line end.
QByteArray linesNotMatching(const QByteArray& text, const QRegularExpression& line)
{
    QByteArray strays;
    for (const QByteArray& each : text.split('\n')) {
        if (!each.isEmpty() && !line.match(QString::fromUtf8(each)).hasMatch())
            strays += each + '\n';
    }
    return strays;
}

// What oxellcdsheet reports: a line for each sheet written and one for each screen with clipped
// texts.
const QRegularExpression LCD_REPORT(QStringLiteral("^(.+-[a-z]+\\.png: \\d+ screens in [A-Za-z]+|.+ \\([A-Za-z]+\\): clipped: .+)$"));

TEST(LcdSheetTool, WritesOneSheetPerLanguageThatQtsDefaultReaderOpens)
{
    QTemporaryDir dir;
    const SheetRun run = runSheetTool("oxellcdsheet", {dir.filePath(QStringLiteral("sheet.png"))});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The report alone: no debug line on either output.
    EXPECT_EQ(run.err.toStdString(), "");
    EXPECT_EQ(linesNotMatching(run.out, LCD_REPORT).toStdString(), "");
    EXPECT_EQ(run.out.count(" screens in "), 5) << run.out.toStdString();

    const QStringList expected = {"sheet-english.png", "sheet-french.png", "sheet-german.png", "sheet-italian.png",
                                  "sheet-spanish.png"};
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
    QImage first;
    for (const QString& name : expected) {
        QImageReader reader(dir.filePath(name));
        const QImage sheet = reader.read();
        ASSERT_FALSE(sheet.isNull()) << name.toStdString() << ": " << reader.errorString().toStdString();
        EXPECT_LE(sheet.width(), 8192) << name.toStdString();
        EXPECT_LE(sheet.height(), 8192) << name.toStdString();
        if (first.isNull())
            first = sheet;
        else
            EXPECT_NE(sheet, first) << name.toStdString() << " shows the same screens as " << expected[0].toStdString();
    }
}

// The font sheet writes its sheet without a word, and a sheet that cannot be written (its folder
// is missing) is an error line with the reason, for each sheet, with no debug line around it.
TEST(SheetTools, TheTerminalShowsTheErrorsButNoDebugLine)
{
    QTemporaryDir dir;
    // Matches no line.
    const QRegularExpression noLine(QStringLiteral("$^"));
    const struct {
        const char* tool;
        QString output;
        int exitCode;
        QRegularExpression errorLine;
        int errors;
        QRegularExpression reportLine;
    } cases[] = {
        {"oxelfontsheet", dir.filePath(QStringLiteral("fonts.png")), 0, noLine, 0, noLine},
        {"oxelfontsheet", dir.filePath(QStringLiteral("missing/fonts.png")), 1,
         QRegularExpression(QStringLiteral("^oxelfontsheet: cannot write .+/missing/fonts\\.png: .+$")), 1, noLine},
        {"oxellcdsheet", dir.filePath(QStringLiteral("missing/sheet.png")), 1,
         QRegularExpression(QStringLiteral("^oxellcdsheet: cannot write .+/missing/sheet-[a-z]+\\.png: .+$")), 5,
         LCD_REPORT},
    };
    for (const auto& c : cases) {
        const SheetRun run = runSheetTool(c.tool, {c.output});
        const std::string what = std::string(c.tool) + " " + c.output.toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << what;
        EXPECT_EQ(linesNotMatching(run.err, c.errorLine).toStdString(), "") << what;
        EXPECT_EQ(run.err.count('\n'), c.errors) << what << ":\n" << run.err.toStdString();
        EXPECT_EQ(linesNotMatching(run.out, c.reportLine).toStdString(), "") << what;
    }
    EXPECT_FALSE(QImageReader(dir.filePath(QStringLiteral("fonts.png"))).read().isNull());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("fonts.png")});
}

// The printout tool names the picture and transcript of each printer's page, one to a line, and
// a folder it cannot write in is one error line; neither run shows a debug line.
TEST(PrintSampleTool, NamesThePrintoutsItWroteOrWhyNotAndNoDebugLine)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("printouts"));
    SheetRun run = runSheetTool("oxelprintsample", {folder});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.toStdString(), "");
    const QStringList files = {QStringLiteral("internal-0001.png"), QStringLiteral("internal-0001.txt"),
                               QStringLiteral("external-0001.png"), QStringLiteral("external-0001.txt")};
    EXPECT_EQ(run.out.toStdString(), (folder + QLatin1Char('/') + files.join(QLatin1Char('\n') + folder + QLatin1Char('/')) +
                                      QLatin1Char('\n')).toStdString());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{files[2], files[3], files[0], files[1]}));

    // A folder that cannot be made: a file stands where it would be.
    QFile file(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    run = runSheetTool("oxelprintsample", {file.fileName() + QStringLiteral("/printouts")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(linesNotMatching(run.err, QRegularExpression(QStringLiteral("^oxelprintsample: cannot write .+: .+$"))).toStdString(), "");
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), "");
}

// The sheets' names are made from the one given, so it must be a file's name: not empty, no open
// stream, device or named pipe (whose "/dev/null" would make "/dev/null-english.png"), no folder.
// `--help` is answered with the usage. The tool runs in the test's folder, where a name refused
// in error would have made its sheets.
TEST(LcdSheetTool, ANameNoSheetCanBeNamedFromIsAUsageErrorAndHelpGivesTheUsage)
{
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("null"));
    ASSERT_TRUE(makeNullDevice(device));
    const QString stream = dir.filePath(QStringLiteral("stream"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/stdout"), stream));
    const QString folder = dir.filePath(QStringLiteral("sheets"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    const QString tail = QStringLiteral("; each language's sheet needs a file of its own\n");
    const struct {
        QString given;
        QString err;
    } cases[] = {
        {QString(), QStringLiteral("oxellcdsheet: OUTPUT.png: needs a file name\n")},
        {device, QStringLiteral("oxellcdsheet: %1: is a device or a named pipe").arg(device) + tail},
        {stream, QStringLiteral("oxellcdsheet: %1: names an open stream").arg(stream) + tail},
        {folder, QStringLiteral("oxellcdsheet: %1: is a folder").arg(folder) + tail},
        {folder + QLatin1Char('/'), QStringLiteral("oxellcdsheet: %1/: is a folder").arg(folder) + tail},
        {QStringLiteral("."), QStringLiteral("oxellcdsheet: .: is a folder") + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        const SheetRun run = runSheetTool("oxellcdsheet", {c.given}, dir.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out.toStdString(), "");
        EXPECT_EQ(run.err.toStdString(), c.err.toStdString());
    }
    for (const char* help : {"--help", "-h"}) {
        const SheetRun run = runSheetTool("oxellcdsheet", {QLatin1String(help)}, dir.path());
        EXPECT_EQ(run.exitCode, 0) << help;
        EXPECT_EQ(run.out.toStdString(), "usage: oxellcdsheet OUTPUT.png (writes OUTPUT-LANGUAGE.png for each language)\n");
        EXPECT_EQ(run.err.toStdString(), "") << help;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString(),
              before.join(QLatin1Char(' ')).toStdString());
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// Both sheet tools answer help with their usage and a mistyped option with the usage as an error,
// and neither writes a file named after the option in the folder they run in.
TEST(SheetTools, HelpGivesTheUsageAndAnUnknownOptionIsAUsageError)
{
    QTemporaryDir dir;
    const QByteArray fontUsage = "usage: oxelfontsheet OUTPUT.png [TEXT]\n";
    const QByteArray lcdUsage = "usage: oxellcdsheet OUTPUT.png (writes OUTPUT-LANGUAGE.png for each language)\n";
    const struct {
        const char* tool;
        const char* argument;
        int exitCode;
        QByteArray out;
        QByteArray err;
    } cases[] = {
        {"oxelfontsheet", "--help", 0, fontUsage, ""},
        {"oxelfontsheet", "-h", 0, fontUsage, ""},
        {"oxelfontsheet", "-x", 2, "", "oxelfontsheet: -x: unknown option\n" + fontUsage},
        {"oxellcdsheet", "--png", 2, "", "oxellcdsheet: --png: unknown option\n" + lcdUsage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.argument);
        const SheetRun run = runSheetTool(c.tool, {QLatin1String(c.argument)}, dir.path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out.toStdString(), c.out.toStdString());
        EXPECT_EQ(run.err.toStdString(), c.err.toStdString());
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

}  // namespace
