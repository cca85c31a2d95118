// Logging: level names, line forms, the debug print, rotation and concurrent writers.
#include "Log.h"
#include "support/LogCapture.h"
#include "support/StderrCapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <vector>

namespace {

// A failed ASSERT here returns from this helper only.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing file reads as "<missing>", so a comparison with an empty expectation still fails.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

// Only exact upper-case names set their own level. The lower-case, padded, empty and unknown names
// in these cases all give 64.
TEST(LogLevel, NamesSetTheThresholdExactly)
{
    struct Case { const char* name; int level; };
    const Case cases[] = {{"INFO", 128}, {"ALL", 32}, {"OFF", 255}, {"FATAL", 214},
                          {"info", 64},  {" INFO", 64}, {"", 64},   {"VERBOSE", 64}};
    for (const Case& c : cases) {
        Log::Instance()->setLogLevel(QString::fromLatin1(c.name));
        EXPECT_EQ(Log::Instance()->logLevel(), c.level) << c.name;
    }
    // The Log is one shared instance, so the level is put back to TRACE for the tests that follow.
    Log::Instance()->setLogLevel(QStringLiteral("TRACE"));
}

TEST(LogFormat, FileLineCarriesStampLevelAndText)
{
    // A file line is "dd.MM hh:mm:ss.zzz", the level's name, a colon and the text.
    const QRegularExpression form(QStringLiteral("^\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d INFO: hello$"));
    EXPECT_TRUE(form.match(Log::Instance()->formatOutput(LogLevel::INFO, QStringLiteral("hello"))).hasMatch());
    // A level outside the table prints an empty name.
    const QRegularExpression unnamed(QStringLiteral("^\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d : x$"));
    // Level 100 is not in the table, so the line has only ": " between the stamp and the text.
    EXPECT_TRUE(unnamed.match(Log::Instance()->formatOutput(100, QStringLiteral("x"))).hasMatch());
}

TEST(LogFormat, ConsoleStampIsSecondsModuloThousandAndMicroseconds)
{
    // The stamp has six fraction digits, and the last three are always 000, so it carries only
    // milliseconds.
    const QRegularExpression form(QStringLiteral("^\\d{3}\\.\\d{3}000 text$"));
    EXPECT_TRUE(form.match(Log::Instance()->formatConOutput(LogLevel::INFO, QStringLiteral("text"))).hasMatch());
}

namespace {

// The console stamp "sss.uuuuuu" (seconds modulo 1000) as milliseconds on its 1000 s dial.
int dialMs(const QString& stamp)
{
    // "012.345000" gives 12 * 1000 + 345 = 12345.
    return stamp.left(3).toInt() * 1000 + stamp.mid(4, 3).toInt();
}

// Whether `stamp` lies between the readings taken before and after the line, the dial's wrap
// from 999.999 to 000.000 included.
bool consoleStampBetween(const QString& stamp, const QString& before, const QString& after)
{
    // DIAL_MS is the 1000 s dial in milliseconds. `since` measures forward from `before` modulo
    // the dial. With before 999.998, stamp 000.002 and after 000.005, since(stamp) = (2 - 999998 +
    // 1000000) % 1000000 = 4, and since(after) = 7, so the stamp counts as inside.
    constexpr int DIAL_MS = 1000000;
    const auto since = [&](const QString& s) { return (dialMs(s) - dialMs(before) + DIAL_MS) % DIAL_MS; };
    return since(stamp) <= since(after);
}

// The same for the file stamp "dd.MM hh:mm:ss.zzz", which carries no year: read in a leap year,
// and a reading past New Year is moved into the next one.
bool fileStampBetween(const QString& stamp, const QString& before, const QString& after)
{
    // Year 2000 is a leap year, so "29.02" parses too.
    const auto read = [](const QString& s) {
        return QDateTime::fromString(QStringLiteral("2000.") + s, QStringLiteral("yyyy.dd.MM hh:mm:ss.zzz"));
    };
    const QDateTime start = read(before);
    // A reading earlier than `before` has crossed New Year. With before "31.12 23:59:59.990", the
    // stamp "01.01 00:00:00.001" reads as 1 January 2000, is moved to 2001, and so falls inside.
    const auto onward = [&](const QString& s) {
        const QDateTime t = read(s);
        return t < start ? t.addYears(1) : t;
    };
    const QDateTime at = read(stamp);
    // A stamp that does not parse fails the check instead of being compared as an invalid time.
    return at.isValid() && start.isValid() && onward(stamp) <= onward(after);
}

}  // namespace

// The cases cover a stamp past the console dial's wrap, a window of zero width, a stamp after the
// window and one before it, and then the same for the file stamp across New Year.
TEST(LogFormat, StampWindowsTakeTheDialsWrap)
{
    EXPECT_TRUE(consoleStampBetween(QStringLiteral("000.002000"), QStringLiteral("999.998000"), QStringLiteral("000.005000")));
    EXPECT_TRUE(consoleStampBetween(QStringLiteral("012.345000"), QStringLiteral("012.345000"), QStringLiteral("012.345000")));
    EXPECT_FALSE(consoleStampBetween(QStringLiteral("012.346000"), QStringLiteral("012.340000"), QStringLiteral("012.345000")));
    EXPECT_FALSE(consoleStampBetween(QStringLiteral("012.339000"), QStringLiteral("012.340000"), QStringLiteral("012.345000")));
    EXPECT_TRUE(fileStampBetween(QStringLiteral("01.01 00:00:00.001"), QStringLiteral("31.12 23:59:59.990"),
                                 QStringLiteral("01.01 00:00:00.020")));
    EXPECT_FALSE(fileStampBetween(QStringLiteral("16.12 10:00:01.000"), QStringLiteral("16.12 10:00:00.000"),
                                  QStringLiteral("16.12 10:00:00.500")));
    EXPECT_FALSE(fileStampBetween(QStringLiteral("16.12 09:59:59.999"), QStringLiteral("16.12 10:00:00.000"),
                                  QStringLiteral("16.12 10:00:00.500")));
}

TEST(LogFormat, WholeConsoleAndFileLinesByteForByte)
{
    LogCapture log(LogLevel::TRACE);
    // The clocks are read around each line: the line carries a stamp between the two readings,
    // however long a loaded machine took over it.
    StderrCapture console;
    // debugStamp gives a reading in the console stamp's "sss.uuuuuu" form, which is what
    // consoleStampBetween compares.
    const QString conBefore = debugStamp();
    Log::Instance()->logCon(LogLevel::INFO, QStringLiteral("12:Main.cpp:run: hello"));
    const QString conAfter = debugStamp();
    const QString conLine = QString::fromUtf8(console.take());
    // The expected console line puts the stamp and text inside double quotes and ends with a blank
    // before the newline.
    const QRegularExpression consoleForm(QStringLiteral("^\"(\\d{3}\\.\\d{3}000) 12:Main\\.cpp:run: hello\" \n$"));
    const QRegularExpressionMatch consoleMatch = consoleForm.match(conLine);
    ASSERT_TRUE(consoleMatch.hasMatch()) << conLine.toStdString();
    EXPECT_TRUE(consoleStampBetween(consoleMatch.captured(1), conBefore, conAfter))
        << conLine.toStdString() << " not between " << conBefore.toStdString() << " and " << conAfter.toStdString();

    const auto wallClock = [] { return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM hh:mm:ss.zzz")); };
    const QString fileBefore = wallClock();
    Log::Instance()->logFile(LogLevel::WARN, QStringLiteral("disk low :12:machine/Main.cpp:run"));
    const QString fileAfter = wallClock();
    const QByteArray file = readFile(log.filePath());
    // The search starts before the final newline, so it finds the end of the previous line. With
    // no earlier line, -1 + 1 is 0 and the whole file is taken.
    const QString lastLine = QString::fromUtf8(file.mid(file.lastIndexOf('\n', file.size() - 2) + 1));
    const QRegularExpression fileForm(
        QStringLiteral("^(\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}) WARN: disk low :12:machine/Main\\.cpp:run\n$"));
    const QRegularExpressionMatch fileMatch = fileForm.match(lastLine);
    ASSERT_TRUE(fileMatch.hasMatch()) << lastLine.toStdString();
    EXPECT_TRUE(fileStampBetween(fileMatch.captured(1), fileBefore, fileAfter))
        << lastLine.toStdString() << " not between " << fileBefore.toStdString() << " and " << fileAfter.toStdString();
}

TEST(LogFormat, LocationPrefixForms)
{
    // The short name is what follows the last slash, so a path ending in a slash gives an empty
    // name.
    EXPECT_EQ(Log::shortFileName(QStringLiteral("machine/config/Config.cpp")), QStringLiteral("Config.cpp"));
    EXPECT_EQ(Log::shortFileName(QStringLiteral("Config.cpp")), QStringLiteral("Config.cpp"));
    EXPECT_EQ(Log::shortFileName(QStringLiteral("folder/")), QString());

    // The macro sits on the next line, so the expected line number is one more than this one.
    const int line = __LINE__ + 1;
    const QString file = FILE_FORM(QStringLiteral("Begin"));
    // The file form is "text :line:path:function", and the console form is "line:short
    // name:function: text". TestBody is the function that gtest generates for the test body.
    EXPECT_EQ(file, QStringLiteral("Begin :%1:tests/Log_test.cpp:TestBody").arg(line));
    const int conLine = __LINE__ + 1;
    const QString con = CON_FORM(QStringLiteral("text"));
    EXPECT_EQ(con, QStringLiteral("%1:Log_test.cpp:TestBody: text").arg(conLine));
}

TEST(LogFile, ThresholdDecidesWhatIsWritten)
{
    // At an INFO threshold, DEBUG is dropped while INFO and FATAL are written.
    LogCapture capture(LogLevel::INFO);
    Log::Instance()->logFile(LogLevel::DEBUG, QStringLiteral("dropped"));
    Log::Instance()->logFile(LogLevel::INFO, QStringLiteral("kept"));
    Log::Instance()->logFile(LogLevel::FATAL, QStringLiteral("also kept"));
    EXPECT_FALSE(capture.contains(QStringLiteral("dropped")));
    EXPECT_TRUE(capture.contains(QStringLiteral("kept")));
    EXPECT_TRUE(capture.contains(QStringLiteral("also kept")));
}

// The log's start, which never goes to the console, opens the file, then the settings.
TEST(LogFile, StartAndSettingsLinesFollowTheOpening)
{
    // The first line names the instance in hex; the next four give the level, folder, file name
    // and file number.
    LogCapture capture(LogLevel::TRACE);
    const QStringList lines = capture.lines();
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^LOG::LOG Begin: instance = \"[0-9a-f]+\"$")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("min log level            : ")));
    EXPECT_EQ(lines[2], QStringLiteral("log file dir             : %1").arg(capture.folder()));
    EXPECT_EQ(lines[3], QStringLiteral("log file name            : Oxelm.log"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("current log file number  : ")));
}

