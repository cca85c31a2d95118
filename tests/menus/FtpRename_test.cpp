// The rename over the FTP control connection against a scripted server on loopback: the login,
// the replies of one or several lines, the refusals, and a server that stops answering.
#include "menus/FtpRename.h"

#include "fsm/MachineClock.h"
#include "support/FakeMachineClock.h"

#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Generous for a loaded machine; every exchange here is over long before it.
constexpr auto GENEROUS = std::chrono::seconds(60);

// Takes one connection and answers from a script: the first entry is the greeting, each further
// one answers the next command line (an empty entry: no answer; CLOSE: hang up). Past the script
// it only reads.
class ScriptedServer {
public:
    explicit ScriptedServer(QList<QByteArray> script) : m_script(std::move(script))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listener, 1), 0);
        EXPECT_EQ(::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        host = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedServer()
    {
        finish();
        ::close(m_listener);
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // The command lines received so far, without their line ends.
    QList<QByteArray> commands() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }
    // Every command line of the connection, once the client has closed it.
    QList<QByteArray> finish()
    {
        if (m_thread.joinable()) {
            // A client that never connected: end the accept.
            ::shutdown(m_listener, SHUT_RDWR);
            m_thread.join();
        }
        return commands();
    }

    static inline const QByteArray CLOSE = "CLOSE";
    QString host;

private:
    void serve()
    {
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            return;
        answer(connection, 0);
        QByteArray received;
        char chunk[256];
        for (qsizetype next = 1;;) {
            const ssize_t count = ::recv(connection, chunk, sizeof chunk, 0);
            if (count <= 0)
                break;
            received.append(chunk, count);
            for (qsizetype end; (end = received.indexOf("\r\n")) >= 0;) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_commands.append(received.left(end));
                }
                received.remove(0, end + 2);
                answer(connection, next++);
            }
        }
        ::close(connection);
    }
    void answer(int connection, qsizetype index)
    {
        if (index < m_script.size() && m_script[index] == CLOSE)
            ::shutdown(connection, SHUT_RDWR);
        else if (index < m_script.size() && !m_script[index].isEmpty())
            ::send(connection, m_script[index].constData(), size_t(m_script[index].size()), MSG_NOSIGNAL);
    }

    const QList<QByteArray> m_script;
    int m_listener = -1;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_commands;
};

std::chrono::nanoseconds generousDeadline()
{
    return MachineClock::instance().elapsed() + GENEROUS;
}

}  // namespace

TEST(FtpRename, LogsInRenamesAndQuitsOrSaysWhatWasRefused)
{
    const QByteArray greeting = "220 ready\r\n";
    const struct {
        const char* what;
        QList<QByteArray> script;
        QString error;
        QList<QByteArray> commands;
    } cases[] = {
        {"anonymous login with a password",
         {greeting, "331 send password\r\n", "230 in\r\n", "350 ready for RNTO\r\n", "250 renamed\r\n"},
         QString(),
         {"USER anonymous", "PASS busybox", "RNFR /data.part", "RNTO /data", "QUIT"}},
        {"a login that needs no password",
         {greeting, "230 in\r\n", "350 ready\r\n", "250 renamed\r\n"},
         QString(),
         {"USER anonymous", "RNFR /data.part", "RNTO /data", "QUIT"}},
        {"replies of several lines and a preliminary greeting at the top of the 1xx range",
         {"199 soon\r\n220-Welcome\r\n220-230 is no end\r\n220 ready\r\n", "331-Who\r\n331 are you\r\n", "230 in\r\n",
          "350-Exists\r\n350 ready\r\n", "250-Renamed\r\n250 done\r\n"},
         QString(),
         {"USER anonymous", "PASS busybox", "RNFR /data.part", "RNTO /data", "QUIT"}},
        {"a refused login",
         {greeting, "530 no anonymous\r\n"},
         QStringLiteral("login refused or not answered in time: 530 no anonymous"),
         {"USER anonymous"}},
        {"a refused password",
         {greeting, "331 send password\r\n", "530 wrong\r\n"},
         QStringLiteral("login refused or not answered in time: 530 wrong"),
         {"USER anonymous", "PASS busybox"}},
        {"no file to rename",
         {greeting, "230 in\r\n", "550 No such file\r\n"},
         QStringLiteral("RNFR refused or not answered in time: 550 No such file"),
         {"USER anonymous", "RNFR /data.part"}},
        {"a refused new name",
         {greeting, "230 in\r\n", "350 ready\r\n", "553 not allowed\r\n"},
         QStringLiteral("RNTO refused or not answered in time: 553 not allowed"),
         {"USER anonymous", "RNFR /data.part", "RNTO /data"}},
        {"a greeting that says no",
         {"421 busy\r\n"},
         QStringLiteral("greeting refused or not answered in time: 421 busy"),
         {}},
        {"no FTP server", {"hello there\r\n"}, QStringLiteral("greeting refused or not answered in time"), {}},
        {"a server that hangs up",
         {greeting, "230 in\r\n", ScriptedServer::CLOSE},
         QStringLiteral("RNFR refused or not answered in time"),
         {"USER anonymous", "RNFR /data.part"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server(c.script);
        const QString error =
            FtpRename::rename(server.host, QStringLiteral("/data.part"), QStringLiteral("/data"), generousDeadline());
        EXPECT_EQ(error.toStdString(), c.error.toStdString());
        EXPECT_EQ(server.finish(), c.commands);
    }
}

// A server that takes RNFR and then says nothing: the rename gives up when the machine clock
// reaches the deadline, and no later.
TEST(FtpRename, GivesUpAtTheDeadlineOfTheMachineClock)
{
    ScriptedServer server({"220 ready\r\n", "230 in\r\n", QByteArray()});
    FakeMachineClock clock;
    // The clock keeps the host's pace until the server has the command, then runs out at once.
    clock.onSleep = [&server](std::chrono::milliseconds slept) {
        if (server.commands().size() < 2)
            std::this_thread::sleep_for(slept);
    };
    const std::chrono::nanoseconds deadline = clock.elapsed() + GENEROUS;
    EXPECT_EQ(FtpRename::rename(server.host, QStringLiteral("/a.part"), QStringLiteral("/a"), deadline),
              QStringLiteral("RNFR refused or not answered in time"));
    EXPECT_EQ(clock.elapsed(), deadline);
    EXPECT_EQ(server.finish(), QList<QByteArray>({"USER anonymous", "RNFR /a.part"}));
}

TEST(FtpRename, NoServerListening)
{
    // A port that was just free: nothing listens there.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    const QString host = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
    EXPECT_EQ(FtpRename::rename(host, QStringLiteral("/a.part"), QStringLiteral("/a"), generousDeadline()),
              QStringLiteral("no connection: Connection refused"));
}
