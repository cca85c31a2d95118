// The analysis tool oxelanalyze run as a program on rendered tube files and on bad input.
#include "AnalyzeToolRun.h"
#include "support/SpecialFiles.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Patch.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QImage>
#include <QMap>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>

#include <unistd.h>


// A spun tube rendered from seed 3 is analysed with both outputs asked for; the report, the
// picture and the records are each checked, and standard error must stay empty.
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
    // The block opens with the input path on a line of its own, which later tests rely on to split
    // and match blocks.
    EXPECT_TRUE(run.out.startsWith(raw + QLatin1Char('\n'))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("  class: human blood (tube type 0)\n")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("  result: 0 NO_ERROR\n"))) << run.out.toStdString();
    // The file's header gives the scale.
    EXPECT_TRUE(run.out.contains(QStringLiteral("mm at 44.75 pixels per mm")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("  sample errors:\n    none\n"))) << run.out.toStdString();
    // The blood count's heading says what each row's two numbers are.
    EXPECT_TRUE(run.out.contains(QStringLiteral("    CBC Results: result, value before calibration (-99: none)\n")))
        << run.out.toStdString();
    // HCT must carry a value and no interface may be reported missing; names are padded to 18
    // columns, so "Closure" is followed by 11 spaces before "not found".
    EXPECT_FALSE(run.out.contains(QStringLiteral("HCT:                    No Report"))) << run.out.toStdString();
    for (const char* name : {"Closure", "Meniscus", "Float Top", "Float Bottom", "Plt Plasma", "Lm Plt", "Rbc Grans"})
        EXPECT_FALSE(run.out.contains(QString::fromLatin1(name).leftJustified(18) + QStringLiteral("not found"))) << name;
    // A scale given replaces the header's.
    const ToolRun scaled = analyzeTool({raw, QStringLiteral("--ppm"), QStringLiteral("40")});
    EXPECT_TRUE(scaled.out.contains(QStringLiteral("mm at 40.00 pixels per mm"))) << scaled.out.toStdString();

    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    // The picture keeps the frame's 2592 columns and is taller than its 200 rows, holding more
    // than the frame alone.
    EXPECT_EQ(picture.width(), 2592);
    EXPECT_GT(picture.height(), 200);

    QDomDocument doc;
    ASSERT_TRUE(bool(doc.setContent(readAll(xml))));
    const QDomElement root = doc.documentElement();
    // One XML document whose root holds at least a resultSet and an interfaces element.
    EXPECT_EQ(root.tagName(), QStringLiteral("analysis"));
    EXPECT_FALSE(root.firstChildElement(QStringLiteral("resultSet")).isNull());
    EXPECT_FALSE(root.firstChildElement(QStringLiteral("interfaces")).isNull());
}

// Each kind of bad file must give a non-zero exit, nothing on standard output and exactly one line
// on standard error that starts with the path.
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
    // A headerless frame of 2592 x 200 two-byte pixels is 2 * 2592 * 200 = 1036800 bytes; this
    // file has 1036799, so it cannot be whole.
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
}

// Opening a named pipe for reading would wait for a writer that never comes; the test expects the
// refusal at once, and a hang would fail runProgram's two-minute wait.
TEST(AnalyzeTool, AnInputThatIsNoRegularFileIsRefusedWithTheReasonAndWithoutWaiting)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.raw"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString device = dir.filePath(QStringLiteral("null.raw"));
    ASSERT_TRUE(makeNullDevice(device));
    struct Case {
        QString path;
        const char* reason;
    };
    // Each kind of path has its own reason after "cannot be read:", and standard error must equal
    // that one line exactly, with exit 1.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing.raw")), "cannot be read: no such file or directory"},
        {dir.path(), "cannot be read: it is a directory"},
        {pipe, "cannot be read: it is a named pipe, not a regular file"},
        {device, "cannot be read: it is a device, not a regular file"},
    };
    for (const Case& c : cases) {
        const ToolRun run = analyzeTool({c.path});
        ASSERT_FALSE(run.crashed) << c.path.toStdString();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err, QStringLiteral("oxelanalyze: %1: %2\n").arg(c.path, QLatin1String(c.reason)));
    }
}

