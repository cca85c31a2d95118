// Tests of the self-test record: the new file, update's read-modify-write and the label history.
#include "oxeldata/PostData.h"

#include "Oxel.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString UNSET_LEVEL = QStringLiteral("-1,-1,-1,-1,-1,-1,-1");

// The text of one label element as the file holds it.
QString labelText(const QString& name, const QString& version = QString(), int lamp = 255,
                  const QString& time = QString(), bool passed = false)
{
    return QStringLiteral("  <calLabel name=\"%1\">\n"
                          "    <version value=\"%2\"/>\n"
                          "    <lampIntensity value=\"%3\"/>\n"
                          "    <postTime value=\"%4\"/>\n"
                          "    <passed value=\"%5\"/>\n"
                          "    <Level1 value=\"%6\"/>\n"
                          "    <Level2 value=\"%6\"/>\n"
                          "    <Level3 value=\"%6\"/>\n"
                          "  </calLabel>\n")
        .arg(name, version, QString::number(lamp), time, passed ? QStringLiteral("successful") : QStringLiteral("failed"),
             UNSET_LEVEL);
}

QString historyName(int k)
{
    return QStringLiteral("history_%1").arg(k);
}

class PostDataTest : public ::testing::Test {
protected:
    PostDataTest() : folder(root.makeDir(QStringLiteral("/root/data"))), record(Oxel::DATA_STORAGE_PATH) {}

    QString path() const { return folder + QStringLiteral("/postdata.xml"); }
    void put(const QByteArray& content) const
    {
        QFile out(path());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    QByteArray get() const
    {
        QFile in(path());
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }
    QString value(const QString& tag) const
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("<%1 value=\"([^\"]*)\"").arg(tag)).match(QString::fromUtf8(get()));
        return m.hasMatch() ? m.captured(1) : QStringLiteral("<none>");
    }
    // The labels' lamp intensities in file order.
    QStringList lamps() const
    {
        QStringList out;
        QRegularExpression re(QStringLiteral("<lampIntensity value=\"([^\"]*)\""));
        for (auto it = re.globalMatch(QString::fromUtf8(get())); it.hasNext();)
            out << it.next().captured(1);
        return out;
    }
    QStringList files() const { return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }
    // The label names and versions in file order, "name:version".
    QStringList labels() const
    {
        QStringList out;
        const QString text = QString::fromUtf8(get());
        QRegularExpression re(QStringLiteral("<calLabel name=\"([^\"]*)\">\\s*<version value=\"([^\"]*)\""));
        for (auto it = re.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            out << m.captured(1) + QLatin1Char(':') + m.captured(2);
        }
        return out;
    }
    // One POST as the self test runs it: a time, a version naming the POST, a verdict, update.
    bool post(int n, bool passed = true)
    {
        record.lastPostTime = QDateTime(QDate(2026, 1, 1), QTime(8, 0, n));
        record.calVersion = QStringLiteral("P%1").arg(n);
        record.passed = passed;
        return record.update();
    }

    ScopedRoot root;
    QString folder;
    PostData record;
};

TEST_F(PostDataTest, NewFileHoldsTheDefaultContent)
{
    record.initialize();
    QString expected = QStringLiteral("<PostData>\n"
                                      "  <lastPostTime value=\"\"/>\n"
                                      "  <lastSuccessfulPostTime value=\"\"/>\n"
                                      "  <lastFailurePostTime value=\"\"/>\n"
                                      "  <latestCalImage value=\"\"/>\n"
                                      "  <postErrors value=\"\"/>\n"
                                      "  <historyDelta value=\"5\"/>\n"
                                      "  <historyCount value=\"0\"/>\n");
    expected += labelText(QStringLiteral("current")) + labelText(QStringLiteral("previous"));
    for (int k = 1; k <= 15; ++k)
        expected += labelText(historyName(k));
    expected += QStringLiteral("</PostData>\n");
    EXPECT_EQ(QString::fromUtf8(get()).toStdString(), expected.toStdString());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("postdata.xml")});
}

