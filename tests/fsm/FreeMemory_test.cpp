// The free-memory check every machine runs when it is set up, against the simulated kernel's
// memory figures.
#include "fsm/FsmBase.h"

#include "SimCommands.h"
#include "SimInstrument.h"
#include "machine/FaultHandler.h"
#include "platform/PathRoot.h"
#include "support/FaultLog.h"
#include "support/LogCapture.h"
#include "support/MemInfo.h"
#include "support/ScopedRoot.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Every test starts and ends with the shared fault handler cleared and not ignoring faults, so a
// 604 left by one test cannot show up as the last fault code in the next.
class FreeMemory : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        FaultHandler::Instance()->ignore_faults = false;
        FaultHandler::Instance()->clear_fault();
    }
    void writeFile(const QByteArray& content)
    {
        // The directory is made under the scoped root first, because opening a QFile for writing
        // does not create missing directories.
        root.makeDir(QStringLiteral("/proc"));
        // PathRoot::map puts the kernel's path under the test's root, and that mapped file is what
        // the tests expect getFreeMemory to read.
        QFile file(PathRoot::map(QStringLiteral("/proc/meminfo")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // WriteOnly truncates, so each call replaces what an earlier call wrote; the QFile
        // destructor closes and flushes the file before the check reads it.
        file.write(content);
    }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
};

TEST_F(FreeMemory, BelowTheMinimumRaises604WithTheFigureAndThePlace)
{
    struct Case {
        qint64 freeKb;
        bool enough;
    };
    // The cases bracket the 1000 kB minimum: 1000 passes, 999 and 0 fail, and 3000000000 kB, more
    // than a 32-bit int holds, still passes.
    for (const Case& c : {Case{1000, true}, Case{999, false}, Case{0, false}, Case{3000000000LL, true}}) {
        // Clearing per case makes the last fault code reflect this case alone.
        clear();
        // A capture made per case, so the faults counted are only those this case raised.
        LogCapture caseLog{LogLevel::TRACE};
        writeMemInfo(c.freeKb);
        EXPECT_EQ(FsmBase::getFreeMemory(), QStringLiteral("%1 kB").arg(c.freeKb));
        EXPECT_EQ(FsmBase::check_DRAM_FreeMemory(QStringLiteral("here")), c.enough) << c.freeKb;
        EXPECT_EQ(FaultHandler::Instance()->get_last_fault_code(), c.enough ? 0 : 604) << c.freeKb;
        const auto faults = loggedFaults(caseLog);
        if (!c.enough) {
            ASSERT_EQ(faults.size(), 1);
            // The fault text is the figure with its unit, then " : " and the place given to the
            // check.
            EXPECT_EQ(faults[0].second, QStringLiteral("Free Memory = %1 kB : here").arg(c.freeKb));
        }
        // The trace line with the figure and the 1000 kB minimum is written whether the check
        // passes or fails.
        EXPECT_TRUE(caseLog.contains(QStringLiteral("Free memory/Min free = %1/1000 kB  : Free Memory = ").arg(c.freeKb)));
    }
}

TEST_F(FreeMemory, AnUnreadableFigureCountsAsNone)
{
    struct Case {
        const char* what;
        QByteArray content;  // empty: no file
        QString text;
    };
    // A missing file and a file with only a lowercase memfree line both give "-unknown-", so the
    // key is matched with its case; a figure that is not a number is returned as text but still
    // fails the check.
    const Case cases[] = {
        {"no file", QByteArray(), QStringLiteral("-unknown-")},
        {"no MemFree line", "MemTotal:         256000 kB\nmemfree:          128000 kB\n", QStringLiteral("-unknown-")},
        {"not a number", "MemFree:              lots kB\n", QStringLiteral("lots kB")},
    };
    for (const Case& c : cases) {
        clear();
        // Removing any earlier file lets the first case run with none; QFile::remove on a missing
        // file only returns false.
        QFile::remove(PathRoot::map(QStringLiteral("/proc/meminfo")));
        if (!c.content.isEmpty())
            writeFile(c.content);
        EXPECT_EQ(FsmBase::getFreeMemory(), c.text) << c.what;
        EXPECT_FALSE(FsmBase::check_DRAM_FreeMemory(QStringLiteral("here"))) << c.what;
        EXPECT_EQ(FaultHandler::Instance()->get_last_fault_code(), 604) << c.what;
    }
}

TEST_F(FreeMemory, TheFigureIsTheEndOfTheFirstMemFreeLine)
{
    // Only the first MemFree line counts, so the later 10 kB line is ignored.
    writeFile("MemTotal:         256000 kB\n"
              "MemFree:           12345 kB\n"
              "MemFree:              10 kB\n");
    EXPECT_EQ(FsmBase::getFreeMemory(), QStringLiteral("12345 kB"));
    // Only the last 14 characters of the line count.
    writeFile("MemFree:12345678901234567 kB\n");
    EXPECT_EQ(FsmBase::getFreeMemory(), QStringLiteral("8901234567 kB"));
}

TEST_F(FreeMemory, TheSimulatorsCommandProvokes604)
{
    SimInstrument instrument(false);
    QString error;
    // execute returns true even for a bad command, as the loop below shows; a problem is reported
    // through `error`.
    ASSERT_TRUE(SimCommands::execute(instrument, "memfree 999", &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(FsmBase::check_DRAM_FreeMemory(QStringLiteral("here")));
    EXPECT_EQ(FaultHandler::Instance()->get_last_fault_code(), 604);
    // The 604 is cleared so the next check is judged on its own.
    clear();
    ASSERT_TRUE(SimCommands::execute(instrument, "memfree 50000", &error));
    EXPECT_TRUE(FsmBase::check_DRAM_FreeMemory(QStringLiteral("here")));
    // A missing value, a negative value and a non-number each leave the free figure alone and put
    // the usage text in `error`.
    for (const char* bad : {"memfree", "memfree -1", "memfree lots"}) {
        error.clear();
        EXPECT_TRUE(SimCommands::execute(instrument, bad, &error));
        EXPECT_EQ(error, QStringLiteral("usage: memfree KB")) << bad;
    }
}

}  // namespace