// Usage errors exit with 2, unlike bad input's 1: an unknown option, an option with no file name
// after it, and an empty name in either the joined or the separate form.
TEST(AnalyzeTool, ABadOptionIsAUsageErrorWithExitTwo)
{
    QTemporaryDir dir;
    const QString raw = writeClass(dir, QStringLiteral("spun_tube"), 5);
    // An output given an empty name would write nothing.
    for (const QStringList& arguments :
         {QStringList{raw, QStringLiteral("--bogus")}, QStringList{raw, QStringLiteral("--png")},
          QStringList{QStringLiteral("--xml="), raw}, QStringList{QStringLiteral("--png="), raw},
          QStringList{raw, QStringLiteral("--xml"), QString()}}) {
        const ToolRun run = analyzeTool(arguments);
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("oxelanalyze: "))) << run.err.toStdString();
    }
    // The unknown option is quoted without its dashes; an empty joined value is reported by the
    // option's name alone.
    EXPECT_EQ(analyzeTool({QStringLiteral("--bogus")}).err, QStringLiteral("oxelanalyze: Unknown option 'bogus'.\n"));
    EXPECT_EQ(analyzeTool({QStringLiteral("--xml="), raw}).err, QStringLiteral("oxelanalyze: --xml: needs a file name\n"));
    // Help is not an error: exit 0, with the usage text on standard output.
    const ToolRun help = analyzeTool({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--xml <OUT.xml>"))) << help.out.toStdString();
}

// Special files given as outputs must be written in place; the pipe's reader is set up before the
// tool starts.
TEST(AnalyzeTool, OutputsToADeviceOrANamedPipeAreWrittenInPlace)
{
    QTemporaryDir dir;
    const QString raw = writeClass(dir, QStringLiteral("spun_tube"), 3);
    const QString device = dir.filePath(QStringLiteral("null"));
    ASSERT_TRUE(makeNullDevice(device));
    const QString pipe = dir.filePath(QStringLiteral("records"));
    ReadFifo records(pipe);
    ASSERT_TRUE(records.ok());
    const ToolRun run = analyzeTool({raw, QStringLiteral("--png"), device, QStringLiteral("--xml"), pipe});
    ASSERT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Still a character device and still a named pipe after the run, so the tool opened them
    // rather than putting regular files in their place.
    EXPECT_TRUE(isCharDevice(device));
    EXPECT_TRUE(isFifo(pipe));
    QDomDocument doc;
    ASSERT_TRUE(bool(doc.setContent(records.finish())));
    EXPECT_FALSE(doc.documentElement().firstChildElement(QStringLiteral("interfaces")).isNull());
    // The device stays a device on the records' road too.
    const ToolRun toDevice = analyzeTool({raw, QStringLiteral("--xml"), device});
    EXPECT_EQ(toDevice.exitCode, 0) << toDevice.err.toStdString();
    EXPECT_TRUE(isCharDevice(device));
    // A pipe no process reads is refused in one line, not waited on.
    const QString unread = dir.filePath(QStringLiteral("unread"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(unread).constData(), 0600), 0);
    // With no reader the tool must fail at once with exit 1 and one line, and the pipe must remain
    // a pipe.
    const ToolRun refused = analyzeTool({raw, QStringLiteral("--xml"), unread});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, QStringLiteral("oxelanalyze: %1: cannot be written: no process reads the named pipe\n").arg(unread));
    EXPECT_TRUE(isFifo(unread));
}

// An output that is the file the shell opened for the tool's standard output or error, by any
// name: the stream's, the tool's own thread's descriptor folder, the calling shell's descriptor
// folder, or the file's own name.
TEST(AnalyzeTool, AnOutputNamedByTheToolsOwnStreamGoesWhereTheShellSentItBesideTheReport)
{
    QTemporaryDir dir;
    const QString raw = writeClass(dir, QStringLiteral("spun_tube"), 3);
    const QString file = dir.filePath(QStringLiteral("out.txt"));
    // shell only labels the trace; toStdout picks which stream is redirected into the file; mode
    // is how that stream opens it, Append keeping the earlier line and Truncate emptying the file.
    struct Case {
        const char* shell;
        // The output's name; empty where `script`, a shell command, runs the tool ("$0") on the
        // raw file ("$1").
        QString named;
        const char* script;
        bool toStdout;
        QIODevice::OpenMode mode;
    };
    // With exec the shell becomes the tool and keeps its process id, so $$ is the tool's own and
    // /proc/$$/task/$$/fd/1 names its main thread's standard output; without exec, /proc/$$/fd/1
    // is the parent shell's descriptor onto the same file.
    const Case cases[] = {
        {"--xml /dev/stdout >> out.txt", QStringLiteral("/dev/stdout"), nullptr, true, QIODevice::Append},
        {"--xml /dev/stdout > out.txt", QStringLiteral("/dev/stdout"), nullptr, true, QIODevice::Truncate},
        {"--xml out.txt > out.txt", file, nullptr, true, QIODevice::Truncate},
        {"exec tool --xml /proc/$$/task/$$/fd/1 >> out.txt", QString(), "exec \"$0\" \"$1\" --xml /proc/$$/task/$$/fd/1",
         true, QIODevice::Append},
        // The shell stays the tool's parent: the command after it keeps it from handing over.
        {"tool --xml /proc/$$/fd/1 > out.txt", QString(), "\"$0\" \"$1\" --xml /proc/$$/fd/1; exit $?", true,
         QIODevice::Truncate},
        // Standard error is where the analyses' own chatter is silenced.
        {"--xml /dev/stderr 2>> out.txt", QStringLiteral("/dev/stderr"), nullptr, false, QIODevice::Append},
        {"--xml /dev/fd/2 2> out.txt", QStringLiteral("/dev/fd/2"), nullptr, false, QIODevice::Truncate},
        {"--xml out.txt 2>> out.txt", file, nullptr, false, QIODevice::Append},
        {"tool --xml /proc/$$/fd/2 2>> out.txt", QString(), "\"$0\" \"$1\" --xml /proc/$$/fd/2; exit $?", false,
         QIODevice::Append},
    };
    // Each case starts from this one line, so after the run the file begins with it exactly when
    // the stream was opened for appending.
    const QByteArray earlier = "an earlier line\n";
    const QString blockStart = raw + QStringLiteral("\n  class: human blood (tube type 0)\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shell);
        writeBytes(file, earlier);
        const auto redirect = [&](QProcess& tool) {
            if (c.toStdout)
                tool.setStandardOutputFile(file, c.mode);
            else
                tool.setStandardErrorFile(file, c.mode);
        };
        // Under /bin/sh -c the words after the script become $0 and $1, the tool's path and the
        // raw file; otherwise the tool runs directly with the named output.
        const ToolRun run = c.script ? runProgram(QStringLiteral("/bin/sh"),
                                                  {QStringLiteral("-c"), QLatin1String(c.script), analyzeToolPath(), raw}, redirect)
                                     : analyzeTool({raw, QStringLiteral("--xml"), c.named}, redirect);
        ASSERT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QByteArray written = readAll(file);
        EXPECT_EQ(written.startsWith(earlier), c.mode == QIODevice::Append) << written.left(200).toStdString();
        // The records are cut out of whatever else the file holds: "</analysis>\n" is 12 bytes, so
        // end + 12 - begin spans from "<analysis>" through that closing newline.
        const qsizetype begin = written.indexOf("<analysis>");
        const qsizetype end = written.indexOf("</analysis>\n");
        ASSERT_GE(begin, 0) << written.left(200).toStdString();
        ASSERT_GT(end, begin);
        QDomDocument doc;
        ASSERT_TRUE(bool(doc.setContent(written.mid(begin, end + 12 - begin))));
        EXPECT_FALSE(doc.documentElement().firstChildElement(QStringLiteral("interfaces")).isNull());
        // The report goes to standard output as ever: into the file beside the records, or apart.
        const QString report = c.toStdout ? QString::fromUtf8(written) : run.out;
        EXPECT_TRUE(report.contains(blockStart)) << report.toStdString();
    }
}

