// Tests of writing a file a person named: regular files are replaced whole, devices and named
// pipes are written in place and stay what they are, a path reaching a descriptor the program was
// started with is written through it, any other descriptor name is refused, and a failure gives
// the reason.
#include "OutputFile.h"
#include "StartingOutputs.h"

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

// A thread of the test's process that waits until it is destroyed, for its own task folder.
class OtherThread {
public:
    OtherThread() : m_thread([this] {
        m_started.set_value(pid_t(::gettid()));
        m_stop.get_future().wait();
    })
    {
        m_tid = m_started.get_future().get();
    }
    ~OtherThread()
    {
        m_stop.set_value();
        m_thread.join();
    }
    pid_t tid() const { return m_tid; }

private:
    std::promise<pid_t> m_started;
    std::promise<void> m_stop;
    std::thread m_thread;
    pid_t m_tid = 0;
};

// Another process holding every descriptor the test had open when it was made, until destroyed.
class OtherProcess {
public:
    OtherProcess()
    {
        int release[2];
        if (::pipe2(release, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(release[1]);
            char byte = 0;
            while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(release[0]);
        m_release = release[1];
    }
    ~OtherProcess()
    {
        ::close(m_release);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    bool ok() const { return m_pid > 0; }
    // The process's own name of its descriptor.
    QString descriptor(int number) const { return QStringLiteral("/proc/%1/fd/%2").arg(m_pid).arg(number); }

private:
    pid_t m_pid = -1;
    int m_release = -1;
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
        {QStringLiteral("/proc/thread-self/fd/2"), 2},
        {QStringLiteral("/proc/self/task/%1/fd/1").arg(::gettid()), 1},
        {QStringLiteral("/proc/%1/task/%1/fd/2").arg(::getpid()), 2},
        {QStringLiteral("/proc/1/fd/1"), 1},
        {QStringLiteral("/proc/1/task/1/fd/0"), 0},
        {QStringLiteral("/dev/fd/99999999999"), INT_MAX},
        {QStringLiteral("/dev/fd/1x"), -1},
        {QStringLiteral("/dev/fd/"), -1},
        {QStringLiteral("/dev/stdout.xml"), -1},
        {QStringLiteral("/proc/1/fd/x"), -1},
        {QStringLiteral("/proc/1/task/fd/1"), -1},
        {QString(), -1},
    };
    for (const auto& [path, descriptor] : cases)
        EXPECT_EQ(OutputFile::namedDescriptor(path), descriptor) << path.toStdString();
}

// A descriptor the program was started with is written through whatever name reaches its file:
// its number in this process's descriptor folders or a thread's, another process's descriptor on
// the same file, or the file's own name.
TEST_F(OutputFileTest, AFileTheProgramWasStartedWithIsWrittenThroughItsDescriptorAndKeepsWhatItHeld)
{
    // Links that lead to a descriptor: one to its name, one to the descriptor folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/fd"), path("fds")));
    const OtherThread thread;
    struct Case {
        const char* shell;
        int flags;
    };
    for (const Case mode : {Case{">>", O_WRONLY | O_APPEND}, Case{">", O_WRONLY | O_TRUNC}}) {
        ASSERT_TRUE(OutputFile::write(path("out.txt"), "earlier\n"));
        const int descriptor = openHere("out.txt", mode.flags);
        ASSERT_GE(descriptor, 0);
        StartingOutputs::record();
        const OtherProcess other;
        ASSERT_TRUE(other.ok());
        const ino_t inode = inodeOf(path("out.txt"));
        const QString number = QString::number(descriptor);
        ::unlink(QFile::encodeName(path("to-descriptor")).constData());
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/fd/") + number, path("to-descriptor")));
        QByteArray expected = mode.flags & O_APPEND ? "earlier\n" : "";
        ASSERT_EQ(::write(descriptor, "printed\n", 8), 8);
        expected += "printed\n";
        const QString pid = QString::number(::getpid());
        const QString tid = QString::number(thread.tid());
        for (const QString& named :
             {QStringLiteral("/dev/fd/") + number, QStringLiteral("/proc/self/fd/") + number, path("to-descriptor"),
              path("fds/") + number, QStringLiteral("/proc/thread-self/fd/") + number,
              QStringLiteral("/proc/%1/task/%2/fd/%3").arg(pid, tid, number),
              QStringLiteral("/proc/%1/fd/%2").arg(tid, number), other.descriptor(descriptor), path("out.txt")}) {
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

// Only a descriptor the program was started with for writing is written through a descriptor
// name: not one the program opened or copied itself (a board's link, a saved stream), not one
// open for reading only, not one that is closed, and not another process's on any other file.
TEST_F(OutputFileTest, ADescriptorNameThatReachesNoFileTheProgramWasStartedWithForWritingIsRefused)
{
    ASSERT_TRUE(OutputFile::write(path("in.txt"), "input"));
    ASSERT_TRUE(OutputFile::write(path("given.txt"), "given"));
    const int readOnly = openHere("in.txt", O_RDONLY);
    const int given = openHere("given.txt", O_WRONLY | O_APPEND);
    const int closed = openHere("closed.txt", O_WRONLY | O_CREAT);
    const int kept = openHere("kept.txt", O_WRONLY | O_CREAT);
    ASSERT_GE(readOnly, 0);
    ASSERT_GE(given, 0);
    ASSERT_GE(kept, 0);
    ASSERT_GE(closed, 0);
    StartingOutputs::record();
    ASSERT_TRUE(OutputFile::write(path("own.txt"), "own"));
    const int own = openHere("own.txt", O_WRONLY | O_APPEND);
    const int copy = ::fcntl(given, F_DUPFD_CLOEXEC, 0);
    ASSERT_GE(own, 0);
    ASSERT_GE(copy, 0);
    // The program puts the same file, open for reading, at a number it was given for writing.
    const int reading = openHere("given.txt", O_RDONLY);
    ASSERT_GE(reading, 0);
    ASSERT_EQ(::dup3(reading, given, O_CLOEXEC), given);
    ::close(reading);
    const OtherProcess other;
    ASSERT_TRUE(other.ok());
    const OtherThread thread;
    // Closed after the start, and kept free: nothing is opened from here on.
    ::close(closed);
    const QString opened = QStringLiteral("names a descriptor this program opened itself");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/dev/fd/%1").arg(own), opened},
        {QStringLiteral("/proc/self/task/%1/fd/%2").arg(thread.tid()).arg(own), opened},
        {QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(copy), opened},
        {QStringLiteral("/dev/fd/%1").arg(readOnly), QStringLiteral("names a descriptor that is not open for writing")},
        {QStringLiteral("/dev/fd/%1").arg(given), QStringLiteral("names a descriptor that is not open for writing")},
        {QStringLiteral("/dev/fd/%1").arg(closed), QStringLiteral("names a descriptor that is not open")},
        {QStringLiteral("/dev/fd/99999999999"), QStringLiteral("names a descriptor that is not open")},
        {other.descriptor(own),
         QStringLiteral("names another process's descriptor, open on a file this program was not given for writing")},
        {other.descriptor(99999), qt_error_string(ENOENT)},
        // This process's folder, a task it has not: no descriptor at all.
        {QStringLiteral("/proc/%1/task/2147483647/fd/%2").arg(::getpid()).arg(kept), qt_error_string(ENOENT)},
    };
    for (const auto& [named, reason] : cases) {
        QString error;
        EXPECT_FALSE(OutputFile::write(named, "lost", &error)) << named.toStdString();
        EXPECT_EQ(error.toStdString(), reason.toStdString()) << named.toStdString();
    }
    ::close(readOnly);
    ::close(given);
    ::close(own);
    ::close(copy);
    ::close(kept);
    EXPECT_EQ(readAll(path("kept.txt")), "");
    EXPECT_EQ(readAll(path("in.txt")), "input");
    EXPECT_EQ(readAll(path("given.txt")), "given");
    EXPECT_EQ(readAll(path("own.txt")), "own");
    EXPECT_EQ(readAll(path("closed.txt")), "");
}

// While the program has put another file at a number it was started with and keeps the original
// at another, names of that number or its file reach the original.
TEST_F(OutputFileTest, AStartingDescriptorMovedElsewhereIsWrittenWhereItNowIs)
{
    ASSERT_TRUE(makeNullDevice(path("null")));
    // A number of two digits, as the record reads the numbers from their names.
    const int opened = openHere("stream.txt", O_WRONLY | O_CREAT | O_APPEND);
    ASSERT_GE(opened, 0);
    const int descriptor = ::fcntl(opened, F_DUPFD_CLOEXEC, 20);
    ::close(opened);
    ASSERT_GE(descriptor, 20);
    StartingOutputs::record();
    const int saved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    const int null = openHere("null", O_WRONLY);
    ASSERT_GE(saved, 0);
    ASSERT_GE(null, 0);
    ASSERT_EQ(::dup3(null, descriptor, O_CLOEXEC), descriptor);
    ::close(null);
    StartingOutputs::moved(descriptor, saved);
    const QString number = QStringLiteral("/dev/fd/%1").arg(descriptor);
    const QString savedNumber = QStringLiteral("/dev/fd/%1").arg(saved);
    QString error;
    EXPECT_TRUE(OutputFile::write(number, "by number\n", &error)) << error.toStdString();
    EXPECT_TRUE(OutputFile::write(path("stream.txt"), "by name\n", &error)) << error.toStdString();
    EXPECT_FALSE(OutputFile::write(savedNumber, "lost\n", &error));
    EXPECT_EQ(error, QStringLiteral("names a descriptor this program opened itself"));
    ASSERT_EQ(::dup3(saved, descriptor, O_CLOEXEC), descriptor);
    StartingOutputs::moved(descriptor, descriptor);
    ::close(saved);
    EXPECT_TRUE(OutputFile::write(number, "back\n", &error)) << error.toStdString();
    ::close(descriptor);
    EXPECT_EQ(readAll(path("stream.txt")), "by number\nby name\nback\n");
}

// A file the program was started with at several descriptors, each with an offset of its own, is
// written through the one that a name of another process's descriptor gives by its number.
TEST_F(OutputFileTest, AFileAtSeveralStartingDescriptorsIsWrittenThroughTheNumberTheNameGives)
{
    ASSERT_TRUE(OutputFile::write(path("out.txt"), "earlier\n"));
    const int fromStart = openHere("out.txt", O_WRONLY);
    const int appending = openHere("out.txt", O_WRONLY | O_APPEND);
    ASSERT_GE(fromStart, 0);
    ASSERT_GE(appending, 0);
    StartingOutputs::record();
    const OtherProcess other;
    ASSERT_TRUE(other.ok());
    QString error;
    EXPECT_TRUE(OutputFile::write(other.descriptor(appending), "end\n", &error)) << error.toStdString();
    EXPECT_TRUE(OutputFile::write(other.descriptor(fromStart), "E", &error)) << error.toStdString();
    ::close(fromStart);
    ::close(appending);
    EXPECT_EQ(readAll(path("out.txt")), "Earlier\nend\n");
}

// A device the program was started with open for reading only, as standard input on /dev/null
// is, is no output: a name of the device is written in place.
TEST_F(OutputFileTest, ADeviceOpenForReadingAtTheStartIsWrittenInPlace)
{
    ASSERT_TRUE(makeNullDevice(path("null")));
    const int input = openHere("null", O_RDONLY);
    ASSERT_GE(input, 0);
    StartingOutputs::record();
    QString error;
    EXPECT_TRUE(OutputFile::write(path("null"), "dropped", &error)) << error.toStdString();
    ::close(input);
    EXPECT_TRUE(isCharDevice(path("null")));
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
    StartingOutputs::record();
    EXPECT_EQ(writeUnderSizeLimit(QStringLiteral("/dev/fd/%1").arg(descriptor), big, 4096).toStdString(), tooLarge);
    ::close(descriptor);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{QStringLiteral("old.xml"), QStringLiteral("stream.txt")}));
}
