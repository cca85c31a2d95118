// The results upload: busybox's ftpput against an FTP server on loopback, the host check that
// keeps outside text from changing what runs, and the time limit.
#include "LoopbackFtpServer.h"

#include "menus/ResultsUpload.h"
#include "platform/PathRoot.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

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

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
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

TEST_F(ResultsUploadTest, TheStoredResultsArriveWholeOnTheServer)
{
    skipWithoutServer();
    LoopbackFtpServer server;
    ASSERT_TRUE(server.start());
    const QByteArray results = resultsFile();
    storeResults(results);
    EXPECT_EQ(ResultsUpload::upload(server.host()), Outcome::Sent);
    QFile uploaded(server.served(QStringLiteral("browsable.xml")));
    ASSERT_TRUE(uploaded.open(QIODevice::ReadOnly));
    EXPECT_TRUE(uploaded.readAll() == results);
    EXPECT_TRUE(log.contains(QStringLiteral("results upload to %1: exit status 0").arg(server.host())));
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
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const QString host = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(ResultsUpload::upload(host, std::chrono::milliseconds(300)), Outcome::TimedOut);
    EXPECT_LT(took.elapsed(), 30000) << "the wait was not bounded";
    EXPECT_TRUE(log.contains(QStringLiteral("results upload to %1: no end after 300 ms, killed").arg(host)));
    ::close(listener);
}