// A descriptor the tool opened itself, such as the copy of standard error it keeps while the
// analyses run, is never an output: each number above the streams is refused or not open, and
// the original standard error gets the failure line alone.
TEST(AnalyzeTool, AnOutputNamingADescriptorTheToolOpenedItselfIsRefused)
{
    QTemporaryDir dir;
    const QString raw = writeClass(dir, QStringLiteral("spun_tube"), 3);
    const QString file = dir.filePath(QStringLiteral("err.txt"));
    const QRegularExpression refusal(
        QStringLiteral("^oxelanalyze: /dev/fd/[0-9]+: cannot be written: names a descriptor (this program opened "
                       "itself|that is not open|that is not open for writing)\n$"));
    // Set once any number tried turns out to be a descriptor the tool opened itself, so that
    // reason is exercised and not only "not open".
    bool ownSeen = false;
    for (int number = 3; number < 10; ++number) {
        // A descriptor this test would hand down is the tool's by inheritance, not its own.
        const int flags = ::fcntl(number, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            continue;
        const QString named = QStringLiteral("/dev/fd/%1").arg(number);
        SCOPED_TRACE(named.toStdString());
        // Standard error goes to a file so the refusal is read from where the tool's original
        // standard error points, and the anchored pattern shows nothing else was written there.
        const ToolRun run = analyzeTool({raw, QStringLiteral("--xml"), named},
                                        [&](QProcess& tool) { tool.setStandardErrorFile(file); });
        ASSERT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 1);
        const QString told = QString::fromUtf8(readAll(file));
        EXPECT_TRUE(refusal.match(told).hasMatch()) << told.left(300).toStdString();
        ownSeen = ownSeen || told.contains(QStringLiteral("opened itself"));
    }
    EXPECT_TRUE(ownSeen);
}

// Several inputs cannot share one open stream as an output, so this is a usage error with exit 2,
// whether named /dev/fd/1 or reached by a link into another process's descriptors.
TEST(AnalyzeTool, AStreamAsTheOutputOfSeveralFilesIsAUsageError)
{
    QTemporaryDir dir;
    const QStringList files{writeClass(dir, QStringLiteral("spun_tube"), 3), writeClass(dir, QStringLiteral("spun_tube"), 4)};
    // Another process's descriptor too: here this test's thread's, through a link.
    const QString link = dir.filePath(QStringLiteral("stream"));
    // The link points at this test's own thread's standard output through /proc, a stream of a
    // process other than the tool.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/%1/task/%2/fd/1").arg(::getpid()).arg(::gettid()), link));
    for (const QString& named : {QStringLiteral("/dev/fd/1"), link}) {
        for (const char* option : {"--xml", "--png"}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(option), named).toStdString());
            const ToolRun run = analyzeTool(files + QStringList{QLatin1String(option), named});
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_TRUE(run.out.isEmpty());
            // The message names the option and the path as given, not where the link leads.
            EXPECT_EQ(run.err.toStdString(), QStringLiteral("oxelanalyze: %1 %2: names an open stream; with several "
                                                            "files each needs an output file of its own\n")
                                                 .arg(QLatin1String(option), named)
                                                 .toStdString());
        }
    }
}