// A file of 999999 bytes stays in place. At 1000000 bytes it becomes backup 1, and the new file
// holds only the line that set off the rotation.
TEST(LogRotation, RotatesOnlyFromOneMillionBytes)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Oxelm.log");
    // setLogFile points the shared Log at the temporary folder, so the test's files are its only
    // ones.
    Log::Instance()->setLogFile(QStringLiteral("Oxelm.log"), dir.path());
    writeFile(path, QByteArray(999999, 'a'));
    Log::Instance()->logFile(LogLevel::INFO, QStringLiteral("still here"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("1")));
    EXPECT_TRUE(readFile(path).startsWith(QByteArray(999999, 'a')));

    writeFile(path, QByteArray(1000000, 'b'));
    Log::Instance()->logFile(LogLevel::INFO, QStringLiteral("first of the new file"));
    EXPECT_EQ(readFile(path + QStringLiteral("1")), QByteArray(1000000, 'b'));
    const QByteArray fresh = readFile(path);
    EXPECT_TRUE(fresh.endsWith("INFO: first of the new file\n")) << fresh.constData();
    EXPECT_EQ(fresh.count('\n'), 1);
}

// Backups 1 to 3 move up one place, backup 4 is dropped and no fifth appears.
TEST(LogRotation, ShiftsBackupsAndDropsTheFourth)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Oxelm.log");
    Log::Instance()->setLogFile(QStringLiteral("Oxelm.log"), dir.path());
    for (int i = 1; i <= 4; ++i)
        writeFile(path + QString::number(i), "backup" + QByteArray::number(i));
    writeFile(path, QByteArray(1000000, 'c'));
    Log::Instance()->logFile(LogLevel::INFO, QStringLiteral("after"));

    EXPECT_EQ(readFile(path + QStringLiteral("1")), QByteArray(1000000, 'c'));
    EXPECT_EQ(readFile(path + QStringLiteral("2")), QByteArray("backup1"));
    EXPECT_EQ(readFile(path + QStringLiteral("3")), QByteArray("backup2"));
    EXPECT_EQ(readFile(path + QStringLiteral("4")), QByteArray("backup3"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("5")));
}

