// The burn-in record file: a cycle's values merged under its cycle node, the final positions at
// the top, a damaged or unreadable file kept beside the record once, nothing recorded without a
// file or a safe serial number, and a record that cannot be looked up, opened, kept or written
// logged with the system's reason while the old file stays whole.
#include "fsm/BurnInFsm.h"
#include "fsm/BurnInRecord.h"

#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class BurnRecord : public ::testing::Test {
protected:
    // formBurnPath fills the static BURN_PATH that recordPath builds on; the folder is made under
    // the test's root so each case starts with it empty.
    void SetUp() override
    {
        ASSERT_TRUE(BurnInFsm::formBurnPath(serial));
        path = BurnInRecord::recordPath(serial);
        root.makeDir(BurnInFsm::BURN_PATH);
    }
    // BURN_PATH is static, so it is cleared for the next test.
    void TearDown() override { BurnInFsm::BURN_PATH.clear(); }

    void write(const QByteArray& content)
    {
        QFile file(PathRoot::map(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    QByteArray content() const
    {
        QFile file(PathRoot::map(path));
        // An unreadable or absent record reads as missing, which no record content equals.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    }

    QStringList filesInBurnFolder() const
    {
        // Folders are listed too, so a folder at the record's path or a leftover temporary file
        // would show.
        return QDir(PathRoot::map(BurnInFsm::BURN_PATH)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // The texts of the log's lines about the record, without the place each was logged from.
    static QStringList recordLines(const LogCapture& log)
    {
        QStringList texts;
        for (const QString& line : log.lines())
            if (line.startsWith(QStringLiteral("Burn-in record ")))
                texts.append(line.left(line.lastIndexOf(QStringLiteral(" :"))));
        return texts;
    }
    // A record that cannot even be looked up is not taken for a missing one: each merge logs the
    // system's reason and nothing is recorded.
    void expectNotLookedUp(const char* reason)
    {
        LogCapture log(LogLevel::WARN);
        EXPECT_FALSE(BurnInRecord::mergeCycle(path, 1, {{"HomePos", "1"}}));
        EXPECT_EQ(BurnInRecord::mergeFinal(path, {{"FinalTubePosition", "1"}}), BurnInRecord::Merged::NotRead);
        const QString line =
            QStringLiteral("Burn-in record %1 cannot be opened: %2: nothing recorded").arg(path, QLatin1String(reason));
        EXPECT_EQ(recordLines(log), (QStringList{line, line}));
    }
    QString writeFailed() const
    {
        // File too large is the system's text for EFBIG, the error a write past the process's
        // file-size limit gets.
        return QStringLiteral("Burn-in record %1 could not be written: File too large: nothing recorded").arg(path);
    }
    QString damagedWriteFailed(const QString& kept) const
    {
        // The damaged form names the kept copy by file name only, within the same line.
        return QStringLiteral("Burn-in record %1 (damaged, the old file is %2) could not be written: File too large: "
                              "nothing recorded")
            .arg(path, kept);
    }

    ScopedRoot root;
    const QString serial = QStringLiteral("A123");
    QString path;
};

// Past the limit set while merging, the written record would be too large.
constexpr rlim_t LIMIT = 4096;
// 8192 characters, twice LIMIT, so one such value alone makes a record larger than a write may be.
const QString TOO_LONG(2 * LIMIT, QLatin1Char('7'));

TEST_F(BurnRecord, TheFileLiesInTheBurnFolderOnlyForASafeSerialNumber)
{
    // The record is named after the serial, inside the serial's _VJ folder under /mnt/storage.
    EXPECT_EQ(path, QStringLiteral("/mnt/storage/A123_VJ/A123.xml"));
    // An empty serial, a parent reference, a slash and a blank each give an empty path.
    for (const char* unsafe : {"", "..", "a/b", "x y"})
        EXPECT_EQ(BurnInRecord::recordPath(QString::fromUtf8(unsafe)), QString()) << unsafe;
    BurnInFsm::BURN_PATH.clear();
    EXPECT_EQ(BurnInRecord::recordPath(serial), QString()) << "no burn-in folder formed";
}

TEST_F(BurnRecord, APassedCycleGoesIntoANewCycleNodeInDescendingKeyOrder)
{
    write("<Unit>\n</Unit>\n");
    const QMap<QString, QString> record{
        {"StartTDS", "Mon Dec 14 22:00:00 2026"}, {"StartIntake", "75"}, {"StartExhaust", "85"},
        {"TubeType", "Prespun Tube"},            {"tubecheckCenterline", "100.5"},
        {"tubecheckSkew", "-0.25"},              {"calTime", "Mon Dec 14 22:05:00 2026"},
        {"calBurnPosition", "-120"},             {"Level1", "1,2,3,4,5,6,7"},
        {"Level2", "1,2,3,4,5,6,-1"},            {"Level3", "7,6,5,4,3,2,1"},
        {"EQC", "Passed"},                       {"EndingIntake", "76"},
        {"EndingExhaust", "86"},                 {"analysisLocation", "512"},
        {"analysisCenterline", "99"},            {"analysisSkew", "0.5"},
        {"HomePos", "1950"},
    };
    // Descending by code unit puts every lowercase key before any uppercase one: tubecheckSkew
    // leads, and EndingExhaust precedes EQC because 'n' sorts above 'Q'.
    ASSERT_TRUE(BurnInRecord::mergeCycle(path, 7, record));
    EXPECT_EQ(content(), "<Unit>\n"
                         "   <Cycle7>\n"
                         "      <tubecheckSkew value=\"-0.25\"/>\n"
                         "      <tubecheckCenterline value=\"100.5\"/>\n"
                         "      <calTime value=\"Mon Dec 14 22:05:00 2026\"/>\n"
                         "      <calBurnPosition value=\"-120\"/>\n"
                         "      <analysisSkew value=\"0.5\"/>\n"
                         "      <analysisLocation value=\"512\"/>\n"
                         "      <analysisCenterline value=\"99\"/>\n"
                         "      <TubeType value=\"Prespun Tube\"/>\n"
                         "      <StartTDS value=\"Mon Dec 14 22:00:00 2026\"/>\n"
                         "      <StartIntake value=\"75\"/>\n"
                         "      <StartExhaust value=\"85\"/>\n"
                         "      <Level3 value=\"7,6,5,4,3,2,1\"/>\n"
                         "      <Level2 value=\"1,2,3,4,5,6,-1\"/>\n"
                         "      <Level1 value=\"1,2,3,4,5,6,7\"/>\n"
                         "      <HomePos value=\"1950\"/>\n"
                         "      <EndingIntake value=\"76\"/>\n"
                         "      <EndingExhaust value=\"86\"/>\n"
                         "      <EQC value=\"Passed\"/>\n"
                         "   </Cycle7>\n"
                         "</Unit>\n");
}

TEST_F(BurnRecord, AnExistingCycleIsUpdatedInPlaceAndNewKeysGoFirst)
{
    write("<Unit>\n   <Cycle1>\n      <TubeType value=\"No Tube\"/>\n      <HomePos value=\"1\"/>\n   </Cycle1>\n"
          "   <Cycle10>\n      <HomePos value=\"10\"/>\n   </Cycle10>\n</Unit>\n");
    // In Cycle1 the new key EQC goes above the kept TubeType and HomePos is changed where it
    // stands; Cycle2 is new and goes after Cycle10 at the end, not in number order.
    ASSERT_TRUE(BurnInRecord::mergeCycle(path, 1, {{"HomePos", "2"}, {"EQC", "Passed"}}));
    ASSERT_TRUE(BurnInRecord::mergeCycle(path, 2, {{"HomePos", "3"}}));
    EXPECT_EQ(content(), "<Unit>\n   <Cycle1>\n      <EQC value=\"Passed\"/>\n      <TubeType value=\"No Tube\"/>\n"
                         "      <HomePos value=\"2\"/>\n   </Cycle1>\n   <Cycle10>\n      <HomePos value=\"10\"/>\n"
                         "   </Cycle10>\n   <Cycle2>\n      <HomePos value=\"3\"/>\n   </Cycle2>\n</Unit>\n");
}

TEST_F(BurnRecord, TheFinalPositionsGoAtTheTopOrReplaceTheFirstOfTheirName)
{
    write("<Unit>\n   <Cycle1>\n      <HomePos value=\"1\"/>\n   </Cycle1>\n</Unit>\n");
    const QMap<QString, QString> finals{{"FinalTubePosition", "-5"}, {"FinalLabelPosition", "300"}};
    // The finals come out in descending key order as cycle keys do, so tube goes before label.
    ASSERT_EQ(BurnInRecord::mergeFinal(path, finals), BurnInRecord::Merged::Written);
    const QByteArray first = "<Unit>\n   <FinalTubePosition value=\"-5\"/>\n   <FinalLabelPosition value=\"300\"/>\n"
                             "   <Cycle1>\n      <HomePos value=\"1\"/>\n   </Cycle1>\n</Unit>\n";
    EXPECT_EQ(content(), first);
    ASSERT_EQ(BurnInRecord::mergeFinal(path, {{"FinalTubePosition", "7"}, {"FinalLabelPosition", "300"}}), BurnInRecord::Merged::Written);
    QByteArray second = first;
    // The second merge changes only the tube value, in place; the label line is rewritten
    // unchanged.
    second.replace("\"-5\"", "\"7\"");
    EXPECT_EQ(content(), second);
    // The first node of the name anywhere in the file.
    write("<Unit>\n   <Cycle1>\n      <FinalTubePosition value=\"0\"/>\n   </Cycle1>\n</Unit>\n");
    // A FinalTubePosition already inside Cycle1 is the first of its name, so it is replaced there
    // and nothing is added at the top.
    ASSERT_EQ(BurnInRecord::mergeFinal(path, {{"FinalTubePosition", "4"}}), BurnInRecord::Merged::Written);
    EXPECT_EQ(content(), "<Unit>\n   <Cycle1>\n      <FinalTubePosition value=\"4\"/>\n   </Cycle1>\n</Unit>\n");
}

// A missing record, or a missing burn folder, is no record: nothing is logged.
TEST_F(BurnRecord, NothingIsRecordedWithoutARecordFile)
{
    LogCapture log(LogLevel::WARN);
    EXPECT_FALSE(BurnInRecord::mergeCycle(path, 1, {{"HomePos", "1"}}));
    EXPECT_EQ(BurnInRecord::mergeFinal(path, {{"FinalTubePosition", "1"}}), BurnInRecord::Merged::NotRead);
    EXPECT_EQ(content(), "missing") << "the record file is never created";
    EXPECT_FALSE(BurnInRecord::mergeCycle(QString(), 1, {{"HomePos", "1"}})) << "no path for an unsafe serial";
    // With the burn folder itself gone, a merge fails quietly as well; at WARN the log holds no
    // record line throughout.
    ASSERT_TRUE(QDir(PathRoot::map(BurnInFsm::BURN_PATH)).removeRecursively());
    EXPECT_FALSE(BurnInRecord::mergeCycle(path, 1, {{"HomePos", "1"}}));
    EXPECT_EQ(recordLines(log), QStringList());
}

// A burn folder that is a file fails the look-up for any user, root too.
TEST_F(BurnRecord, ARecordInABurnFolderThatIsAFileIsLoggedWithTheReason)
{
    const QString folder = QDir::cleanPath(PathRoot::map(BurnInFsm::BURN_PATH));
    // The folder is replaced by an empty file of its name, so the record's path runs through a
    // file.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile file(folder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    expectNotLookedUp("Not a directory");
}

// A burn folder that may not be searched fails the look-up for any user but root; the record in
// it is left alone.
TEST_F(BurnRecord, ARecordInABurnFolderThatMayNotBeSearchedIsLoggedWithTheReason)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may search a folder of mode 0644: this case runs only as another user";
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(PathRoot::map(BurnInFsm::BURN_PATH)));
    const QByteArray record = "<Unit>\n</Unit>\n";
    write(record);
    // 0644 has no execute bits, so the folder cannot be searched and the record inside cannot be
    // reached.
    ASSERT_EQ(::chmod(folder.constData(), 0644), 0);
    expectNotLookedUp("Permission denied");
    // Searching is allowed again before the record and the folder are read back.
    ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
    EXPECT_EQ(content(), record);
    EXPECT_EQ(filesInBurnFolder(), QStringList{QStringLiteral("A123.xml")});
}

TEST_F(BurnRecord, BlankLinesAfterTheRootLeaveTheFileWhole)
{
    LogCapture log;
    // A trailing blank line after the root is not damage: no copy is kept, nothing is logged, and
    // the rewrite ends with a single newline.
    write("<Unit>\n   <Cycle1>\n      <HomePos value=\"1\"/>\n   </Cycle1>\n</Unit>\n\n");
    ASSERT_TRUE(BurnInRecord::mergeCycle(path, 2, {{"HomePos", "2"}}));
    EXPECT_EQ(content(), "<Unit>\n   <Cycle1>\n      <HomePos value=\"1\"/>\n   </Cycle1>\n"
                         "   <Cycle2>\n      <HomePos value=\"2\"/>\n   </Cycle2>\n</Unit>\n");
    EXPECT_EQ(QDir(PathRoot::map(BurnInFsm::BURN_PATH)).entryList(QDir::Files), QStringList{QStringLiteral("A123.xml")});
    EXPECT_FALSE(log.contains(QStringLiteral("Burn-in record")));
}

// Nothing in the file can be read: it is kept beside a fresh record, and recording goes on.
TEST_F(BurnRecord, AFileThatCannotBeReadIsKeptBesideAFreshRecord)
{
    // 100000 nested elements, each opening and closing on its own line, make a file the record
    // treats as unreadable.
    QByteArray deep = "<Unit>\n";
    for (int i = 0; i < 100000; ++i)
        deep += "<b>\n";
    for (int i = 0; i < 100000; ++i)
        deep += "</b>\n";
    deep += "</Unit>\n";
    const struct {
        const char* what;
        QByteArray unreadable;
    } cases[] = {{"empty", ""}, {"only blank lines", "\n   \n"}, {"no body", "junk\n</Unit>\n"}, {"nested far too deep", deep}};
    const QString kept = PathRoot::map(path) + QStringLiteral(".damaged-1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        write(c.unreadable);
        ASSERT_TRUE(BurnInRecord::mergeCycle(path, 3, {{"HomePos", "3"}}));
        // A fresh record takes the serial, A123, as its root name instead of Unit.
        EXPECT_EQ(content(), "<A123>\n   <Cycle3>\n      <HomePos value=\"3\"/>\n   </Cycle3>\n</A123>\n");
        QFile old(kept);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), c.unreadable);
        EXPECT_TRUE(log.contains(QStringLiteral("Burn-in record %1 cannot be read: a fresh record is started, the old "
                                                "file is A123.xml.damaged-1")
                                     .arg(path)));
        // The next cycle and the final positions go into the fresh record.
        ASSERT_TRUE(BurnInRecord::mergeCycle(path, 4, {{"HomePos", "4"}}));
        ASSERT_EQ(BurnInRecord::mergeFinal(path, {{"FinalTubePosition", "9"}}), BurnInRecord::Merged::Written);
        // The final position goes at the top of the fresh record, above Cycle3 and Cycle4.
        EXPECT_EQ(content(), "<A123>\n   <FinalTubePosition value=\"9\"/>\n   <Cycle3>\n      <HomePos value=\"3\"/>\n"
                             "   </Cycle3>\n   <Cycle4>\n      <HomePos value=\"4\"/>\n   </Cycle4>\n</A123>\n");
        EXPECT_EQ(QDir(PathRoot::map(BurnInFsm::BURN_PATH)).entryList(QDir::Files),
                  (QStringList{QStringLiteral("A123.xml"), QStringLiteral("A123.xml.damaged-1")}));
        // The kept copy is removed, so the next case's copy is again named .damaged-1.
        ASSERT_TRUE(old.remove());
    }
}

TEST_F(BurnRecord, ADamagedFileKeepsAllItHeldWithTheOldFileBesideIt)
{
    const QByteArray cycle1 = "   <Cycle1>\n      <HomePos value=\"1\"/>\n   </Cycle1>\n";
    const QByteArray cycle2 = "   <Cycle2>\n      <EQC value=\"Passed\"/>\n      <HomePos value=\"2\"/>\n   </Cycle2>\n";
    const QByteArray cycle3 = "   <Cycle3>\n      <HomePos value=\"3\"/>\n   </Cycle3>\n";
    const struct {
        const char* what;
        QByteArray damaged;
        // rewritten is what merging HomePos 2 into cycle 2 leaves: a cut-short Cycle2 keeps its
        // EQC below the new HomePos; a cycle whose closing line was lost encloses the next cycle
        // one level deeper; a second top-level body moves into the root; a stray line is dropped
        // and the new Cycle2 goes at the end.
        QByteArray rewritten;
    } cases[] = {
        {"cut short inside a cycle",
         "<Unit>\n   <FinalTubePosition value=\"4\"/>\n" + cycle1 + "   <Cycle2>\n      <EQC value=\"Passed\"/>\n",
         "<Unit>\n   <FinalTubePosition value=\"4\"/>\n" + cycle1 +
             "   <Cycle2>\n      <HomePos value=\"2\"/>\n      <EQC value=\"Passed\"/>\n   </Cycle2>\n</Unit>\n"},
        {"a cycle's closing line lost",
         "<Unit>\n   <Cycle1>\n      <HomePos value=\"1\"/>\n" + cycle2 + "</Unit>\n",
         "<Unit>\n   <Cycle1>\n      <HomePos value=\"1\"/>\n      <Cycle2>\n         <EQC value=\"Passed\"/>\n"
         "         <HomePos value=\"2\"/>\n      </Cycle2>\n   </Cycle1>\n</Unit>\n"},
        {"a second top-level body", "<Unit>\n" + cycle1 + "</Unit>\n<Cycle2>\n   <HomePos value=\"2\"/>\n</Cycle2>\n",
         "<Unit>\n" + cycle1 + "   <Cycle2>\n      <HomePos value=\"2\"/>\n   </Cycle2>\n</Unit>\n"},
        {"a stray line", "<Unit>\n" + cycle1 + "   <Cycle2 \n" + cycle3 + "</Unit>\n",
         "<Unit>\n" + cycle1 + cycle3 + "   <Cycle2>\n      <HomePos value=\"2\"/>\n   </Cycle2>\n</Unit>\n"},
        {"cut short after the root's opening line", "<Unit>\n",
         "<Unit>\n   <Cycle2>\n      <HomePos value=\"2\"/>\n   </Cycle2>\n</Unit>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        write(c.damaged);
        // Each case merges HomePos 2 into cycle 2; what could be read is closed up and rewritten.
        ASSERT_TRUE(BurnInRecord::mergeCycle(path, 2, {{"HomePos", "2"}}));
        EXPECT_EQ(content(), c.rewritten);
        const QString kept = PathRoot::map(path) + QStringLiteral(".damaged-1");
        QFile old(kept);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), c.damaged);
        EXPECT_TRUE(log.contains(QStringLiteral("Burn-in record %1 is damaged: what could be read is kept, the old "
                                                "file is A123.xml.damaged-1")
                                     .arg(path)));
        // The rewritten file is whole: the next cycle neither copies nor logs it again.
        ASSERT_TRUE(BurnInRecord::mergeCycle(path, 2, {{"HomePos", "2"}}));
        EXPECT_EQ(content(), c.rewritten);
        EXPECT_EQ(QDir(PathRoot::map(BurnInFsm::BURN_PATH)).entryList(QDir::Files),
                  (QStringList{QStringLiteral("A123.xml"), QStringLiteral("A123.xml.damaged-1")}));
        ASSERT_TRUE(old.remove());
    }
}

