// Tests of the application configuration: source fallback, countdown and safe write-back.
#include "machine/config/Config.h"

#include "machine/FaultHandler.h"
#include "machine/config/ConfigWriteSeam.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"
#include "support/StderrCapture.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// `levels` elements, each inside the one before.
QByteArray nested(int levels)
{
    // Builds all opening tags, then all closing tags, so nested(2) is "<a><a></a></a>"; the table
    // uses 100000 levels.
    return QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels);
}

// Carries a comment, so write-back can be checked for keeping it, plus one value each for
// motor.type, printer.speed and lastWritten.
const QByteArray GOOD =
    "<?xml version=\"1.0\"?>\n"
    "<config>\n"
    "  <!-- which drive turns the rotor -->\n"
    "  <motor.type value=\"2\"/>\n"
    "  <printer.speed value=\"LOW\"/>\n"
    "  <lastWritten value=\"never\"/>\n"
    "</config>\n";

// Counts calls of the beforeRename hook, that is, writes that reached the rename step; reset()
// sets it back to zero.
int writes = 0;
void countWrite()
{
    ++writes;
}

// A fresh path root with /root/config, and the class-wide configuration emptied as at power-on.
class ConfigTest : public ::testing::Test {
protected:
    // The configuration state is class-wide, so it is emptied both when a test starts and when it
    // ends.
    ConfigTest() : folder(root.makeDir(QStringLiteral("/root/config"))) { reset(); }
    ~ConfigTest() override { reset(); }