TEST_F(PostDataTest, FileAfterAFixedSequenceOfUpdates)
{
    record.initialize();
    record.latestCalImage = QStringLiteral("/root/data/cal.raw");
    record.lampIntensity = 60;
    record.cal.postTime = QDateTime(QDate(2026, 1, 1), QTime(8, 0, 1));
    ASSERT_TRUE(post(1, true));
    record.prependError(708);
    ASSERT_TRUE(post(2, false));

    QString expected = QStringLiteral("<PostData>\n"
                                      "  <lastPostTime value=\"2026-01-01 08:00:02\"/>\n"
                                      "  <lastSuccessfulPostTime value=\"2026-01-01 08:00:01\"/>\n"
                                      "  <lastFailurePostTime value=\"2026-01-01 08:00:02\"/>\n"
                                      "  <latestCalImage value=\"/root/data/cal.raw\"/>\n"
                                      "  <postErrors value=\"708\"/>\n"
                                      "  <historyDelta value=\"5\"/>\n"
                                      "  <historyCount value=\"2\"/>\n");
    expected += labelText(QStringLiteral("current"), QStringLiteral("P2"), 60, QStringLiteral("2026-01-01 08:00:01"), false);
    expected += labelText(QStringLiteral("previous"), QStringLiteral("P1"), 60, QStringLiteral("2026-01-01 08:00:01"), true);
    for (int k = 1; k <= 15; ++k)
        expected += labelText(historyName(k));
    expected += QStringLiteral("</PostData>\n");
    EXPECT_EQ(QString::fromUtf8(get()).toStdString(), expected.toStdString());
}

// Five updates from a new file: four replace steps, then a shift that keeps POST 5 as current,
// 4 as previous and 3 as history_1; fifteen more shifts push the oldest label out at history_15.
TEST_F(PostDataTest, HistoryRotatesEveryFifthUpdateAndDropsTheOldestLabel)
{
    record.initialize();
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(post(n));
        EXPECT_EQ(value(QStringLiteral("historyCount")), QString::number(n));
    }
    ASSERT_TRUE(post(5));
    EXPECT_EQ(value(QStringLiteral("historyCount")), QStringLiteral("0"));
    QStringList expected{QStringLiteral("current:P5"), QStringLiteral("previous:P4"), QStringLiteral("history_1:P3")};
    for (int k = 2; k <= 15; ++k)
        expected << historyName(k) + QLatin1Char(':');
    EXPECT_EQ(labels(), expected);

    // Updates 6 to 85: sixteen more shifts. The labels stay 17, in order, newest first.
    for (int n = 6; n <= 85; ++n)
        ASSERT_TRUE(post(n));
    const QStringList names = labels();
    ASSERT_EQ(names.size(), 17);
    EXPECT_EQ(names[0], QStringLiteral("current:P85"));
    EXPECT_EQ(names[1], QStringLiteral("previous:P84"));
    // A shift at update n keeps P(n-2) as history_1, and every later shift moves it one place
    // on: history_k holds P(88 - 5k), from P83 down to P13.
    for (int k = 1; k <= 15; ++k)
        EXPECT_EQ(names[k + 1], historyName(k) + QStringLiteral(":P%1").arg(88 - 5 * k)) << k;
}

struct CountCase {
    const char* stored;
    const char* written;
    bool shifted;
};