// A device or a named pipe has no name to make each file's output from: the names made beside it
// would be new regular files (under /dev, for /dev/null). A folder's would be files beside it, or
// in it with no name before the input's ("DIR/" gives "DIR/-tube3.xml").
TEST(AnalyzeTool, ADeviceANamedPipeOrAFolderAsTheOutputOfSeveralFilesIsAUsageError)
{
    QTemporaryDir dir;
    const QStringList files{writeClass(dir, QStringLiteral("spun_tube"), 3), writeClass(dir, QStringLiteral("spun_tube"), 4)};
    const QString device = dir.filePath(QStringLiteral("null"));
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    const QString folder = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(makeNullDevice(device));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(folder));
    // The listing includes system entries so the device and the pipe appear in it; comparing it
    // after every case shows that nothing was created beside them.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    const struct {
        QString given;
        const char* what;
    } cases[] = {
        {device, "is a device or a named pipe"},
        {pipe, "is a device or a named pipe"},
        {folder, "is a folder"},
        {folder + QLatin1Char('/'), "is a folder"},
        {dir.filePath(QStringLiteral("none/")), "is a folder"},
    };
    // A trailing slash makes a path a folder even where nothing exists, as the "none/" case shows.
    for (const auto& c : cases) {
        for (const char* option : {"--xml", "--png"}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(option), c.given).toStdString());
            const ToolRun run = analyzeTool(files + QStringList{QLatin1String(option), c.given});
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_TRUE(run.out.isEmpty());
            EXPECT_EQ(run.err.toStdString(), QStringLiteral("oxelanalyze: %1 %2: %3; with several files each needs an "
                                                            "output file of its own\n")
                                                 .arg(QLatin1String(option), c.given, QLatin1String(c.what))
                                                 .toStdString());
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString(),
              before.join(QLatin1Char(' ')).toStdString());
    // The folder given as output must also stay empty.
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// The files in `folder` and what each holds.
QMap<QString, QByteArray> filesIn(const QString& folder)
{
    // Regular and system entries with their contents, so two snapshots differ when a file is
    // created, removed or rewritten.
    QMap<QString, QByteArray> held;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System))
        held.insert(name, readAll(QDir(folder).filePath(name)));
    return held;
}