    static void reset()
    {
        Config().clean();
        Config::dirty = 0;
        Config::readError = false;
        Config::errorMsg.clear();
        Config::configFileList = nullptr;
        // The hook is cleared too, so one test's hook never runs in another.
        ConfigWriteSeam::beforeRename = nullptr;
        FaultHandler::Instance()->clear_fault();
        writes = 0;
    }
    // What a start of the program does: an empty configuration reading the instrument's sources.
    void start()
    {
        // Resetting first makes each start read the files as if the program had just begun, even
        // when a test starts twice.
        reset();
        Config().init(Config::programSources());
    }
    void put(const QString& name, const QByteArray& content) const
    {
        QFile file(folder + QLatin1Char('/') + name);
        // An ASSERT inside a helper returns only from the helper; the test goes on but is marked
        // failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray get(const QString& name) const
    {
        QFile file(folder + QLatin1Char('/') + name);
        // An absent file reads as empty, the same as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool exists(const QString& name) const { return QFile::exists(folder + QLatin1Char('/') + name); }
    static bool parses(const QByteArray& xml)
    {
        QXmlStreamReader reader(xml);
        while (!reader.atEnd())
            reader.readNext();
        // Empty input counts as not parsing, so a temporary file left with nothing in it fails the
        // check.
        return !reader.hasError() && !xml.isEmpty();
    }
    static void slices(int n)
    {
        // Each pass is one 1 Hz tick through a fresh handle; all handles share the one
        // configuration.
        for (int i = 0; i < n; ++i)
            Config().slice_1Hz();
    }

    ScopedRoot root;
    QString folder;
};

const QString KEY = QStringLiteral("printer.speed");

}  // namespace

TEST_F(ConfigTest, SourcesAreTriedInOrderWithTheirFaults)
{
    const QByteArray other = QByteArray(GOOD).replace("LOW", "HIGH");
    const struct {
        const char* name;
        QByteArray configout;  // empty: no file
        QByteArray config;
        const char* speed;
        bool fault501;
        bool fault502;
        // Config::dirty after start: 2 when the values came from a fallback and must be written
        // back, 0 when configout.xml was read.
        int countdown;
    } cases[] = {
        {"configout read", GOOD, other, "LOW", false, false, 0},
        {"configout missing", {}, other, "HIGH", true, false, 2},
        {"configout malformed", "<config><a value=\"1\"></config>", other, "HIGH", true, false, 2},
        {"configout with text", "<config>word</config>", other, "HIGH", true, false, 2},
        {"configout nested 100000 deep", nested(100000), other, "HIGH", true, false, 2},
        {"neither", {}, {}, "default", true, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed in each case because all cases share one folder.
        QFile::remove(folder + QStringLiteral("/configout.xml"));
        QFile::remove(folder + QStringLiteral("/config.xml"));
        if (!c.configout.isEmpty())
            put(QStringLiteral("configout.xml"), c.configout);
        if (!c.config.isEmpty())
            put(QStringLiteral("config.xml"), c.config);
        // TRACE level lets the fault lines reach the capture.
        LogCapture log(LogLevel::TRACE);
        StderrCapture err;
        start();
        const QString errors = QString::fromUtf8(err.take());
        EXPECT_EQ(Config().stringValue(KEY, QStringLiteral("default")), QLatin1String(c.speed));
        EXPECT_EQ(log.contains(QStringLiteral("Fault Number: 501")), c.fault501);
        EXPECT_EQ(log.contains(QStringLiteral("Fault Number: 502")), c.fault502);
        EXPECT_EQ(Config::dirty, c.countdown);
        // Only the malformed case is checked for the parser's message on stderr, which names its
        // line.
        if (c.configout.startsWith("<config><a")) {
            EXPECT_TRUE(errors.contains(QStringLiteral("XML error: (line 1)"))) << errors.toStdString();
        }
    }
}

TEST_F(ConfigTest, FirstStartWritesConfigoutOnTheSecondSliceAndTheNextStartReadsIt)
{
    put(QStringLiteral("config.xml"), GOOD);
    start();
    ConfigWriteSeam::beforeRename = countWrite;
    // After a fallback the countdown is 2: the first slice writes nothing, and the second writes
    // configout.xml.
    slices(1);
    EXPECT_FALSE(exists(QStringLiteral("configout.xml")));
    slices(1);
    EXPECT_EQ(writes, 1);
    // The written file is the one that was read, with only the declaration gaining its encoding;
    // the comment and values come back unchanged.
    EXPECT_EQ(get(QStringLiteral("configout.xml")),
              QByteArray(GOOD).replace("<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The temporary file is gone once it has been renamed over configout.xml.
    EXPECT_FALSE(exists(QStringLiteral("tempcfg.xml")));

    QFile::remove(folder + QStringLiteral("/config.xml"));
    LogCapture log(LogLevel::TRACE);
    start();
    EXPECT_EQ(Config().integerValue(QStringLiteral("motor.type"), 1), 2);
    // Reading configout.xml raises no fault and schedules no write.
    EXPECT_FALSE(log.contains(QStringLiteral("Fault Number")));
    EXPECT_EQ(Config::dirty, 0);
}

TEST_F(ConfigTest, ChangesAreWrittenFiveSlicesAfterTheLastOne)
{
    put(QStringLiteral("configout.xml"), GOOD);
    start();
    ConfigWriteSeam::beforeRename = countWrite;
    Config config;

    config.setStringValue(KEY, QStringLiteral("LOW"));  // the same value still counts as a change
    // Four slices leave one to go; the fifth one writes.
    slices(4);
    EXPECT_EQ(writes, 0);
    slices(1);
    EXPECT_EQ(writes, 1);

    config.setStringValue(KEY, QStringLiteral("MEDIUM"));
    // Worked through: MEDIUM starts the countdown at 5 and three slices leave 2. The change below
    // restarts it at 5, four slices leave 1 with no write, and the next slice makes the second
    // write.
    slices(3);
    Config().setIntegerValue(QStringLiteral("motor.type"), 1);  // another handle, same configuration
    slices(4);
    EXPECT_EQ(writes, 1);
    slices(1);
    EXPECT_EQ(writes, 2);
    // Once written, nothing more is written without a new change.
    slices(10);
    EXPECT_EQ(writes, 2);
    EXPECT_TRUE(get(QStringLiteral("configout.xml")).contains("<printer.speed value=\"MEDIUM\"/>"));
    EXPECT_TRUE(get(QStringLiteral("configout.xml")).contains("<motor.type value=\"1\"/>"));
    // Comments in the file survive a write.
    EXPECT_TRUE(get(QStringLiteral("configout.xml")).contains("<!-- which drive turns the rotor -->"));

    config.setIntegerValue(QStringLiteral("absent"), 3);  // a missing key schedules nothing
    EXPECT_EQ(Config::dirty, 0);
}

TEST_F(ConfigTest, EveryChangeStampsLastWritten)
{
    put(QStringLiteral("configout.xml"), GOOD);
    start();
    Config config;
    // Any set stamps lastWritten with the current time, even a set of lastWritten itself, whose
    // text the stamp replaces.
    config.setStringValue(QStringLiteral("lastWritten"), QStringLiteral("my text"));
    const QString stamp = config.stringValue(QStringLiteral("lastWritten"), QString());
    EXPECT_TRUE(QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd hh':'mm':'ss")).isValid()) << stamp.toStdString();
    // The stamp has whole seconds and must be no more than 5 s old.
    EXPECT_LE(QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd hh':'mm':'ss")).secsTo(QDateTime::currentDateTime()), 5);
}

TEST_F(ConfigTest, ForceWriteWritesAtOnceAndCancelsTheCountdown)
{
    put(QStringLiteral("configout.xml"), GOOD);
    start();
    ConfigWriteSeam::beforeRename = countWrite;
    Config config;
    config.setStringValue(KEY, QStringLiteral("HIGH"));
    // Two slices leave the countdown running; forceWrite writes at once.
    slices(2);
    config.forceWrite();
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(get(QStringLiteral("configout.xml")).contains("value=\"HIGH\""));
    // The countdown was cancelled, so ten more slices write nothing.
    slices(10);
    EXPECT_EQ(writes, 1);
}

TEST_F(ConfigTest, NoRenameLeavesTheNewDocumentInTheTemporaryFile)
{
    put(QStringLiteral("configout.xml"), GOOD);
    start();
    // The key's name holds ">", which no well-formed file can carry as an element name, so it is
    // put into the document the way a read would have.
    auto* element = new XmlElementStart(QStringLiteral("oxel->config->norename"));
    auto* value = new XmlAttribute(QStringLiteral("value"), QStringLiteral("true"));
    element->addAttribute(value);
    // Inserted into the token list as an element start and end, and into the hash, so the key is
    // both written out and found.
    Config::tokenlist.insert(2, element);
    Config::tokenlist.insert(3, new XmlElementEnd);
    Config::hashmap.insert(element->name, value);
    ConfigWriteSeam::beforeRename = countWrite;
    LogCapture log(LogLevel::ALL);
    StderrCapture err;
    Config().setStringValue(KEY, QStringLiteral("HIGH"));
    // The countdown ends after five slices and writes tempcfg.xml. The norename key stops the
    // write there, so configout.xml is unchanged, the hook never runs and no rename is logged.
    slices(5);
    const QString out = QString::fromUtf8(err.take());
    EXPECT_EQ(get(QStringLiteral("configout.xml")), GOOD);
    EXPECT_TRUE(get(QStringLiteral("tempcfg.xml")).contains("value=\"HIGH\""));
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(out.contains(QStringLiteral(": writing file: ")));
    EXPECT_FALSE(out.contains(QStringLiteral("renaming")));
}

TEST_F(ConfigTest, AnEmptyConfigurationIsNeverWritten)
{
    put(QStringLiteral("config.xml"), "<config>broken");
    start();
    // A malformed config.xml with no configout.xml leaves the configuration empty, yet the
    // fallback still sets the countdown to 2.
    EXPECT_EQ(Config::dirty, 2);
    // Clears the read faults, so the check below sees only faults from writing.
    FaultHandler::Instance()->clear_fault();
    slices(5);
    // Neither the countdown nor forceWrite writes an empty configuration, and neither raises a
    // fault.
    Config().forceWrite();
    EXPECT_FALSE(exists(QStringLiteral("configout.xml")));
    EXPECT_FALSE(exists(QStringLiteral("tempcfg.xml")));
    EXPECT_FALSE(FaultHandler::Instance()->has_faulted());
}

TEST_F(ConfigTest, TemporaryFileThatCannotBeOpenedRaises503AndKeepsTheOldFile)
{
    put(QStringLiteral("configout.xml"), GOOD);
    start();
    // A directory at the temporary path cannot be opened as a file, even by root.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("tempcfg.xml")));  // stops root as well
    Config().setStringValue(KEY, QStringLiteral("HIGH"));
    Config().forceWrite();
    EXPECT_EQ(FaultHandler::Instance()->get_last_fault_code(), e_fault(503));
    // The failed open raises 503 and leaves configout.xml as it was.
    EXPECT_EQ(get(QStringLiteral("configout.xml")), GOOD);
}

TEST_F(ConfigTest, FullDiskRaises503AndKeepsTheOldFile)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this machine";
    put(QStringLiteral("configout.xml"), GOOD);
    start();
    // Every write to /dev/full fails with "no space left on device", for root too.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), folder + QStringLiteral("/tempcfg.xml")));
    ConfigWriteSeam::beforeRename = countWrite;
    Config().setStringValue(KEY, QStringLiteral("HIGH"));
    Config().forceWrite();
    EXPECT_EQ(FaultHandler::Instance()->get_last_fault_code(), e_fault(503));
    // No write reached the rename step.
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(get(QStringLiteral("configout.xml")), GOOD);
    // The link is not left at the temporary path after the failure.
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/tempcfg.xml")).isSymLink());
}

TEST_F(ConfigTest, WriteThatFailsHalfWayRaises503AndKeepsTheOldFile)
{
    // A document larger than the file size limit set below, so the write stops part-way.
    QByteArray big = GOOD;
    // A 20000-character comment makes the document larger than the 4096-byte limit set in the
    // child.
    big.replace("</config>", QByteArray("  <!--") + QByteArray(20000, 'x') + "-->\n</config>");
    put(QStringLiteral("configout.xml"), big);
    start();
    // Forking confines the size limit and the failing write to the child, leaving the parent
    // process without the limit.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file size limit binds root too; past it a write fails with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        ConfigWriteSeam::beforeRename = countWrite;
        Config().setStringValue(KEY, QStringLiteral("HIGH"));
        Config().forceWrite();
        // The child reports through its exit status, since its own expectations would not reach
        // the parent; _exit skips the child's exit handlers.
        const bool ok = writes == 0 && FaultHandler::Instance()->get_last_fault_code() == e_fault(503);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(get(QStringLiteral("configout.xml")), big);
    // After the failed write the old file is intact and no temporary file remains.
    EXPECT_FALSE(exists(QStringLiteral("tempcfg.xml")));
}

TEST_F(ConfigTest, PowerCutBetweenWriteAndRenameLeavesAReadableConfiguration)
{
    put(QStringLiteral("configout.xml"), GOOD);
    start();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ends the process in the hook the way a power cut would: after tempcfg.xml is written but
        // before the rename.
        ConfigWriteSeam::beforeRename = [] { raise(SIGKILL); };
        Config().setStringValue(KEY, QStringLiteral("HIGH"));
        Config().forceWrite();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(get(QStringLiteral("configout.xml")), GOOD);
    // The temporary file already holds a complete, well-formed document.
    EXPECT_TRUE(parses(get(QStringLiteral("tempcfg.xml"))));

    // The next start reads the untouched configout.xml, giving LOW without a read error.
    start();
    EXPECT_EQ(Config().stringValue(KEY, QString()), QStringLiteral("LOW"));
    EXPECT_FALSE(Config::readError);
}

TEST_F(ConfigTest, FailedRenameRaises504AndLeavesTheNewContentInTheTemporaryFile)
{
    put(QStringLiteral("config.xml"), GOOD);
    // A directory that is not empty cannot be replaced by a file, whoever asks.
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("configout.xml/inside")));
    LogCapture log(LogLevel::TRACE);
    start();
    // Clears the faults from start's fallback, so the last fault is the rename's.
    FaultHandler::Instance()->clear_fault();
    Config().setStringValue(KEY, QStringLiteral("HIGH"));
    Config().forceWrite();
    EXPECT_EQ(FaultHandler::Instance()->get_last_fault_code(), e_fault(504));
    EXPECT_TRUE(get(QStringLiteral("tempcfg.xml")).contains("value=\"HIGH\""));
    EXPECT_TRUE(log.contains(QStringLiteral("rename failed - ")));
}