// The count wraps within 0 to 255: "255" and "-1" both lead to 0, and "-3" to 254, not -2.
TEST_F(PostDataTest, HistoryCountAtItsEdges)
{
    const CountCase cases[] = {
        {"3", "4", false}, {"4", "0", true}, {"255", "0", false}, {"x", "1", false}, {"", "1", false}, {"-1", "0", false},
        {"-3", "254", false}, {"2147483647", "0", false},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.stored);
        QFile::remove(path());
        record.initialize();
        // Versions that tell the stored current and previous labels apart.
        QByteArray text = get();
        text.replace("<historyCount value=\"0\"/>", QByteArray("<historyCount value=\"") + c.stored + "\"/>");
        const QByteArray blank = "<version value=\"\"/>";
        text.replace(text.indexOf(blank), blank.size(), "<version value=\"C\"/>");
        text.replace(text.indexOf(blank), blank.size(), "<version value=\"V\"/>");
        put(text);
        ASSERT_TRUE(post(9));
        EXPECT_EQ(value(QStringLiteral("historyCount")), QString::fromLatin1(c.written));
        const QStringList names = labels();
        ASSERT_EQ(names.size(), 17);
        EXPECT_EQ(names[0], QStringLiteral("current:P9"));
        EXPECT_EQ(names[1], QStringLiteral("previous:C"));
        // A shift keeps the old previous as history_1; a replace step drops it.
        EXPECT_EQ(names[2], c.shifted ? QStringLiteral("history_1:V") : QStringLiteral("history_1:"));
        EXPECT_EQ(names.last(), historyName(15) + QLatin1Char(':'));
    }
}

TEST_F(PostDataTest, ShiftOverTooFewLabelsStillStoresTheCount)
{
    put("<PostData>\n  <historyCount value=\"4\"/>\n"
        "  <calLabel name=\"current\"><version value=\"a\"/></calLabel>\n"
        "  <calLabel name=\"previous\"><version value=\"b\"/></calLabel>\n"
        "</PostData>\n");
    LogCapture log(LogLevel::TRACE);
    ASSERT_TRUE(post(7));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to find node: calLabel")));
    EXPECT_EQ(value(QStringLiteral("historyCount")), QStringLiteral("0"));
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("current:P7"), QStringLiteral("previous:a"), QStringLiteral("history_1:b")}));
}

TEST_F(PostDataTest, PassedAndFailedPostsStampTheirOwnTime)
{
    record.initialize();
    ASSERT_TRUE(post(1, true));
    ASSERT_TRUE(post(2, false));
    EXPECT_EQ(value(QStringLiteral("lastPostTime")), QStringLiteral("2026-01-01 08:00:02"));
    EXPECT_EQ(value(QStringLiteral("lastSuccessfulPostTime")), QStringLiteral("2026-01-01 08:00:01"));
    EXPECT_EQ(value(QStringLiteral("lastFailurePostTime")), QStringLiteral("2026-01-01 08:00:02"));
    ASSERT_TRUE(post(3, true));
    EXPECT_EQ(value(QStringLiteral("lastSuccessfulPostTime")), QStringLiteral("2026-01-01 08:00:03"));
    EXPECT_EQ(value(QStringLiteral("lastFailurePostTime")), QStringLiteral("2026-01-01 08:00:02"));
}

TEST_F(PostDataTest, ErrorListCapacityAndText)
{
    for (int code = 1; code <= 21; ++code)
        record.appendError(code);
    EXPECT_EQ(record.errors.size(), 20);
    EXPECT_EQ(record.errors.last(), 20);
    record.prependError(99);
    EXPECT_EQ(record.errors.size(), 20);
    EXPECT_EQ(record.errors.first(), 99);
    EXPECT_EQ(record.errors.last(), 19);
    record.errors = {3, 12};
    EXPECT_EQ(record.errListToString(), QStringLiteral("3,12"));
    record.errors.clear();
    EXPECT_EQ(record.errListToString(), QString());
}

// The stored codes follow the new ones once; later updates of the run do not add them again.
TEST_F(PostDataTest, StoredCodesAreMergedOncePerRun)
{
    record.initialize();
    QByteArray text = get();
    text.replace("<postErrors value=\"\"/>", "<postErrors value=\"12,,7\"/>");
    put(text);
    record.prependError(606);
    ASSERT_TRUE(post(1, false));
    EXPECT_EQ(value(QStringLiteral("postErrors")), QStringLiteral("606,12,0,7"));
    ASSERT_TRUE(post(2, false));
    EXPECT_EQ(value(QStringLiteral("postErrors")), QStringLiteral("606,12,0,7"));
    record.prependError(708);
    ASSERT_TRUE(post(3, false));
    EXPECT_EQ(value(QStringLiteral("postErrors")), QStringLiteral("708,606,12,0,7"));

    // A new run (initialize) merges the file's codes again, once.
    record.initialize();
    record.prependError(1);
    ASSERT_TRUE(post(4, false));
    ASSERT_TRUE(post(5, false));
    EXPECT_EQ(value(QStringLiteral("postErrors")), QStringLiteral("1,708,606,12,0,7"));
}