TEST_F(BurnRecord, EachDamagedFileIsKeptUnderItsOwnNameAndTheFinalPositionsToo)
{
    // Two different damaged files in turn: the first copy is .damaged-1, the second .damaged-2,
    // and neither replaces the other.
    write("<Unit>\n   <Cycle1>\n");
    ASSERT_TRUE(BurnInRecord::mergeCycle(path, 1, {{"HomePos", "1"}}));
    write("<Unit>\n   <Cycle2>\n");
    ASSERT_EQ(BurnInRecord::mergeFinal(path, {{"FinalTubePosition", "9"}}), BurnInRecord::Merged::Written);
    // Only the opened Cycle2 could be read, so it is closed with nothing in it and the final
    // position goes above it.
    EXPECT_EQ(content(), "<Unit>\n   <FinalTubePosition value=\"9\"/>\n   <Cycle2>\n   </Cycle2>\n</Unit>\n");
    const QString file = PathRoot::map(path);
    for (const auto& [name, old] : {std::pair{".damaged-1", "<Unit>\n   <Cycle1>\n"}, {".damaged-2", "<Unit>\n   <Cycle2>\n"}}) {
        QFile kept(file + QLatin1String(name));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(kept.readAll(), old);
    }
}

TEST_F(BurnRecord, AWriteThatFailsLeavesTheOldFileWholeLogsWhyAndReportsFailure)
{
    const QByteArray old = "<Unit>\n   <Cycle1>\n      <HomePos value=\"1\"/>\n   </Cycle1>\n</Unit>\n";
    const struct {
        const char* what;
        std::function<bool()> merge;
    } cases[] = {
        {"a cycle", [&] { return BurnInRecord::mergeCycle(path, 2, {{"Level1", TOO_LONG}}); }},
        {"the final positions",
         // Only a failed write, not a record that could not be read, counts as not merged here.
         [&] {
             return BurnInRecord::mergeFinal(path, {{"FinalTubePosition", TOO_LONG}}) !=
                    BurnInRecord::Merged::NotWritten;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(old);
        LogCapture log(LogLevel::WARN);
        bool merged = true;
        {
            // The limit holds only inside this block, so content() and the folder listing below
            // read without it.
            const FileSizeLimit limit(LIMIT);
            ASSERT_TRUE(limit.set);
            merged = c.merge();
        }
        EXPECT_FALSE(merged);
        EXPECT_EQ(content(), old);
        EXPECT_EQ(filesInBurnFolder(), QStringList{QStringLiteral("A123.xml")}) << "no temporary file is left";
        EXPECT_EQ(recordLines(log), QStringList{writeFailed()});
    }
}

// Each merge that cannot write finds the same damaged file; it is kept once, and the first merge
// that can write replaces it with what could be read.
TEST_F(BurnRecord, ADamagedFileWhoseRewriteFailsIsKeptOnceUntilARewriteSucceeds)
{
    // Cut short inside Cycle1, so each merge finds it damaged.
    const QByteArray damaged = "<Unit>\n   <Cycle1>\n      <HomePos value=\"1\"/>\n";
    write(damaged);
    for (int merge = 1; merge <= 4; ++merge) {
        SCOPED_TRACE(merge);
        LogCapture log(LogLevel::WARN);
        bool merged = true;
        {
            const FileSizeLimit limit(LIMIT);
            ASSERT_TRUE(limit.set);
            // TOO_LONG makes every rewrite fail under the limit; the file stays as written and the
            // one .damaged-1 copy serves each time.
            merged = BurnInRecord::mergeCycle(path, 2, {{"Level1", TOO_LONG}});
        }
        EXPECT_FALSE(merged);
        EXPECT_EQ(content(), damaged);
        EXPECT_EQ(filesInBurnFolder(), (QStringList{QStringLiteral("A123.xml"), QStringLiteral("A123.xml.damaged-1")}));
        EXPECT_EQ(recordLines(log), QStringList{damagedWriteFailed(QStringLiteral("A123.xml.damaged-1"))});
    }
    // Without the limit the rewrite succeeds: Cycle1 is closed, Cycle2 and Cycle3 follow, and no
    // further copy is made.
    ASSERT_TRUE(BurnInRecord::mergeCycle(path, 2, {{"HomePos", "2"}}));
    ASSERT_TRUE(BurnInRecord::mergeCycle(path, 3, {{"HomePos", "3"}}));
    EXPECT_EQ(content(), "<Unit>\n   <Cycle1>\n      <HomePos value=\"1\"/>\n   </Cycle1>\n   <Cycle2>\n"
                         "      <HomePos value=\"2\"/>\n   </Cycle2>\n   <Cycle3>\n      <HomePos value=\"3\"/>\n"
                         "   </Cycle3>\n</Unit>\n");
    EXPECT_EQ(filesInBurnFolder(), (QStringList{QStringLiteral("A123.xml"), QStringLiteral("A123.xml.damaged-1")}));
    // A later damage that differs is kept under the next name.
    write("<Unit>\n");
    ASSERT_TRUE(BurnInRecord::mergeCycle(path, 4, {{"HomePos", "4"}}));
    EXPECT_EQ(filesInBurnFolder(), (QStringList{QStringLiteral("A123.xml"), QStringLiteral("A123.xml.damaged-1"),
                                                QStringLiteral("A123.xml.damaged-2")}));
}

// A damaged or unreadable file whose rewrite fails is kept, and the merge logs one line with the
// reason: nothing of what could be read, nor a fresh record, was written.
TEST_F(BurnRecord, AFileWhoseRewriteFailsGivesOneLineWithTheReason)
{
    const struct {
        const char* what;
        QByteArray file;
        // The empty file is unreadable rather than damaged, yet its failed write is reported in
        // the same damaged form, naming its kept copy.
        std::function<bool()> merge;
    } cases[] = {
        {"a damaged file, a cycle", "<Unit>\n   <Cycle1>\n",
         [&] { return BurnInRecord::mergeCycle(path, 2, {{"Level1", TOO_LONG}}); }},
        {"an unreadable file, a cycle", "", [&] { return BurnInRecord::mergeCycle(path, 2, {{"Level1", TOO_LONG}}); }},
        {"a damaged file, the final positions", "<Unit>\n   <Cycle1>\n",
         [&] {
             return BurnInRecord::mergeFinal(path, {{"FinalTubePosition", TOO_LONG}}) !=
                    BurnInRecord::Merged::NotWritten;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.file);
        LogCapture log(LogLevel::WARN);
        bool merged = true;
        {
            const FileSizeLimit limit(LIMIT);
            ASSERT_TRUE(limit.set);
            merged = c.merge();
        }
        EXPECT_FALSE(merged);
        EXPECT_EQ(content(), c.file);
        EXPECT_EQ(recordLines(log), QStringList{damagedWriteFailed(QStringLiteral("A123.xml.damaged-1"))});
        // Removing the copy lets each case's copy be named .damaged-1 again.
        ASSERT_TRUE(QFile::remove(PathRoot::map(path) + QStringLiteral(".damaged-1")));
    }
}

// A damaged file that cannot be copied is logged with the reason; the file is left as it was.
TEST_F(BurnRecord, ADamagedFileThatCannotBeKeptIsLoggedWithTheReason)
{
    // The damaged file already holds the 8192 characters of TOO_LONG, more than LIMIT, so even
    // copying it beside the record fails under the limit.
    const QByteArray damaged = "<Unit>\n   <Cycle1>\n      <Level1 value=\"" + TOO_LONG.toLatin1() + "\"/>\n";
    write(damaged);
    LogCapture log(LogLevel::WARN);
    bool merged = true;
    {
        const FileSizeLimit limit(LIMIT);
        ASSERT_TRUE(limit.set);
        merged = BurnInRecord::mergeCycle(path, 2, {{"HomePos", "2"}});
    }
    EXPECT_FALSE(merged);
    EXPECT_EQ(content(), damaged);
    EXPECT_EQ(filesInBurnFolder(), QStringList{QStringLiteral("A123.xml")});
    EXPECT_EQ(recordLines(log), QStringList{QStringLiteral("Burn-in record %1 is damaged and could not be kept: File "
                                                           "too large: nothing recorded")
                                                .arg(path)})
        << recordLines(log).join(QLatin1Char('\n')).toStdString();
}

// A folder where the record should be cannot be opened for reading, as a file the program may
// not read cannot: the log says so with the reason, and nothing is copied or written.
TEST_F(BurnRecord, ARecordThatCannotBeOpenedIsLoggedWithTheReasonNotAsDamaged)
{
    // A folder stands at the record's path; opening it for reading fails with Qt's reason that it
    // is a directory.
    ASSERT_TRUE(QDir().mkpath(PathRoot::map(path)));
    LogCapture log(LogLevel::WARN);
    EXPECT_FALSE(BurnInRecord::mergeCycle(path, 1, {{"HomePos", "1"}}));
    EXPECT_EQ(BurnInRecord::mergeFinal(path, {{"FinalTubePosition", "1"}}), BurnInRecord::Merged::NotRead);
    const QString line =
        QStringLiteral("Burn-in record %1 cannot be opened: file to open is a directory: nothing recorded").arg(path);
    EXPECT_EQ(recordLines(log), (QStringList{line, line}));
    EXPECT_EQ(filesInBurnFolder(), QStringList{QStringLiteral("A123.xml")});
    // The folder stays empty, so neither a record nor a temporary file was written inside it.
    EXPECT_TRUE(QDir(PathRoot::map(path)).isEmpty());
}

TEST(BurnRecordValues, FormatNumbersDatesAndTubeTypes)
{
    // 1234567 comes out with six significant digits and an exponent, while -0.5 keeps its plain
    // form.
    EXPECT_EQ(BurnInRecord::number(1234567.0), QStringLiteral("1.23457e+06"));
    EXPECT_EQ(BurnInRecord::number(-0.5), QStringLiteral("-0.5"));
    // Weekday, month, day, time with seconds and year, the form the cycle records above hold.
    EXPECT_EQ(BurnInRecord::textDate(QDateTime(QDate(2026, 12, 14), QTime(22, 5, 9))),
              QStringLiteral("Mon Dec 14 22:05:09 2026"));
    // Numbers not in the list, here 1 and -1, give Unknown Tube.
    const QList<QPair<int, const char*>> types{{0, "Prespun Tube"}, {2, "Lumogen Tube"}, {3, "Alignment Rod"},
                                               {5, "Unspun Tube"},  {8, "No Tube"},      {1, "Unknown Tube"},
                                               {-1, "Unknown Tube"}};
    for (const auto& [result, text] : types)
        EXPECT_EQ(BurnInRecord::tubeTypeText(result), QString::fromUtf8(text)) << result;
}

}  // namespace
