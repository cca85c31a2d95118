// Every job the simulated printers finish becomes a picture and a transcript under the root.
#include "machine/link/LinkFixture.h"
#include "printout/PclPage.h"
#include "printout/PrintoutFolder.h"
#include "printout/ThermalPaper.h"
#include "support/HangBound.h"
#include "support/ScopedRoot.h"
#include "SimulatorStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray fileText(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty array, so a missing file fails the comparison
    // instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Polls `done` every 10 ms until it holds; false only on a hang.
template <class Condition>
bool waitUntil(Condition done, int timeoutMs = HANG_BOUND_MS)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // The condition is checked before the clock, so a condition that already holds returns
        // true at once, even with a zero timeout.
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

}  // namespace

TEST(PrintoutFolder, NumbersEachPrintersJobsOnFromTheHighestInTheFolder)
{
    QTemporaryDir dir;
    // An existing internal-0007 picture makes the next internal job 0008, while the external
    // printer, with no files of its own, starts at 0001.
    QFile(dir.path() + QStringLiteral("/internal-0007.png")).open(QIODevice::WriteOnly);
    PrintoutFolder folder(dir.path());
    QString written, error;
    ASSERT_TRUE(folder.write(PrintoutFolder::Printer::Internal, "A\n", &written, &error)) << error.toStdString();
    EXPECT_EQ(written, dir.path() + QStringLiteral("/internal-0008"));
    // The external job's CR LF is expected to become a plain line end in the transcript, and its
    // form feed becomes a "<form feed>" line.
    ASSERT_TRUE(folder.write(PrintoutFolder::Printer::External, "B\r\n\x0C", &written, &error));
    EXPECT_EQ(written, dir.path() + QStringLiteral("/external-0001"));
    ASSERT_TRUE(folder.write(PrintoutFolder::Printer::Internal, "C\n", &written, &error));
    EXPECT_EQ(written, dir.path() + QStringLiteral("/internal-0009"));

    EXPECT_EQ(fileText(dir.path() + QStringLiteral("/internal-0008.txt")), "A\n");
    EXPECT_EQ(fileText(dir.path() + QStringLiteral("/external-0001.txt")), "B\n<form feed>\n");
    // The internal job's picture is one thermal paper width wide, and the external job's picture
    // is one full PCL page.
    EXPECT_EQ(QImage(dir.path() + QStringLiteral("/internal-0009.png")).width(), ThermalPaper::PAPER_DOTS);
    EXPECT_EQ(QImage(dir.path() + QStringLiteral("/external-0001.png")).size(),
              QSize(PclPage::PAGE_WIDTH, PclPage::PAGE_HEIGHT));
}

TEST(SimulatorPrintouts, BothPrintersJobsAreWrittenUnderTheRoot)
{
    ScopedRoot root;
    QProcess simulator;
    ASSERT_TRUE(startSimulator(simulator, root.path(), {}));

    // The external printer: the job written to its node, as the driver writes it.
    const QByteArray page = "\033E\033(8U\033&l6D\r\n Caf\xC5 ok\r\n\x0C";
    // The external job is written to the node under the root, as the printer driver would write
    // it.
    const int lp = ::open(QFile::encodeName(root.path() + QStringLiteral("/dev/lp0")).constData(), O_WRONLY);
    ASSERT_GE(lp, 0);
    ASSERT_EQ(::write(lp, page.constData(), size_t(page.size())), page.size());
    ::close(lp);

    // The internal printer: print-data frames on the I/O board's line, raw (no link threads
    // beside the started process), the job ended by the twelve line ends of a form feed.
    const int io = ::open(QFile::encodeName(root.path() + QStringLiteral("/dev/ttyACM0")).constData(),
                          O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(io, 0);
    // Builds one print-data frame: a fixed header whose fourth byte is the payload's length, then
    // the payload itself.
    auto frame = [](const QByteArray& payload) {
        return bytesOf({0x1B, 0x90, 0x03, int(payload.size()), 0}) + payload;
    };
    // One text line and then twelve line ends make thirteen printed lines, which is where the 13 *
    // LINE_DOTS picture height below comes from.
    const QByteArray frames = frame(" Caf\x82 ok\n") + frame(QByteArray(12, '\n'));
    ASSERT_EQ(::write(io, frames.constData(), size_t(frames.size())), frames.size());

    const QString folder = root.path() + PrintoutFolder::SIMULATOR_FOLDER;
    // The simulator writes the pictures on its own threads, so the test polls for each one rather
    // than checking once.
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(folder + QStringLiteral("/external-0001.png")); }));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(folder + QStringLiteral("/internal-0001.png")); }));
    ::close(io);
    // Each printer's own byte for the accented character is expected to come out as the same UTF-8
    // bytes in its transcript.
    EXPECT_EQ(fileText(folder + QStringLiteral("/external-0001.txt")), "\n Caf\xC3\xA9 ok\n<form feed>\n");
    EXPECT_EQ(fileText(folder + QStringLiteral("/internal-0001.txt")), " Caf\xC3\xA9 ok\n" + QByteArray(12, '\n'));
    EXPECT_EQ(QImage(folder + QStringLiteral("/internal-0001.png")).size(),
              QSize(ThermalPaper::PAPER_DOTS, 13 * ThermalPaper::LINE_DOTS));

    simulator.write("quit\n");
    ASSERT_TRUE(simulator.waitForFinished(HANG_BOUND_MS));
    // Stderr is read only after the process has exited, so the "printed" report for the internal
    // picture has been written by then.
    EXPECT_TRUE(simulator.readAllStandardError().contains("printed " + QFile::encodeName(folder) + "/internal-0001.png"));
}