// An output written over a file the tool reads would replace it before or while it is read; the
// same file is the same device and inode whatever the names, or the same path for a new name.
TEST(AnalyzeTool, AnOutputThatIsAFileTheToolReadsIsAUsageErrorNamingBoth)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    const QString raw = writeClass(dir, QStringLiteral("spun_tube"), 3);
    const QString link = dir.filePath(QStringLiteral("link.raw"));
    ASSERT_EQ(::symlink(QFile::encodeName(raw).constData(), QFile::encodeName(link).constData()), 0);
    const QString a = dir.filePath(QStringLiteral("a.raw"));
    const QString xa = dir.filePath(QStringLiteral("x-a.raw"));
    ASSERT_TRUE(QFile::copy(raw, a) && QFile::copy(raw, xa));
    // Only "{}", not a label truth; the expected exit 2 shows the same-file check comes before the
    // truth is judged, which would give exit 1.
    const QString truth = dir.filePath(QStringLiteral("label.truth.json"));
    writeBytes(truth, "{}\n");
    const QString missing = dir.filePath(QStringLiteral("missing.raw"));
    // For several inputs each output name gets a dash and the input's base name: --xml x.raw with
    // input a.raw gives x-a.raw, the second input, so the message names it. The last case reaches
    // the missing input's path through "sub/..".
    const struct {
        QStringList arguments;
        QString line;
    } cases[] = {
        {{raw, QStringLiteral("--png"), raw}, QStringLiteral("--png %1: is the same file as the input %1").arg(raw)},
        {{raw, QStringLiteral("--xml"), link}, QStringLiteral("--xml %1: is the same file as the input %2").arg(link, raw)},
        {{a, xa, QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--xml"), dir.filePath(QStringLiteral("x.raw"))},
         QStringLiteral("--xml %1: %2 is the same file as the input %2").arg(dir.filePath(QStringLiteral("x.raw")), xa)},
        {{raw, QStringLiteral("--truth"), truth, QStringLiteral("--png"), dir.filePath(QStringLiteral("out.png")),
          QStringLiteral("--xml"), truth},
         QStringLiteral("--xml %1: is the same file as the truth file %1").arg(truth)},
        {{missing, QStringLiteral("--xml"), dir.filePath(QStringLiteral("sub/../missing.raw"))},
         QStringLiteral("--xml %1: is the same file as the input %2").arg(dir.filePath(QStringLiteral("sub/../missing.raw")), missing)},
    };
    // Taken once; every refusal must leave the folder's files byte for byte as they were, so
    // nothing may be created or truncated.
    const QMap<QString, QByteArray> before = filesIn(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ToolRun run = analyzeTool(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_EQ(run.err.toStdString(), (QStringLiteral("oxelanalyze: ") + c.line + QLatin1Char('\n')).toStdString());
        EXPECT_TRUE(filesIn(dir.path()) == before);
    }
}

// The second output into one file would replace the first. Outputs written in place (a device,
// an open stream) keep both.
TEST(AnalyzeTool, TwoOutputsThatAreOneFileAreAUsageError)
{
    QTemporaryDir dir;
    const QString raw = writeClass(dir, QStringLiteral("spun_tube"), 3);
    const QString ab = dir.filePath(QStringLiteral("a-b.raw"));
    const QString b = dir.filePath(QStringLiteral("b.raw"));
    ASSERT_TRUE(QFile::copy(raw, ab) && QFile::copy(raw, b));
    const QString file = dir.filePath(QStringLiteral("out.dat"));
    writeBytes(file, "earlier\n");
    const QString link = dir.filePath(QStringLiteral("link.dat"));
    ASSERT_EQ(::symlink(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
    const QString fresh = dir.filePath(QStringLiteral("new.dat"));
    const QString prefix = dir.filePath(QStringLiteral("r"));
    const QString longer = dir.filePath(QStringLiteral("r-a"));
    // Derived names: --png r with a-b.raw gives r-a-b, and so does --xml r-a with b.raw, so a
    // clash can span two inputs as well as one.
    const struct {
        QStringList arguments;
        QString line;
    } cases[] = {
        {{raw, QStringLiteral("--xml"), fresh, QStringLiteral("--png"), fresh},
         QStringLiteral("--png %1 and --xml %1: would both write %1").arg(fresh)},
        {{raw, QStringLiteral("--png"), link, QStringLiteral("--xml"), file},
         QStringLiteral("--png %1 and --xml %2: would both write %1 and %2, one file").arg(link, file)},
        {{ab, b, QStringLiteral("--png"), prefix, QStringLiteral("--xml"), prefix},
         QStringLiteral("--png %1 and --xml %1: would both write %1-a-b").arg(prefix)},
        // Another input's name for the other option.
        {{ab, b, QStringLiteral("--png"), prefix, QStringLiteral("--xml"), longer},
         QStringLiteral("--png %1 and --xml %2: would both write %1-a-b").arg(prefix, longer)},
    };
    const QMap<QString, QByteArray> before = filesIn(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ToolRun run = analyzeTool(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_EQ(run.err.toStdString(), (QStringLiteral("oxelanalyze: ") + c.line +
                                          QStringLiteral("; each output needs a file of its own\n"))
                                             .toStdString());
        EXPECT_TRUE(filesIn(dir.path()) == before);
    }
    // A device written in place may take both outputs, and must still be a device afterwards.
    const QString device = dir.filePath(QStringLiteral("null"));
    ASSERT_TRUE(makeNullDevice(device));
    const ToolRun inPlace = analyzeTool({raw, QStringLiteral("--png"), device, QStringLiteral("--xml"), device});
    EXPECT_EQ(inPlace.exitCode, 0) << inPlace.err.toStdString();
    EXPECT_TRUE(isCharDevice(device));
    // Standard output sent to a file takes the report, the picture and the records one after another.
    const QString all = dir.filePath(QStringLiteral("all.out"));
    // Both outputs on /dev/stdout with standard output sent to one file: it must hold the PNG
    // signature, the end of the records and the report's class line.
    const ToolRun stream = analyzeTool({raw, QStringLiteral("--png"), QStringLiteral("/dev/stdout"), QStringLiteral("--xml"),
                                        QStringLiteral("/dev/stdout")},
                                       [&](QProcess& tool) { tool.setStandardOutputFile(all); });
    EXPECT_EQ(stream.exitCode, 0) << stream.err.toStdString();
    const QByteArray written = readAll(all);
    EXPECT_TRUE(written.contains("\x89PNG") && written.contains("</analysis>\n") && written.contains("  class: "))
        << written.left(200).toStdString();
}

// What the tool prints is its result: a report that does not reach standard output whole is a
// failure with the system's reason on standard error, given once, and the report stops there.
TEST(AnalyzeTool, AReportStandardOutputDoesNotTakeIsExitOneWithTheReason)
{
    QTemporaryDir dir;
    const QStringList files{writeClass(dir, QStringLiteral("spun_tube"), 3), writeClass(dir, QStringLiteral("spun_tube"), 4)};
    const QString report = dir.filePath(QStringLiteral("report.txt"));
    const QByteArray reportName = QFile::encodeName(report);
    const QString xml = dir.filePath(QStringLiteral("r.xml"));
    // Three ways standard output refuses the report: closed before the tool starts, opened
    // read-only on report.txt, and a regular file under a 200-byte size limit; the first two give
    // EBADF, the last EFBIG, and only the first asks for records.
    const struct {
        const char* shell;
        std::function<void(QProcess&)> setUp;
        int error;
        bool records;
    } cases[] = {
        {">&-", [](QProcess& tool) { tool.setChildProcessModifier([] { ::close(STDOUT_FILENO); }); }, EBADF, true},
        {"1<report.txt", [&](QProcess& tool) {
             // Runs in the child before the tool starts; reportName is captured by reference and
             // outlives the run, and dup2 puts the read-only descriptor at standard output.
             tool.setChildProcessModifier([&reportName] {
                 const int file = ::open(reportName.constData(), O_RDONLY);
                 ::dup2(file, STDOUT_FILENO);
             });
         },
         EBADF, false},
        // The first block alone is longer.
        {"> report.txt with a file-size limit", [&](QProcess& tool) {
             tool.setStandardOutputFile(report);
             limitFileSize(tool, 200);
         },
         EFBIG, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shell);
        // Emptied before each case so the size check sees only this run.
        writeBytes(report, "");
        QStringList arguments = files;
        if (c.records)
            arguments << QStringLiteral("--xml") << xml;
        const ToolRun run = analyzeTool(arguments, c.setUp);
        ASSERT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 1);
        // The reason is given once, as the whole of standard error, though two files' blocks were
        // due.
        EXPECT_EQ(run.err.toStdString(),
                  QStringLiteral("oxelanalyze: standard output: cannot be written: %1\n").arg(qt_error_string(c.error)).toStdString());
        if (c.error == EFBIG) {
            // Exactly the limit's 200 bytes reach the file.
            EXPECT_EQ(readAll(report).size(), 200);
        }
        // The outputs asked for are written all the same, each into its own file.
        for (const QString& input : files) {
            if (!c.records)
                continue;
            QDomDocument doc;
            // Each input gets its own records: r.xml with spun_tube-3.raw gives r-spun_tube-3.xml.
            const QString records = dir.filePath(QStringLiteral("r-%1.xml").arg(QFileInfo(input).completeBaseName()));
            EXPECT_TRUE(bool(doc.setContent(readAll(records)))) << records.toStdString();
            EXPECT_FALSE(doc.documentElement().firstChildElement(QStringLiteral("interfaces")).isNull());
        }
    }
}

TEST(AnalyzeTool, AnOutputCutShortByTheFileSizeLimitGivesTheSystemsReason)
{
    QTemporaryDir dir;
    const QString raw = writeClass(dir, QStringLiteral("spun_tube"), 3);
    const QString png = dir.filePath(QStringLiteral("marked.png"));
    const QString xml = dir.filePath(QStringLiteral("records.xml"));
    // Smaller than either output.
    const ToolRun run = analyzeTool({raw, QStringLiteral("--png"), png, QStringLiteral("--xml"), xml},
                                    [](QProcess& tool) { limitFileSize(tool, 1024); });
    ASSERT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1);
    const QString tooLarge = qt_error_string(EFBIG);
    // One line per output, picture first, then records, both with the system's text for EFBIG; %3
    // fills in twice.
    EXPECT_EQ(run.err.toStdString(), QStringLiteral("oxelanalyze: %1: cannot be written: %3\n"
                                                    "oxelanalyze: %2: cannot be written: %3\n")
                                         .arg(png, xml, tooLarge)
                                         .toStdString());
    // Neither output may remain, not even cut short.
    EXPECT_FALSE(QFileInfo::exists(png));
    EXPECT_FALSE(QFileInfo::exists(xml));
}

TEST(AnalyzeTool, AScaleNoInstrumentHasIsRefusedInTheHeaderAndOnTheCommandLine)
{
    QTemporaryDir dir;
    const QString good = writeClass(dir, QStringLiteral("reference_tube"), 1);
    const double inf = std::numeric_limits<double>::infinity();
    // Header scales refused as bad input, exit 1: not a number, both infinities, zero, negative,
    // far too large, and 39 and 60, both outside the command line's range.
    for (const double ppm : {std::nan(""), inf, -inf, 0.0, -44.0, 1e30, 39.0, 60.0}) {
        SCOPED_TRACE(ppm);
        ImageEnvironment environment;
        RawImage frame(good, environment);
        // Each pass rewrites scaled.raw with the next scale.
        environment.ppm = ppm;
        ASSERT_TRUE(frame.writeFile(dir.filePath(QStringLiteral("scaled.raw"))));
        const ToolRun run = analyzeTool({dir.filePath(QStringLiteral("scaled.raw"))});
        ASSERT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral(": header scale "))) << run.err.toStdString();
    }
    // On the command line the range is 39.81 to 47.91: 39.8 and 47.92 fall just outside, and text
    // or an empty value is refused too, each with exit 2 and the value quoted as typed.
    for (const char* ppm : {"inf", "-inf", "nan", "0", "-44", "1e30", "abc", "", "39.8", "47.92"}) {
        SCOPED_TRACE(ppm);
        const ToolRun run = analyzeTool({good, QStringLiteral("--ppm"), QLatin1String(ppm)});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err, QStringLiteral("oxelanalyze: --ppm %1: needs a scale from 39.81 to 47.91 pixels per mm\n")
                               .arg(QLatin1String(ppm)));
    }
    // Both ends are accepted and printed as given.
    for (const char* ppm : {"39.81", "47.91"}) {
        const ToolRun run = analyzeTool({good, QStringLiteral("--ppm"), QLatin1String(ppm)});
        EXPECT_EQ(run.exitCode, 0) << ppm << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("mm at %1 pixels per mm").arg(QLatin1String(ppm))));
    }
}