// A file that cannot be opened may open later: the update raises 507 and leaves it alone.
TEST_F(PostDataTest, FileThatCannotBeOpenedRaises507AndIsLeftAlone)
{
    QSignalSpy faults(&record, &PostData::fault);
    EXPECT_FALSE(post(1));
    EXPECT_TRUE(files().isEmpty());
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("postdata.xml")));
    EXPECT_FALSE(post(2));
    EXPECT_EQ(files(), QStringList{QStringLiteral("postdata.xml")});
    EXPECT_TRUE(QFileInfo(path()).isDir());
    ASSERT_EQ(faults.size(), 2);
    EXPECT_EQ(faults[0][0].value<e_fault>(), e_fault(507));
    EXPECT_EQ(faults[1][0].value<e_fault>(), e_fault(507));
}

// A corrupt file would fail every later update: it is kept beside the record under a dated
// name, 507 is raised once and the update goes into a new file, which later updates read.
TEST_F(PostDataTest, CorruptFileIsKeptAndTheRecordStartsAnew)
{
    const QByteArray deep = "<PostData>" + QByteArray("<a>").repeated(5000) + QByteArray("</a>").repeated(5000) + "</PostData>";
    const QByteArray large = "<PostData>" + QByteArray(PostData::MAX_FILE_SIZE, ' ') + "</PostData>";
    const QByteArray cases[] = {"<PostData>\n  <historyCount value=\"1\"/>\n", QByteArray(), deep, large};
    const QString kept = QStringLiteral("postdata.xml.corrupt-20261214-153000");
    record.now = [] { return QDateTime(QDate(2026, 12, 14), QTime(15, 30, 0)); };
    for (const QByteArray& broken : cases) {
        SCOPED_TRACE(broken.left(40).toStdString());
        for (const QString& file : files())
            QFile::remove(folder + QLatin1Char('/') + file);
        put(broken);
        record.initialize();
        record.prependError(606);
        QSignalSpy faults(&record, &PostData::fault);
        LogCapture log;
        EXPECT_TRUE(post(1));
        ASSERT_EQ(faults.size(), 1);
        EXPECT_EQ(faults[0][0].value<e_fault>(), e_fault(507));
        EXPECT_TRUE(log.contains(QStringLiteral("Corrupt XML file /root/data/postdata.xml kept as /root/data/") + kept));
        EXPECT_EQ(files(), (QStringList{QStringLiteral("postdata.xml"), kept}));
        QFile keptFile(folder + QLatin1Char('/') + kept);
        ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
        EXPECT_TRUE(keptFile.readAll() == broken);
        // The new file holds this update on a new file's content.
        EXPECT_LT(get().size(), 8000);
        EXPECT_EQ(value(QStringLiteral("historyCount")), QStringLiteral("1"));
        EXPECT_EQ(value(QStringLiteral("postErrors")), QStringLiteral("606"));
        EXPECT_EQ(labels().mid(0, 3), (QStringList{QStringLiteral("current:P1"), QStringLiteral("previous:"),
                                                   QStringLiteral("history_1:")}));
        EXPECT_EQ(labels().size(), 17);

        ASSERT_TRUE(post(2));
        EXPECT_EQ(faults.size(), 1);
        EXPECT_EQ(value(QStringLiteral("historyCount")), QStringLiteral("2"));
        EXPECT_EQ(files().size(), 2);
    }

    // Another corrupt file in the same second cannot take the kept one's name: it is left as it
    // is, nothing is written, and the next update in a later second keeps it.
    put("<PostData");
    QSignalSpy faults(&record, &PostData::fault);
    EXPECT_FALSE(post(3));
    EXPECT_EQ(get(), "<PostData");
    ASSERT_EQ(faults.size(), 1);
    EXPECT_EQ(faults[0][0].value<e_fault>(), e_fault(507));
    record.now = [] { return QDateTime(QDate(2026, 12, 14), QTime(15, 30, 1)); };
    EXPECT_TRUE(post(4));
    EXPECT_EQ(files(), (QStringList{QStringLiteral("postdata.xml"), kept, QStringLiteral("postdata.xml.corrupt-20261214-153001")}));
}

