// Small tools and external processes.
#include "ExternalProcess.h"
#include "Tools.h"
#include "support/HangBound.h"
#include "support/ScopedWorkingDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(BinToHexStr, FormatsEachByteWithABlank)
{
    const unsigned char bytes[] = {0x01, 0xAB, 0xFF};
    EXPECT_EQ(binToHexStr(bytes, 3), QStringLiteral(" 01 ab ff"));
    const unsigned char high = 0x80;
    EXPECT_EQ(binToHexStr(&high, 1), QStringLiteral(" 80"));
    EXPECT_EQ(binToHexStr(bytes, 0), QString());
    EXPECT_EQ(binToHexStr(bytes, -2), QString());
}

TEST(Millisleep, WaitsAtLeastTheTimeOnEachThread)
{
    QElapsedTimer timer;
    timer.start();
    millisleep(0);
    millisleep(-5);
    // No time at all is asked for; a negative time taken as unsigned would wait for weeks.
    EXPECT_LT(timer.elapsed(), HANG_BOUND_MS);

    timer.restart();
    millisleep(100);
    EXPECT_GE(timer.elapsed(), 100);

    // One thread's wait does not hold up another's: a short wait begun after a long one on another
    // thread ends first. The verdict compares the two threads with each other, not with the host's
    // speed: a slow machine delays both.
    std::atomic<bool> longStarted{false};
    std::atomic<bool> longEnded{false};
    std::thread other([&] {
        longStarted.store(true);
        millisleep(1000);
        longEnded.store(true);
    });
    while (!longStarted.load())
        std::this_thread::yield();
    millisleep(10);
    const bool shortEndedFirst = !longEnded.load();
    other.join();
    EXPECT_TRUE(shortEndedFirst);
}

TEST(ExternalProcess, RefusesProgramsThatAreNoFile)
{
    ExternalProcess process;
    EXPECT_FALSE(process.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("true")}));
    EXPECT_FALSE(process.running);
    EXPECT_FALSE(process.start(QStringLiteral("/tmp"), {}));
    EXPECT_FALSE(ExternalProcess::fileExists(QStringLiteral("/tmp")));
    EXPECT_TRUE(ExternalProcess::fileExists(QStringLiteral("/bin/sh")));
}

TEST(ExternalProcess, RunsTheFileItCheckedNotOneFoundOnThePath)
{
    // An executable "date" in the working directory: its name alone must not reach /usr/bin/date.
    const ScopedWorkingDir here;
    ASSERT_TRUE(here.entered());
    QFile file(here.path() + QStringLiteral("/date"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho local date\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));

    ExternalProcess process;
    const bool started = process.start(QStringLiteral("date"), {});
    QElapsedTimer timer;
    timer.start();
    while (process.running && timer.elapsed() < HANG_BOUND_MS) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.slice();
    }
    EXPECT_TRUE(started);
    EXPECT_EQ(process.standardOutput, QStringLiteral("local date\n"));
}

TEST(ExternalProcess, KeepsWhatTheProgramPrinted)
{
    QTemporaryDir dir;
    const QString script = dir.path() + QStringLiteral("/hello.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("echo \"one line\"\necho oops >&2\n");
    file.close();

    ExternalProcess process;
    process.slice();  // idle: nothing changes
    EXPECT_FALSE(process.running);
    ASSERT_TRUE(process.start(QStringLiteral("/bin/sh"), {script}));
    EXPECT_TRUE(process.running);
    QElapsedTimer timer;
    timer.start();
    while (process.running && timer.elapsed() < HANG_BOUND_MS) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.slice();
    }
    EXPECT_FALSE(process.running);
    EXPECT_EQ(process.standardOutput, QStringLiteral("one line\n"));
    EXPECT_EQ(process.standardError, QStringLiteral("oops\n"));
}

TEST(SafeFileName, KeepsLettersDigitsUnderscoreAndDashAndReplacesEachOtherCharacter)
{
    const struct {
        QString text;
        QString safe;
    } cases[] = {
        {QStringLiteral("AB12-cd_9"), QStringLiteral("AB12-cd_9")},
        {QString(), QString()},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("______etc_passwd")},
        {QStringLiteral("SN 1.2"), QStringLiteral("SN_1_2")},
        {QStringLiteral("a\\b:c*d?e\"f<g>h|i"), QStringLiteral("a_b_c_d_e_f_g_h_i")},
        {QStringLiteral("-rf"), QStringLiteral("-rf")},
        {QStringLiteral("\u00e9t\u00e9"), QStringLiteral("_t_")},
        {QStringLiteral("x\U0001F600y"), QStringLiteral("x_y")},
        {QStringLiteral("tab\there\nnl"), QStringLiteral("tab_here_nl")},
        // Each end of the three kept ranges, and the character just outside it.
        {QStringLiteral("azAZ09"), QStringLiteral("azAZ09")},
        {QStringLiteral("`{@[/:"), QStringLiteral("______")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tools::safeFileName(c.text), c.safe) << c.text.toStdString();
}

// A serial number or sample ID of any length gives a name part of at most MAX_FILE_NAME_PART
// characters, its first ones; a shorter text keeps its whole length.
TEST(SafeFileName, KeepsOnlyTheFirstHundredCharacters)
{
    const QString hundred = QStringLiteral("SN-0123456789").repeated(8).left(100);
    const struct {
        QString text;
        QString safe;
    } cases[] = {
        {hundred.left(99), hundred.left(99)},
        {hundred, hundred},
        {hundred + QStringLiteral("X"), hundred},
        {hundred + QStringLiteral("/../etc").repeated(40), hundred},
        {QStringLiteral("\u00e9").repeated(300), QString(100, QLatin1Char('_'))},
        {QStringLiteral("\U0001F600").repeated(150), QString(100, QLatin1Char('_'))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tools::safeFileName(c.text), c.safe) << c.text.size();
}
