// The rename that puts an uploaded file in place on the FTP server, over the server's control
// connection.
#include "menus/FtpRename.h"

#include "menus/ResultsUpload.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <optional>

namespace FtpRename {

namespace {

// The login ftpput makes when no user is given: anonymous FTP, whose password is no secret.
constexpr const char* USER = "anonymous";
constexpr const char* PASSWORD = "busybox";

// One control connection, closed when the object goes. Every wait ends at the deadline.
class Session {
public:
    explicit Session(std::chrono::nanoseconds deadline) : m_deadline(deadline) {}
    ~Session()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects to `name` at `port`; empty when connected, else why not.
    QString connectTo(const QByteArray& name, const QByteArray& port)
    {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int lookup = ::getaddrinfo(name.constData(), port.constData(), &hints, &found);
        if (lookup != 0 || !found)
            return QStringLiteral("no address: %1").arg(QString::fromLocal8Bit(::gai_strerror(lookup)));
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int connected = m_fd < 0 ? -1 : ::connect(m_fd, found->ai_addr, found->ai_addrlen);
        const int error = errno;
        ::freeaddrinfo(found);
        if (connected != 0 && error != EINPROGRESS)
            return QStringLiteral("no connection: %1").arg(QString::fromLocal8Bit(::strerror(error)));
        if (!ResultsUpload::waitUntil(m_deadline, [this] { return ready(POLLOUT); }))
            return QStringLiteral("no connection within the time limit");
        int status = 0;
        socklen_t length = sizeof status;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &status, &length) != 0 || status != 0)
            return QStringLiteral("no connection: %1").arg(QString::fromLocal8Bit(::strerror(status)));
        return QString();
    }

    // Sends `command` and a line end; false when it could not be sent whole in time.
    bool send(const QByteArray& command)
    {
        const QByteArray line = command + "\r\n";
        qsizetype sent = 0;
        return ResultsUpload::waitUntil(m_deadline, [&] {
            const ssize_t count = ::send(m_fd, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
            if (count > 0)
                sent += count;
            else if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                m_failed = true;
            return m_failed || sent == line.size();
        }) && !m_failed;
    }

    // The code of the server's next final reply (a preliminary 1xx one is passed over), with its
    // text in `m_reply`; nothing when none came whole in time or the server closed.
    std::optional<int> reply()
    {
        m_reply.clear();
        for (;;) {
            std::optional<int> code;
            if (!ResultsUpload::waitUntil(m_deadline, [&] { return m_failed || (code = takeReply()).has_value(); }) ||
                !code)
                return std::nullopt;
            if (*code >= 200)
                return code;
        }
    }

    QString lastReply() const { return QString::fromLatin1(m_reply).trimmed(); }

private:
    bool ready(short events) const
    {
        pollfd item{m_fd, events, 0};
        return ::poll(&item, 1, 0) > 0;
    }

    // Reads what has arrived; a whole reply (one line "DDD text", or lines from "DDD-text" to
    // "DDD text") is taken off the buffer and its code returned.
    std::optional<int> takeReply()
    {
        char chunk[512];
        const ssize_t count = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (count > 0)
            m_buffer.append(chunk, count);
        else if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            m_failed = true;
        qsizetype start = 0;
        QByteArray code;
        for (qsizetype end; (end = m_buffer.indexOf('\n', start)) >= 0; start = end + 1) {
            const QByteArray line = m_buffer.mid(start, end - start);
            if (code.isEmpty()) {
                code = line.left(3);
                bool numeric = false;
                code.toInt(&numeric);
                if (line.size() < 3 || !numeric)
                    return failed();
            }
            if (line.startsWith(code + ' ') || line == code || line == code + '\r') {
                m_reply = m_buffer.left(end + 1);
                m_buffer.remove(0, end + 1);
                return code.toInt();
            }
        }
        return std::nullopt;
    }
    std::optional<int> failed()
    {
        m_failed = true;
        return std::nullopt;
    }

    std::chrono::nanoseconds m_deadline;
    int m_fd = -1;
    bool m_failed = false;
    QByteArray m_buffer;
    QByteArray m_reply;
};

}  // namespace

QString rename(const QString& host, const QString& from, const QString& to, std::chrono::nanoseconds deadline)
{
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    const QByteArray name = host.left(colon).toLatin1();
    const QByteArray port = colon < 0 ? QByteArray::number(DEFAULT_PORT) : host.mid(colon + 1).toLatin1();
    Session session(deadline);
    const QString unconnected = session.connectTo(name, port);
    if (!unconnected.isEmpty())
        return unconnected;
    // Each step: the command, and the reply codes that let the next one follow.
    auto step = [&session](const QByteArray& command, std::initializer_list<int> accepted) -> std::optional<int> {
        if (!command.isEmpty() && !session.send(command))
            return std::nullopt;
        const std::optional<int> code = session.reply();
        if (!code || std::find(accepted.begin(), accepted.end(), *code) == accepted.end())
            return std::nullopt;
        return code;
    };
    auto refused = [&session](const char* what) {
        const QString reply = session.lastReply();
        return QStringLiteral("%1 refused or not answered in time%2")
            .arg(QLatin1String(what), reply.isEmpty() ? QString() : QStringLiteral(": ") + reply);
    };
    if (!step(QByteArray(), {220}))
        return refused("greeting");
    const std::optional<int> user = step(QByteArrayLiteral("USER ") + USER, {230, 331});
    if (!user)
        return refused("login");
    if (*user == 331 && !step(QByteArrayLiteral("PASS ") + PASSWORD, {230, 202}))
        return refused("login");
    if (!step("RNFR " + from.toUtf8(), {350}))
        return refused("RNFR");
    if (!step("RNTO " + to.toUtf8(), {250}))
        return refused("RNTO");
    session.send(QByteArrayLiteral("QUIT"));
    return QString();
}

}  // namespace FtpRename
