// The results upload: busybox's ftpput against an FTP server on loopback, the rename that puts a
// whole file in place, the host check that keeps outside text from changing what runs, and the
// time limit.
#include "LoopbackFtpServer.h"

#include "menus/ResultsUpload.h"
#include "platform/PathRoot.h"
#include "support/FakeMachineClock.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using ResultsUpload::Outcome;

class ResultsUploadTest : public ::testing::Test {
protected:
    // Leaves `bytes` where the upload takes its file from.
    void storeResults(const QByteArray& bytes)
    {
        root.makeDir(QStringLiteral("/mnt/storage"));
        QFile file(PathRoot::map(QLatin1String(ResultsUpload::LOCAL_FILE)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static void skipWithoutServer()
    {
        if (!LoopbackFtpServer::available())
            GTEST_SKIP() << "python3-pyftpdlib is not installed (scripts/setup installs it)";
    }

    static void writeServed(const LoopbackFtpServer& server, const QString& name, const QByteArray& bytes)
    {
        QFile file(server.served(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readServed(const LoopbackFtpServer& server, const QString& name)
    {
        QFile file(server.served(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
};

// What an earlier export left on the server.
const QByteArray EARLIER_UPLOAD = "<?xml version=\"1.0\"?>\n<results earlier=\"1\"/>\n";
// Generous for a loaded machine; reached only when the server never takes the transfer.
constexpr qint64 SERVER_BOUND_MS = 60000;

// A listener on loopback that takes connections and never says a word.
class SilentServer {
public:
    SilentServer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_GE(listener, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener, 4), 0);
        EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        host = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
    }
    ~SilentServer() { ::close(listener); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    QString host;

private:
    int listener = -1;
};

// A results file of a few hundred kilobytes with every byte value, so a transfer in text mode or
// a cut-off end shows.
QByteArray resultsFile()
{
    QByteArray bytes("<?xml version=\"1.0\"?>\n<results>\n");
    for (unsigned i = 0; i < 300000; ++i)
        bytes.append(char((i * 7919 + i / 251) & 0xFF));
    bytes.append("\n</results>\n");
    return bytes;
}

}  // namespace

TEST(ResultsUploadHost, OnlyHostNameCharactersWithAnOptionalPort)
{
    const struct {
        const char* host;
        bool accepted;
    } cases[] = {
        {"ftp.example-lab.org", true},
        {"10.0.0.7", true},
        {"127.0.0.1:2121", true},
        {"server:1", true},
        {"server:65535", true},
        {"server:0", false},
        {"server:65536", false},
        {"server:", false},
        {":21", false},
        {"-v", false},
        {".hidden", false},
        {"a b", false},
        {"host;reboot", false},
        {"$(reboot)", false},
        {"`reboot`", false},
        {"host|sh", false},
        {"host&&sh", false},
        {"host>/etc/passwd", false},
        {"host\nreboot", false},
        {"user@host", false},
        {"host/path", false},
        {"[::1]:21", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultsUpload::acceptableHost(QString::fromLatin1(c.host)), c.accepted) << c.host;
}

// The file goes under a temporary name and is then renamed over the server's earlier copy.
TEST_F(ResultsUploadTest, TheStoredResultsArriveWholeOnTheServer)
{
    skipWithoutServer();
    LoopbackFtpServer server;
    ASSERT_TRUE(server.start());
    writeServed(server, QStringLiteral("browsable.xml"), EARLIER_UPLOAD);
    const QByteArray results = resultsFile();
    storeResults(results);
    EXPECT_EQ(ResultsUpload::upload(server.host()), Outcome::Sent);
    QFile uploaded(server.served(QStringLiteral("browsable.xml")));
    ASSERT_TRUE(uploaded.open(QIODevice::ReadOnly));
    EXPECT_TRUE(uploaded.readAll() == results);
    EXPECT_FALSE(QFile::exists(server.served(QStringLiteral("browsable.xml.part"))));
    EXPECT_TRUE(log.contains(QStringLiteral("results upload to %1: exit status 0").arg(server.host())));
    EXPECT_TRUE(log.contains(QStringLiteral("results upload to %1: renamed to /browsable.xml").arg(server.host())));
}

// A transfer killed at the time limit, part way: the partial file stays under the temporary name
// and the server keeps its earlier complete copy.
TEST_F(ResultsUploadTest, ACutOffUploadLeavesTheServersEarlierCopy)
{
    skipWithoutServer();
    LoopbackFtpServer server;
    ASSERT_TRUE(server.start({.uploadBytesPerSecond = 2000}));
    const QString earlier = server.served(QStringLiteral("browsable.xml"));
    const QString partial = server.served(QStringLiteral("browsable.xml.part"));
    writeServed(server, QStringLiteral("browsable.xml"), EARLIER_UPLOAD);
    storeResults(resultsFile());
    // The machine clock stands still until the server has taken the first bytes; then the limit
    // is reached at once, in the middle of the transfer.
    FakeMachineClock clock;
    bool transferring = false;
    clock.onSleep = [&](std::chrono::milliseconds) {
        QElapsedTimer waited;
        waited.start();
        while (!transferring && waited.elapsed() < SERVER_BOUND_MS) {
            transferring = QFileInfo(partial).size() > 0 || QFileInfo(earlier).size() != EARLIER_UPLOAD.size();
            if (!transferring)
                QThread::msleep(10);
        }
    };
    EXPECT_EQ(ResultsUpload::upload(server.host()), Outcome::TimedOut);
    ASSERT_TRUE(transferring) << "no transfer began";
    EXPECT_EQ(readServed(server, QStringLiteral("browsable.xml")), EARLIER_UPLOAD);
    EXPECT_GT(QFileInfo(partial).size(), 0);
    EXPECT_LT(QFileInfo(partial).size(), resultsFile().size());
    EXPECT_FALSE(log.contains(QStringLiteral("renamed")));
}

// A server that does not let the file be renamed: the upload fails and its earlier copy stays.
TEST_F(ResultsUploadTest, AServerThatRefusesTheRenameKeepsItsEarlierCopy)
{
    skipWithoutServer();
    LoopbackFtpServer server;
    ASSERT_TRUE(server.start({.renames = false}));
    writeServed(server, QStringLiteral("browsable.xml"), EARLIER_UPLOAD);
    storeResults(resultsFile());
    EXPECT_EQ(ResultsUpload::upload(server.host()), Outcome::Failed);
    EXPECT_EQ(readServed(server, QStringLiteral("browsable.xml")), EARLIER_UPLOAD);
    EXPECT_TRUE(readServed(server, QStringLiteral("browsable.xml.part")) == resultsFile());
    EXPECT_TRUE(log.contains(QStringLiteral("results upload to %1: /browsable.xml.part not renamed to /browsable.xml: "
                                            "RNFR refused or not answered in time: 550")
                                 .arg(server.host())));
}

// No results file: the program runs, fails, and its status is logged.
TEST_F(ResultsUploadTest, AMissingResultsFileFailsWithItsStatusLogged)
{
    skipWithoutServer();
    LoopbackFtpServer server;
    ASSERT_TRUE(server.start());
    EXPECT_EQ(ResultsUpload::upload(server.host()), Outcome::Failed);
    EXPECT_FALSE(QFile::exists(server.served(QStringLiteral("browsable.xml"))));
    EXPECT_TRUE(log.contains(QStringLiteral("results upload to %1: exit status 1").arg(server.host())));
}

// A server name with shell syntax is refused before anything runs: the commands in it do not run
// and no upload is attempted.
TEST_F(ResultsUploadTest, AHostWithShellSyntaxIsRefusedAndNothingRuns)
{
    storeResults("<results/>");
    const QString marker = root.path() + QStringLiteral("/ran");
    for (const QString& host : {QStringLiteral("127.0.0.1;touch %1"), QStringLiteral("$(touch %1)"),
                                QStringLiteral("`touch %1`"), QStringLiteral("127.0.0.1 && touch %1")}) {
        EXPECT_EQ(ResultsUpload::upload(host.arg(marker)), Outcome::RefusedHost) << host.toStdString();
        EXPECT_FALSE(QFile::exists(marker)) << host.toStdString();
    }
    EXPECT_TRUE(log.contains(QStringLiteral("results upload: refused FTP server name")));
    EXPECT_FALSE(log.contains(QStringLiteral("results upload to")));
}

TEST_F(ResultsUploadTest, NoServerConfiguredRunsNothing)
{
    storeResults("<results/>");
    EXPECT_EQ(ResultsUpload::upload(QString()), Outcome::NoHost);
    EXPECT_EQ(ResultsUpload::uploadToConfiguredHost(), Outcome::NoHost);
    EXPECT_FALSE(log.contains(QStringLiteral("results upload to")));
}

// A server that takes the connection and never greets: the upload is killed at the limit.
TEST_F(ResultsUploadTest, AServerThatNeverAnswersIsGivenUpAtTheTimeLimit)
{
    storeResults("<results/>");
    SilentServer server;
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(ResultsUpload::upload(server.host, std::chrono::milliseconds(300)), Outcome::TimedOut);
    EXPECT_LT(took.elapsed(), 30000) << "the wait was not bounded";
    EXPECT_TRUE(log.contains(QStringLiteral("results upload to %1: no end after 300 ms, killed").arg(server.host)));
}

// The limit is 30 s of the machine clock: the upload sleeps on it exactly that long, in steps of
// at most the poll period, and is then killed.
TEST_F(ResultsUploadTest, TheTimeLimitIsThirtySecondsOfTheMachineClock)
{
    storeResults("<results/>");
    SilentServer server;
    FakeMachineClock clock;
    long long longestSleep = 0;
    clock.onSleep = [&](std::chrono::milliseconds slept) { longestSleep = std::max<long long>(longestSleep, slept.count()); };
    EXPECT_EQ(ResultsUpload::upload(server.host), Outcome::TimedOut);
    EXPECT_EQ(clock.sleptMs(), 30000);
    EXPECT_EQ(longestSleep, 50);
    EXPECT_TRUE(log.contains(QStringLiteral("results upload to %1: no end after 30000 ms, killed").arg(server.host)));
}