// The lamp intensity is one unsigned byte: the self test stores the low byte of its setting.
TEST_F(PostDataTest, LampIntensityIsStoredUnsigned)
{
    const struct {
        int setting;
        const char* stored;
    } cases[] = {{60, "60"}, {200, "200"}, {255, "255"}, {0, "0"}, {300, "44"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        QFile::remove(path());
        record.initialize();
        record.lampIntensity = quint8(c.setting);
        ASSERT_TRUE(post(1));
        EXPECT_EQ(lamps().first(), QLatin1String(c.stored));
        // The labels of a new file are unset.
        EXPECT_EQ(lamps().mid(1), QStringList(16, QStringLiteral("255")));
    }
}

// An older version stored the byte signed; an update stores the kept labels' bytes unsigned.
TEST_F(PostDataTest, SignedLampIntensitiesOfAnOlderFileAreStoredUnsigned)
{
    QString text = QStringLiteral("<PostData>\n  <historyCount value=\"4\"/>\n");
    text += labelText(QStringLiteral("current"), QStringLiteral("C"), -56);
    text += labelText(QStringLiteral("previous"), QStringLiteral("V"), -1);
    text += labelText(historyName(1), QString(), 60);
    text += labelText(historyName(2), QString(), -128);
    text += labelText(historyName(3), QString(), -129);
    text += labelText(historyName(4), QString(), 999);
    for (int k = 5; k <= 15; ++k)
        text += labelText(historyName(k));
    text += QStringLiteral("</PostData>\n");
    put(text.replace(QStringLiteral("value=\"999\""), QStringLiteral("value=\"x\"")).toUtf8());
    record.lampIntensity = 61;
    ASSERT_TRUE(post(1));
    // The update shifts the history: the old current becomes previous, and so on.
    QStringList expected{QStringLiteral("61"), QStringLiteral("200"), QStringLiteral("255"), QStringLiteral("60"),
                         QStringLiteral("128"), QStringLiteral("-129"), QStringLiteral("x")};
    while (expected.size() < 17)
        expected << QStringLiteral("255");
    EXPECT_EQ(lamps(), expected);
}

TEST_F(PostDataTest, FileThatCannotBeWrittenRaises508)
{
    PostData nowhere(QStringLiteral("/mnt/usbstick/"));
    QSignalSpy faults(&nowhere, &PostData::fault);
    nowhere.initialize();
    ASSERT_EQ(faults.size(), 1);
    EXPECT_EQ(faults[0][0].value<e_fault>(), e_fault(508));

    // A write that fails half-way (past the file size limit, which binds root too): the read
    // succeeded, the file stays as it was.
    record.initialize();
    const QByteArray before = get();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        QSignalSpy postFaults(&record, &PostData::fault);
        const bool written = post(1);
        _exit(!written && postFaults.size() == 1 && postFaults[0][0].value<e_fault>() == e_fault(508) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(get(), before);
}

TEST_F(PostDataTest, InitializeKeepsAnExistingFileAndResetsTheRecord)
{
    put("<PostData><historyCount value=\"3\"/></PostData>");
    record.prependError(5);
    record.passed = true;
    record.latestCalImage = QStringLiteral("x");
    record.lastPostTime = QDateTime::currentDateTime();
    record.cal.version = QStringLiteral("v");
    record.initialize();
    EXPECT_EQ(get(), "<PostData><historyCount value=\"3\"/></PostData>");
    EXPECT_TRUE(record.errors.isEmpty());
    EXPECT_FALSE(record.passed);
    EXPECT_TRUE(record.latestCalImage.isEmpty());
    EXPECT_FALSE(record.lastPostTime.isValid());
    EXPECT_TRUE(record.cal.version.isEmpty());
}

}  // namespace