TEST(AnalyzeTool, AFrameTheAnalysisImageCannotHoldGivesOneLine)
{
    QTemporaryDir dir;
    struct Case {
        short width;
        short height;
    };
    // Each size falls just outside 2 x 2 to 2592 x 2048: one column too wide, one row too tall,
    // one column too narrow.
    for (const Case c : {Case{2593, 2}, Case{4, 2049}, Case{1, 50}}) {
        SCOPED_TRACE(c.width);
        ImageEnvironment environment;
        RawImage frame(c.width, c.height, 0, 0, environment);
        for (int i = 0; i < c.width * c.height; ++i)
            frame.append(1000);
        frame.setBayer(RawImage::gr);
        const QString path = dir.filePath(QStringLiteral("odd.raw"));
        ASSERT_TRUE(frame.writeFile(path));
        const ToolRun run = analyzeTool({path});
        ASSERT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_EQ(run.err, QStringLiteral("oxelanalyze: %1: a frame of %2 x %3 does not fit the analysis image "
                                          "(2 x 2 to 2592 x 2048)\n")
                               .arg(path)
                               .arg(c.width)
                               .arg(c.height));
    }
}

TEST(AnalyzeTool, ClassLineNamesATubeTypeOnlyWhereTheAnalysisSetOne)
{
    QTemporaryDir dir;
    struct Case {
        const char* className;
        const char* classLine;
        const char* resultLine;
    };
    // The tube type shows in parentheses only for classes where the analysis set one; an unspun
    // tube, an undescended float and an empty rotor get a plain class line and their own result.
    const Case cases[] = {
        {"unspun_tube", "  class: unspun tube\n", "  result: 5 SPIN\n"},
        {"float_not_descended", "  class: float not descended\n", "  result: 5 SPIN\n"},
        {"empty_rotor", "  class: no tube\n", "  result: 8 NO_TUBE\n"},
        {"reference_tube", "  class: fluorescent reference tube (tube type 3)\n", "  result: 2 LUMOGEN\n"},
        {"porcine_tube", "  class: porcine control (tube type 1)\n", "  result: 0 NO_ERROR\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const ToolRun run = analyzeTool({writeClass(dir, QLatin1String(c.className), 2)});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.contains(QLatin1String(c.classLine))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QLatin1String(c.resultLine))) << run.out.toStdString();
    }
}

// The rod's scale and the reference tube's patch are what the analysis library measures on the
// same file.
TEST(AnalyzeTool, PrintsTheRodsScaleAndTheReferencePatchAsTheAnalysisMeasuresThem)
{
    QTemporaryDir dir;
    const QString rod = writeClass(dir, QStringLiteral("cal_rod"), 1);
    const QString reference = writeClass(dir, QStringLiteral("reference_tube"), 3);
    const QString spun = writeClass(dir, QStringLiteral("spun_tube"), 3);
    const ToolRun run = analyzeTool({rod, reference, spun});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList blocks = run.out.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(blocks.size(), 3);

    // Runs the library's full analysis on the same file with a fresh environment, interfaces and
    // results, then hands it to check; these are the figures the tool's report must match.
    auto analyse = [](const QString& path, auto check) {
        ImageEnvironment environment;
        RawImage frame(path, environment);
        BoxOInterfaces interfaces;
        OxelResultSet results(QStringLiteral("SampleData"));
        FullAnalysis analysis(&frame, interfaces, results, environment, nullptr);
        analysis.full();
        check(analysis);
    };
    analyse(rod, [&](const FullAnalysis& analysis) {
        ASSERT_GT(analysis.getCalRodPPM(), 40.0);
        // The scale is printed to three decimals, so 0.0005 is half its last digit; the skew is
        // read after the whole text up to "skew", the printed scale included.
        EXPECT_NEAR(numberAfter(blocks[0], QStringLiteral("rod scale:")), analysis.getCalRodPPM(), 0.0005);
        EXPECT_NEAR(numberAfter(blocks[0], QStringLiteral("rod scale: ") +
                                               QString::number(analysis.getCalRodPPM(), 'f', 3) +
                                               QStringLiteral(" pixels per mm, skew")),
                    analysis.angleSkew(), 0.0005);
    });
    analyse(reference, [&](const FullAnalysis& analysis) {
        const Patch* patch = analysis.getPatch(Patch::LUMOGEN);
        ASSERT_TRUE(patch);
        // Means are printed to one decimal, so red may differ by 0.05, while green and blue must
        // match their one-decimal form exactly, followed by the patch's first row.
        EXPECT_NEAR(numberAfter(blocks[1], QStringLiteral("reference patch: red")), patch->getMeanR(), 0.05);
        EXPECT_TRUE(blocks[1].contains(QStringLiteral(", green %1, blue %2 (rows %3 to ")
                                           .arg(patch->getMeanG(), 0, 'f', 1)
                                           .arg(patch->getMeanB(), 0, 'f', 1)
                                           .arg(patch->getFirstRow())))
            << blocks[1].toStdString();
    });
    // Each block carries only its own file's extra line: the rod's has no patch, the spun tube's
    // neither.
    EXPECT_FALSE(blocks[0].contains(QStringLiteral("reference patch")));
    EXPECT_FALSE(blocks[2].contains(QStringLiteral("rod scale")));
    EXPECT_FALSE(blocks[2].contains(QStringLiteral("reference patch")));
}

// Two inputs called tube.raw in different folders would both derive out-tube.png or out-tube.xml;
// the clash is found before any analysis, so neither file exists afterwards.
TEST(AnalyzeTool, InputsThatWouldShareAnOutputFileAreRefusedBeforeAnyAnalysis)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a")) && QDir(dir.path()).mkpath(QStringLiteral("b")));
    const QString spun = writeClass(dir, QStringLiteral("spun_tube"), 5);
    const QString first = dir.filePath(QStringLiteral("a/tube.raw"));
    const QString second = dir.filePath(QStringLiteral("b/tube.raw"));
    ASSERT_TRUE(QFile::copy(spun, first) && QFile::copy(spun, second));
    const QString png = dir.filePath(QStringLiteral("out.png"));
    const QString xml = dir.filePath(QStringLiteral("out.xml"));
    for (const QStringList& outputs : {QStringList{QStringLiteral("--png"), png}, QStringList{QStringLiteral("--xml"), xml}}) {
        const ToolRun run = analyzeTool(QStringList{first, second} + outputs);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1);
        EXPECT_TRUE(run.err.contains(first + QStringLiteral(" and ") + second + QStringLiteral(" would both write ")))
            << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out-tube.png"))));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out-tube.xml"))));
    }
    // Different base names write one picture each (the option's joined form asks for pictures
    // as the separate one does).
    const ToolRun both = analyzeTool({first, spun, QStringLiteral("--png=") + png});
    ASSERT_FALSE(both.crashed);
    EXPECT_EQ(both.exitCode, 0) << both.err.toStdString();
    EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("out-tube.png"))).isNull());
    EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("out-spun_tube-5.png"))).isNull());
}

