// Tests of writing a file a person named: regular files are replaced whole, devices and named
// pipes are written in place and stay what they are.
#include "OutputFile.h"

#include "support/HangBound.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <sys/ioctl.h>
#include <thread>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OutputFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(OutputFileTest, ANewPathAndARegularFileReachedByALinkGetTheBytesWhole)
{
    ASSERT_TRUE(OutputFile::write(path("new.xml"), "first"));
    EXPECT_EQ(readAll(path("new.xml")), "first");
    ASSERT_TRUE(QFile::link(path("new.xml"), path("link.xml")));
    ASSERT_TRUE(OutputFile::write(path("link.xml"), "second"));
    // The link still leads to the file, which holds the new bytes.
    EXPECT_EQ(QFileInfo(path("link.xml")).symLinkTarget(), path("new.xml"));
    EXPECT_EQ(readAll(path("new.xml")), "second");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 2);
}

TEST_F(OutputFileTest, ADeviceIsWrittenInPlaceAndStaysADevice)
{
    ASSERT_TRUE(makeNullDevice(path("null")));
    ASSERT_TRUE(QFile::link(path("null"), path("to-null")));
    for (const char* name : {"null", "to-null"}) {
        QString error;
        EXPECT_TRUE(OutputFile::write(path(name), "dropped", &error)) << name << error.toStdString();
        EXPECT_TRUE(isCharDevice(path("null"))) << name;
    }
    EXPECT_TRUE(QFileInfo(path("to-null")).isSymLink());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(OutputFileTest, ANamedPipeIsWrittenInPlaceAndItsReaderGetsEveryByte)
{
    ReadFifo fifo(path("pipe"));
    ASSERT_TRUE(fifo.ok());
    ASSERT_TRUE(QFile::link(path("pipe"), path("to-pipe")));
    // More than a pipe holds at once: the write waits for the reader to make room.
    const QByteArray bytes(300000, 'x');
    ASSERT_TRUE(OutputFile::write(path("pipe"), bytes));
    ASSERT_TRUE(OutputFile::write(path("to-pipe"), "end"));
    EXPECT_EQ(fifo.finish(), bytes + "end");
    EXPECT_TRUE(isFifo(path("pipe")));
    EXPECT_TRUE(QFileInfo(path("to-pipe")).isSymLink());
}

TEST_F(OutputFileTest, ANamedPipeNoProcessReadsIsRefusedAtOnce)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    QString error;
    auto write = std::async(std::launch::async, [&] { return OutputFile::write(path("pipe"), "lost", &error); });
    if (write.wait_for(std::chrono::milliseconds(HANG_BOUND_MS)) != std::future_status::ready) {
        // A reader lets the stuck open go on, so the test ends with its failure.
        const int release = ::open(QFile::encodeName(path("pipe")).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        write.wait();
        ::close(release);
        FAIL() << "the write waited for a reader";
    }
    EXPECT_FALSE(write.get());
    EXPECT_EQ(error, QStringLiteral("no process reads the named pipe"));
    EXPECT_TRUE(isFifo(path("pipe")));
}

TEST_F(OutputFileTest, AReaderThatLeavesEarlyFailsTheWriteWithoutEndingTheProgram)
{
    const QByteArray name = QFile::encodeName(path("pipe"));
    ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // The reader goes once the pipe is full: the writer is then waiting for room, and its next
    // write meets a pipe without a reader.
    std::thread leaving([reader] {
        int queued = 0;
        while (::ioctl(reader, FIONREAD, &queued) == 0 && queued < 4096)
            std::this_thread::yield();
        ::close(reader);
    });
    QString error;
    EXPECT_FALSE(OutputFile::write(path("pipe"), QByteArray(1 << 20, 'x'), &error));
    leaving.join();
    EXPECT_EQ(error, qt_error_string(EPIPE));
}

TEST_F(OutputFileTest, ADirectoryOrAMissingFolderIsRefusedWithTheReason)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QString error;
    EXPECT_FALSE(OutputFile::write(path("folder"), "x", &error));
    EXPECT_EQ(error, qt_error_string(EISDIR));
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
    error.clear();
    EXPECT_FALSE(OutputFile::write(path("no/such/folder.xml"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(OutputFileTest, APictureIsWrittenAsAPng)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(OutputFile::writePng(path("p.png"), image));
    const QImage back(path("p.png"), "PNG");
    ASSERT_EQ(back.size(), image.size());
    EXPECT_EQ(back.pixel(2, 1), qRgb(10, 20, 30));
}