// OXELM.LOG7 takes part in the rotation despite its different case. It is renumbered by its place
// in the sorted list, not by its own number.
TEST(LogRotation, StrayNamesTakePartWithoutRegardToCase)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Oxelm.log");
    Log::Instance()->setLogFile(QStringLiteral("Oxelm.log"), dir.path());
    writeFile(dir.path() + QStringLiteral("/OXELM.LOG7"), "stray");
    writeFile(path, QByteArray(1000000, 'd'));
    Log::Instance()->logFile(LogLevel::INFO, QStringLiteral("after"));
    // Sorted: Oxelm.log, OXELM.LOG7 -> they become backups 1 and 2 by position.
    EXPECT_EQ(readFile(path + QStringLiteral("2")), QByteArray("stray"));
    EXPECT_EQ(readFile(path + QStringLiteral("1")), QByteArray(1000000, 'd'));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/OXELM.LOG7")));
}

TEST(LogRotation, FailedRenameKeepsTheOldLines)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Oxelm.log");
    Log::Instance()->setLogFile(QStringLiteral("Oxelm.log"), dir.path());
    // A folder in the way of the first backup makes the rename fail.
    QDir(dir.path()).mkdir(QStringLiteral("Oxelm.log1"));
    writeFile(path, QByteArray(1000000, 'e'));
    Log::Instance()->logFile(LogLevel::INFO, QStringLiteral("after a failed rename"));
    const QByteArray content = readFile(path);
    EXPECT_TRUE(content.startsWith(QByteArray(1000000, 'e')));
    EXPECT_TRUE(content.endsWith("after a failed rename\n"));
}

