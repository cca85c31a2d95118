// Tests of writing a file a person named: regular files are replaced whole, devices and named
// pipes are written in place and stay what they are, a path naming an open descriptor is written
// through it, and a failure gives the system's reason.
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
#include <climits>
#include <csignal>
#include <future>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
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
    // A descriptor on the file `name` in the test's folder, opened with `flags`; -1 on failure.
    int openHere(const char* name, int flags) const
    {
        return ::open(QFile::encodeName(path(name)).constData(), flags | O_CLOEXEC, 0600);
    }
    QTemporaryDir dir;
};

ino_t inodeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// What OutputFile::write gives in a child process held to a file size of `limit` bytes, with the
// signal that a write past it raises ignored, so the write fails instead: its reason, or
// "written" when it succeeded.
QString writeUnderSizeLimit(const QString& path, QByteArrayView bytes, rlim_t limit)
{
    int result[2];
    if (::pipe2(result, O_CLOEXEC) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit held{limit, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &held);
        QString error;
        const QByteArray told = OutputFile::write(path, bytes, &error) ? QByteArray("written") : error.toUtf8();
        const bool sent = ::write(result[1], told.constData(), size_t(told.size())) == told.size();
        ::_exit(sent ? 0 : 1);
    }
    ::close(result[1]);
    QByteArray told;
    char buffer[256];
    for (ssize_t got = 0; (got = ::read(result[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, got);
    ::close(result[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the child failed");
    return QString::fromUtf8(told);
}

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

TEST(OutputFileNames, TheStreamsAndTheDescriptorFoldersNameTheirDescriptor)
{
    const std::pair<QString, int> cases[] = {
        {QStringLiteral("/dev/stdin"), 0},
        {QStringLiteral("/dev/stdout"), 1},
        {QStringLiteral("/dev/stderr"), 2},
        {QStringLiteral("/dev//stdout"), 1},
        {QStringLiteral("/dev/fd/1"), 1},
        {QStringLiteral("/proc/self/fd/2"), 2},
        {QStringLiteral("/proc/%1/fd/1").arg(::getpid()), 1},
        {QStringLiteral("/dev/fd/99999999999"), INT_MAX},
        {QStringLiteral("/dev/fd/1x"), -1},
        {QStringLiteral("/dev/fd/"), -1},
        {QStringLiteral("/dev/stdout.xml"), -1},
        {QStringLiteral("/proc/1/fd/1"), ::getpid() == 1 ? 1 : -1},
        {QString(), -1},
    };
    for (const auto& [path, descriptor] : cases)
        EXPECT_EQ(OutputFile::namedDescriptor(path), descriptor) << path.toStdString();
}

TEST_F(OutputFileTest, APathNamingAnOpenDescriptorIsWrittenThroughItAndTheFileKeepsWhatItHeld)
{
    // Links that lead to a descriptor: one to its name, one to the descriptor folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/fd"), path("fds")));
    struct Case {
        const char* shell;
        int flags;
    };
    for (const Case mode : {Case{">>", O_WRONLY | O_APPEND}, Case{">", O_WRONLY | O_TRUNC}}) {
        ASSERT_TRUE(OutputFile::write(path("out.txt"), "earlier\n"));
        const int descriptor = openHere("out.txt", mode.flags);
        ASSERT_GE(descriptor, 0);
        const ino_t inode = inodeOf(path("out.txt"));
        const QString number = QString::number(descriptor);
        ::unlink(QFile::encodeName(path("to-descriptor")).constData());
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/fd/") + number, path("to-descriptor")));
        QByteArray expected = mode.flags & O_APPEND ? "earlier\n" : "";
        ASSERT_EQ(::write(descriptor, "printed\n", 8), 8);
        expected += "printed\n";
        for (const QString& named : {QStringLiteral("/dev/fd/") + number, QStringLiteral("/proc/self/fd/") + number,
                                     path("to-descriptor"), path("fds/") + number}) {
            QString error;
            EXPECT_TRUE(OutputFile::write(named, named.toUtf8() + '\n', &error))
                << mode.shell << ' ' << named.toStdString() << ": " << error.toStdString();
            expected += named.toUtf8() + '\n';
        }
        // The descriptor is still open, at the end of what was written through it.
        ASSERT_EQ(::write(descriptor, "after\n", 6), 6) << mode.shell;
        expected += "after\n";
        ::close(descriptor);
        EXPECT_EQ(readAll(path("out.txt")), expected) << mode.shell;
        EXPECT_EQ(inodeOf(path("out.txt")), inode) << mode.shell << ": the file was replaced";
    }
}

TEST_F(OutputFileTest, ADescriptorThatCannotTakeTheBytesIsRefusedWithTheReason)
{
    ASSERT_TRUE(OutputFile::write(path("in.txt"), "input"));
    const int readOnly = openHere("in.txt", O_RDONLY);
    ASSERT_GE(readOnly, 0);
    const int closed = openHere("closed.txt", O_WRONLY | O_CREAT);
    ASSERT_GE(closed, 0);
    ::close(closed);
    for (const int descriptor : {readOnly, closed}) {
        QString error;
        EXPECT_FALSE(OutputFile::write(QStringLiteral("/dev/fd/%1").arg(descriptor), "lost", &error)) << descriptor;
        EXPECT_EQ(error.toStdString(), qt_error_string(EBADF).toStdString()) << descriptor;
    }
    ::close(readOnly);
    EXPECT_EQ(readAll(path("in.txt")), "input");
    EXPECT_EQ(readAll(path("closed.txt")), "");
}

TEST_F(OutputFileTest, AWriteStoppedByTheFileSizeLimitGivesTheSystemsReasonAndKeepsTheOldFile)
{
    const QByteArray big(20000, 'x');
    const std::string tooLarge = qt_error_string(EFBIG).toStdString();
    EXPECT_EQ(writeUnderSizeLimit(path("new.xml"), big, 4096).toStdString(), tooLarge);
    EXPECT_FALSE(QFileInfo::exists(path("new.xml")));
    ASSERT_TRUE(OutputFile::write(path("old.xml"), "old"));
    EXPECT_EQ(writeUnderSizeLimit(path("old.xml"), big, 4096).toStdString(), tooLarge);
    EXPECT_EQ(readAll(path("old.xml")), "old");
    // Through a descriptor the bytes up to the limit stay, as a shell's redirection leaves them.
    const int descriptor = openHere("stream.txt", O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(writeUnderSizeLimit(QStringLiteral("/dev/fd/%1").arg(descriptor), big, 4096).toStdString(), tooLarge);
    ::close(descriptor);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{QStringLiteral("old.xml"), QStringLiteral("stream.txt")}));
}