TEST(AnalyzeTool, EachFileGivesTheSameBlockAloneAsAmongOthers)
{
    QTemporaryDir dir;
    const QString reference = writeClass(dir, QStringLiteral("reference_tube"), 2);
    const QString spun = writeClass(dir, QStringLiteral("spun_tube"), 5);
    const QString unspun = writeClass(dir, QStringLiteral("float_not_descended"), 4);
    const QString bad = dir.filePath(QStringLiteral("missing.raw"));
    // The missing file gives the only error line and no block, so five inputs yield four blocks;
    // the spun tube given twice must give the same block twice.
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

// One analysis at a time and four at once must give the same report, errors, exit status and
// records; separate folders let the two runs' records be compared name by name.
TEST(AnalyzeTool, AnalysesAtOnceGiveTheSameOutputInInputOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("one")) && QDir(dir.path()).mkpath(QStringLiteral("four")));
    const QStringList files = {
        writeClass(dir, QStringLiteral("spun_tube"), 5),      writeClass(dir, QStringLiteral("cal_rod"), 1),
        dir.filePath(QStringLiteral("missing.raw")),           writeClass(dir, QStringLiteral("porcine_tube"), 2),
        writeClass(dir, QStringLiteral("cal_rod"), 2),        writeClass(dir, QStringLiteral("reference_tube"), 2),
        writeClass(dir, QStringLiteral("float_not_descended"), 4),
    };
    const ToolRun one = analyzeTool(files + QStringList{QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--xml"),
                                                        dir.filePath(QStringLiteral("one/r.xml"))});
    const ToolRun four = analyzeTool(files + QStringList{QStringLiteral("-j"), QStringLiteral("4"), QStringLiteral("--xml"),
                                                         dir.filePath(QStringLiteral("four/r.xml"))});
    ASSERT_FALSE(one.crashed || four.crashed);
    // Exit 1 comes from the missing file alone.
    EXPECT_EQ(one.exitCode, 1);
    EXPECT_EQ(four.exitCode, one.exitCode);
    EXPECT_EQ(four.out, one.out);
    EXPECT_EQ(four.err, one.err);
    EXPECT_EQ(one.err.count(QLatin1Char('\n')), 1) << one.err.toStdString();
    // The blocks come in input order, the missing file's without one.
    const QStringList blocks = one.out.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(blocks.size(), files.size() - 1) << one.out.toStdString();
    // b walks the blocks while i walks the inputs, skipping index 2, the missing file, which has
    // no block.
    for (int i = 0, b = 0; i < files.size(); ++i) {
        if (i != 2) {
            EXPECT_TRUE(blocks[b++].startsWith(files[i] + QLatin1Char('\n'))) << files[i].toStdString();
        }
    }
    // The missing file has records in neither folder; both reads give empty, so the comparison
    // still holds.
    for (const QString& file : files) {
        const QString name = QStringLiteral("/r-") + QFileInfo(file).completeBaseName() + QStringLiteral(".xml");
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("four")) + name), readAll(dir.filePath(QStringLiteral("one")) + name))
            << name.toStdString();
    }
}

TEST(AnalyzeTool, ACountOfAnalysesAtOnceThatIsNoneIsRefused)
{
    QTemporaryDir dir;
    const QString raw = writeClass(dir, QStringLiteral("spun_tube"), 5);
    // 0 and 257 lie just outside 1 to 256, and "x" and "2.5" are not whole numbers; each is a
    // usage error with exit 2.
    for (const char* jobs : {"0", "x", "2.5", "257"}) {
        const ToolRun run = analyzeTool({raw, QStringLiteral("-j"), QLatin1String(jobs)});
        EXPECT_EQ(run.exitCode, 2) << jobs;
        EXPECT_TRUE(run.out.isEmpty()) << jobs;
        EXPECT_EQ(run.err, QStringLiteral("oxelanalyze: -j %1: needs a number of files from 1 to 256\n").arg(QLatin1String(jobs)));
    }
}