// Removing the folder also deletes the full file. The first line then has nowhere to go, and once
// the folder exists again, the next line opens a new file.
TEST(LogFile, ReopensWhenTheStorageComesBack)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/storage");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Oxelm.log");
    Log::Instance()->setLogFile(QStringLiteral("Oxelm.log"), folder);
    writeFile(path, QByteArray(1000000, 'f'));
    // The folder vanishes: rotation cannot reopen, the line is lost.
    QDir(folder).removeRecursively();
    Log::Instance()->logFile(LogLevel::INFO, QStringLiteral("lost"));
    QDir().mkpath(folder);
    Log::Instance()->logFile(LogLevel::INFO, QStringLiteral("back again"));
    EXPECT_TRUE(readFile(path).endsWith("back again\n"));
}

// At the TRACE threshold the ALL line is expected to produce no output.
TEST(Dprintf, ObeysThresholdAndCutsAt255Bytes)
{
    Log::Instance()->setLogLevel(QStringLiteral("TRACE"));
    StderrCapture capture;
    dprintf(LogLevel::ALL, QStringLiteral("p"), ": dropped\n");
    dprintf(LogLevel::TRACE, QStringLiteral("12:File.cpp:f"), ": value %d\n", 42);
    dprintf(LogLevel::INFO, QStringLiteral("long"), "%s", QByteArray(400, 'x').constData());
    const QByteArray out = capture.take();
    EXPECT_FALSE(out.contains("dropped"));
    // A printed line is the six-digit stamp, a blank, the prefix and the formatted text.
    const QRegularExpression line(QStringLiteral("^\\d{3}\\.\\d{6} 12:File.cpp:f: value 42\n"));
    EXPECT_TRUE(line.match(QString::fromLatin1(out)).hasMatch()) << out.constData();
    const qsizetype longStart = out.indexOf("long");
    ASSERT_GE(longStart, 0);
    // From its stamp to its end the long line is 255 bytes, so the 400 x are cut.
    EXPECT_EQ(out.size() - (longStart - 11), 255);  // stamp (10) and blank precede the prefix
}

// Threads that log first together all reach the one log. Run alone (as CTest runs each test),
// this is the log's first use; the thread checker sees any unguarded build.
TEST(LogConcurrency, FirstUseOnManyThreadsAtOnceBuildsOneLog)
{
    // Every thread spins until `go`, so that all of them call Instance as close together as
    // possible.
    std::atomic<bool> go{false};
    // Each thread writes only its own slot, and the slots are read only after every join.
    std::vector<Log*> seen(8, nullptr);
    std::vector<std::thread> workers;
    for (Log*& log : seen) {
        workers.emplace_back([&go, &log] {
            while (!go) {
            }
            log = Log::Instance();
        });
    }
    go = true;
    for (std::thread& worker : workers)
        worker.join();
    for (Log* log : seen)
        EXPECT_EQ(log, Log::Instance());
}

// Writers on many threads never tear or interleave a line.
TEST(LogConcurrency, LinesStayWholeAcrossThreads)
{
    // 8 threads write 400 lines each, and every line carries 40 z.
    LogCapture capture(LogLevel::INFO);
    constexpr int threads = 8;
    constexpr int linesEach = 400;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < linesEach; ++i)
                Log::Instance()->logFile(LogLevel::INFO, QStringLiteral("thread %1 line %2 %3").arg(t).arg(i).arg(QString(40, QLatin1Char('z'))));
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    const QRegularExpression whole(QStringLiteral("^thread \\d line \\d+ z{40}$"));
    int count = 0;
    for (const QString& line : capture.lines()) {
        // The log's own start and settings lines are skipped; only the threads' lines are counted.
        if (!line.startsWith(QStringLiteral("thread")))
            continue;
        ++count;
        EXPECT_TRUE(whole.match(line).hasMatch()) << qPrintable(line);
    }
    // Exactly 3200 whole lines means none was lost, torn or merged with another.
    EXPECT_EQ(count, threads * linesEach);
}
