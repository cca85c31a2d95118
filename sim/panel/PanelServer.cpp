// The simulated instrument's front panel: a page in a browser, served on one port.
#include "panel/PanelServer.h"

#include "SimConsole.h"
#include "SimInstrument.h"
#include "ifinder/Image.h"
#include "ifinder/RawImage.h"
#include "panel/PanelCamera.h"
#include "panel/PanelCommandGate.h"
#include "panel/PanelStatus.h"
#include "platform/PathRoot.h"
#include "scene/RotorScene.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QWebSocket>

#include <algorithm>

namespace {

// The raw image file an upload is stored in under the path root: one fixed name, so nothing in
// a request chooses a path.
const QString UPLOAD_FILE = QStringLiteral("/sim/panel-upload.raw");
// MD5 digest after the pixels.
constexpr qint64 DIGEST_BYTES = 16;

QHttpServerResponse resource(const QString& name, const QByteArray& mimeType)
{
    // Files come from the program's Qt resources under :/panel/; a name not built in gives 404.
    QFile file(QStringLiteral(":/panel/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
    return QHttpServerResponse(mimeType, file.readAll());
}

QByteArray json(const QJsonObject& message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

// The printouts in the folder, newest first, by base name.
QJsonArray printoutNames(const QString& folder)
{
    // Only names like internal-N.png or external-N.png count; any other PNG in the folder is
    // skipped.
    static const QRegularExpression job(QStringLiteral("^(internal|external)-\\d+\\.png$"));
    QJsonArray names;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Time);
    for (const QFileInfo& file : files) {
        if (job.match(file.fileName()).hasMatch())
            names.append(file.completeBaseName());
    }
    return names;
}

// The screen as the page takes it: the display mode (high byte first), then planes 1 and 2.
QByteArray lcdFrame(const SimLcdScreen& screen)
{
    QByteArray frame;
    frame.reserve(2 + 2 * SimLcdScreen::PLANE_BYTES);
    // The mode goes out high byte first, so 0x1234 becomes 0x12 then 0x34, and the frame is 2 + 2
    // × PLANE_BYTES bytes long.
    frame.append(char(screen.displayMode >> 8)).append(char(screen.displayMode & 0xFF));
    frame.append(reinterpret_cast<const char*>(screen.plane1.data()), SimLcdScreen::PLANE_BYTES);
    frame.append(reinterpret_cast<const char*>(screen.plane2.data()), SimLcdScreen::PLANE_BYTES);
    return frame;
}

// Whether the server hands the request's connection to its WebSocket server: a request that
// asks to upgrade ("Connection: Upgrade") to "websocket".
bool webSocketUpgrade(const QHttpServerRequest& request)
{
    if (request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) != 0)
        return false;
    // Connection may hold several tokens, such as "keep-alive, Upgrade", so each one is trimmed
    // and compared without regard to case.
    const QList<QByteArray> tokens = request.value("Connection").split(',');
    return std::any_of(tokens.begin(), tokens.end(), [](const QByteArray& token) {
        return token.trimmed().compare("upgrade", Qt::CaseInsensitive) == 0;
    });
}

}  // namespace

// Header, plus columns × rows pixels at 2 bytes each, plus the 16-byte digest.
const qint64 PanelServer::UPLOAD_LIMIT =
    RawImage::HEADER_SIZE + qint64(Img::Image::MAX_COLUMNS) * Img::Image::MAX_ROWS * 2 + DIGEST_BYTES;

PanelServer::PanelServer(PanelSources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)), m_log(m_sources.logFile), m_camera(m_sources.cameraFolder)
{
    routePages();
    // Requests that the server upgrades arrive here as pending sockets, which acceptSockets takes.
    connect(&m_http, &QAbstractHttpServer::newWebSocketConnection, this, &PanelServer::acceptSockets);
    m_poll.setInterval(POLL_MS);
    connect(&m_poll, &QTimer::timeout, this, &PanelServer::poll);
    // The listener runs on the LCD's thread; exchange returns the old flag, so only the first
    // change since the last send queues sendLcd, and later changes ride on that send, which reads
    // the newest screen.
    m_sources.instrument.io.lcd().setChangeListener([this] {
        if (!m_lcdPending.exchange(true))
            QMetaObject::invokeMethod(this, &PanelServer::sendLcd, Qt::QueuedConnection);
    });
}

PanelServer::~PanelServer()
{
    // Clearing the listener first stops the LCD's thread from posting to this object while it is
    // torn down.
    m_sources.instrument.io.lcd().setChangeListener({});
    for (QWebSocket* socket : m_sockets) {
        // Disconnecting first keeps abort's disconnected signal from calling drop, which would
        // erase from m_sockets while this loop walks it.
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

bool PanelServer::listen(const QHostAddress& address, quint16 port, QString* error)
{
    // listen returns the bound port (the chosen one when 0 was asked) or 0 on failure.
    m_port = m_http.listen(address, port);
    if (m_port == 0) {
        *error = QStringLiteral("cannot listen on %1 port %2").arg(address.toString()).arg(port);
        return false;
    }
    m_address = address;
    return true;
}

QString PanelServer::url() const
{
    const QString host = m_address.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(m_address.toString()) : m_address.toString();
    return QStringLiteral("http://%1:%2/").arg(host).arg(m_port);
}

void PanelServer::printed(const QString& baseName)
{
    bool first = false;
    {
        const std::lock_guard<std::mutex> lock(m_printedLock);
        // Only the call that finds the list empty queues sendPrintouts; names added before it runs
        // go out with that same call.
        first = m_printedPending.isEmpty();
        // fileName() strips any folder from the name the page receives.
        m_printedPending.append(QFileInfo(baseName).fileName());
    }
    if (first)
        QMetaObject::invokeMethod(this, &PanelServer::sendPrintouts, Qt::QueuedConnection);
}

void PanelServer::sendPrintouts()
{
    QStringList names;
    {
        const std::lock_guard<std::mutex> lock(m_printedLock);
        // Swapping under the lock takes every pending name and leaves the list empty, so the next
        // printed() queues a fresh call.
        names.swap(m_printedPending);
    }
    for (const QString& name : names)
        broadcast({{QStringLiteral("type"), QStringLiteral("printout")}, {QStringLiteral("name"), name}});
}

void PanelServer::routePages()
{
    using Method = QHttpServerRequest::Method;
    // A page of another site whose name was made to point at this machine (DNS rebinding)
    // would read the panel as its own: only the panel's own names are answered.
    m_http.afterRequest([this](QHttpServerResponse&& response, const QHttpServerRequest& request) {
        // The Host header must match one of the allowed names exactly; this check covers the
        // response of every route.
        if (hostAllowed(QString::fromLatin1(request.value("Host"))))
            return std::move(response);
        return QHttpServerResponse(QHttpServerResponse::StatusCode::Forbidden);
    });
    m_http.route(QStringLiteral("/"), Method::Get, [] { return resource(QStringLiteral("index.html"), "text/html; charset=utf-8"); });
    m_http.route(QStringLiteral("/panel.css"), Method::Get, [] { return resource(QStringLiteral("panel.css"), "text/css"); });
    m_http.route(QStringLiteral("/panel.js"), Method::Get, [] { return resource(QStringLiteral("panel.js"), "text/javascript"); });
    // The page's WebSocket: the server upgrades a request that a route has taken without
    // answering it. Any other request is answered here, or it would wait for ever.
    m_http.route(QStringLiteral("/ws"), Method::Get, [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        // An upgrade request is left unanswered so the server can take its connection over; any
        // other request gets 400.
        if (!webSocketUpgrade(request))
            responder.write(QHttpServerResponder::StatusCode::BadRequest);
    });
    // The newest frame in the program's image store; the page asks again when the state names
    // another one.
    m_http.route(QStringLiteral("/camera.png"), Method::Get, [this] {
        const QByteArray png = m_camera.png();
        if (png.isEmpty())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        return QHttpServerResponse("image/png", png);
    });
    // Only the folder's own job files, by a name that cannot leave it.
    m_http.route(QStringLiteral("/printouts/<arg>"), Method::Get, [this](const QString& name) {
        // The name allows only internal- or external-, 1 to 9 digits, and .png or .txt, with no
        // slash or "..", so the path stays in the folder; the captured extension chooses the
        // content type.
        static const QRegularExpression job(QStringLiteral("^(?:internal|external)-\\d{1,9}\\.(png|txt)$"));
        const QRegularExpressionMatch match = job.match(name);
        QFile file(m_sources.printoutFolder + QLatin1Char('/') + name);
        if (!match.hasMatch() || !file.open(QIODevice::ReadOnly))
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        const QByteArray type = match.captured(1) == QLatin1String("png") ? "image/png" : "text/plain; charset=utf-8";
        return QHttpServerResponse(type, file.readAll());
    });
}

bool PanelServer::hostAllowed(const QString& host) const
{
    const QString port = QString::number(m_port);
    const QStringList allowed{QStringLiteral("127.0.0.1:") + port, QStringLiteral("localhost:") + port,
                              QStringLiteral("[::1]:") + port, QUrl(url()).authority()};
    return allowed.contains(host);
}

bool PanelServer::originAllowed(const QString& origin) const
{
    return origin.startsWith(QLatin1String("http://")) && hostAllowed(origin.mid(7));
}

void PanelServer::acceptSockets()
{
    while (m_http.hasPendingWebSocketConnections()) {
        // release() takes the socket out of its unique_ptr; from here drop or the destructor must
        // delete it.
        QWebSocket* socket = m_http.nextPendingWebSocketConnection().release();
        // Another site's page in the same browser may open this socket too; only the panel's
        // own page may drive the instrument.
        if (!originAllowed(socket->origin())) {
            // A rejected socket never enters m_sockets, so it gets no broadcast.
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("origin not allowed"));
            socket->deleteLater();
            continue;
        }
        // Raising both limits lets an upload up to UPLOAD_LIMIT arrive as a single message; the
        // socket refuses anything larger.
        socket->setMaxAllowedIncomingMessageSize(quint64(UPLOAD_LIMIT));
        socket->setMaxAllowedIncomingFrameSize(quint64(UPLOAD_LIMIT));
        // Brings the pages already open up to date first, so the new one's greeting holds all.
        poll();
        m_sockets.push_back(socket);
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& message) { runCommand(socket, message); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray& file) { upload(socket, file); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); });
        greet(socket);
    }
}

void PanelServer::greet(QWebSocket* socket)
{
    QJsonArray classes;
    for (const QString& name : m_sources.scene.classes().tubeNames())
        classes.append(name);
    const QJsonObject hello{{QStringLiteral("type"), QStringLiteral("hello")},
                            {QStringLiteral("classes"), classes},
                            {QStringLiteral("uploadLimit"), UPLOAD_LIMIT},
                            {QStringLiteral("printouts"), printoutNames(m_sources.printoutFolder)},
                            {QStringLiteral("log"), QString::fromUtf8(m_logText)}};
    // A failed send means the socket was already dropped, so nothing more goes to it.
    if (!send(socket, json(hello), false) || !send(socket, json(m_lastStatus), false))
        return;
    send(socket, lcdFrame(m_sources.instrument.io.lcd().screen()), true);
    // Polling runs while any page is open; drop stops it when the last one leaves.
    m_poll.start();
}

void PanelServer::runCommand(QWebSocket* socket, const QString& message)
{
    const QByteArray line = message.toUtf8().trimmed();
    // A blank message is ignored without any reply.
    if (line.isEmpty())
        return;
    const QString refused = PanelCommandGate::refusal(line, m_sources.scene.classes());
    if (!refused.isEmpty()) {
        // A refused line never reaches the console; the reason comes back as the reply's error,
        // ending in a newline.
        reply(socket, line, {}, refused.toUtf8() + '\n');
        return;
    }
    const SimConsole::Reply result = m_sources.console.run(line);
    reply(socket, line, result.output, result.error);
    // Polling right away sends a state change caused by the command without waiting for the next
    // tick.
    poll();
}

void PanelServer::upload(QWebSocket* socket, const QByteArray& file)
{
    const QString path = PathRoot::map(UPLOAD_FILE);
    // The reply shows the page the equivalent console command, naming the mapped path.
    const QByteArray command = "tube " + path.toUtf8();
    QSaveFile stored(path);
    // QSaveFile writes to a temporary file and commit() swaps it in, so a partial write never
    // replaces the earlier upload; every upload reuses the one fixed name.
    if (!QDir().mkpath(QFileInfo(path).path()) || !stored.open(QIODevice::WriteOnly) || stored.write(file) != file.size() || !stored.commit()) {
        reply(socket, command, {}, "upload: cannot store the file under the simulator's root\n");
        return;
    }
    const SimConsole::Reply result = m_sources.console.putTubeFile(path);
    reply(socket, command, result.output, result.error);
    poll();
}

void PanelServer::reply(QWebSocket* socket, const QByteArray& command, const QByteArray& output, const QByteArray& error)
{
    send(socket, json({{QStringLiteral("type"), QStringLiteral("reply")},
                       {QStringLiteral("command"), QString::fromUtf8(command)},
                       {QStringLiteral("output"), QString::fromUtf8(output)},
                       {QStringLiteral("error"), QString::fromUtf8(error)}}),
         false);
}

void PanelServer::poll()
{
    QJsonObject status = PanelStatus::collect(m_sources);
    status[QStringLiteral("type")] = QStringLiteral("status");
    // The state is broadcast only when it differs from what was last sent.
    if (status != m_lastStatus) {
        m_lastStatus = status;
        broadcast(status);
    }
    const QByteArray text = m_log.take();
    if (!text.isEmpty()) {
        m_logText.append(text);
        if (m_logText.size() > PanelLogTail::START_BYTES)
            m_logText.remove(0, m_logText.indexOf('\n', m_logText.size() - PanelLogTail::START_BYTES) + 1);
        // Only the new text goes to open pages; m_logText serves pages that open later.
        broadcast({{QStringLiteral("type"), QStringLiteral("log")}, {QStringLiteral("text"), QString::fromUtf8(text)}});
    }
}

void PanelServer::sendLcd()
{
    // Clearing the flag before reading the screen makes a change during the read queue another
    // send.
    m_lcdPending = false;
    const QByteArray frame = lcdFrame(m_sources.instrument.io.lcd().screen());
    // The copy matters because send may drop a socket and erase it from m_sockets mid-loop.
    const std::vector<QWebSocket*> sockets = m_sockets;
    for (QWebSocket* socket : sockets)
        send(socket, frame, true);
}

void PanelServer::broadcast(const QJsonObject& message)
{
    const QByteArray data = json(message);
    const std::vector<QWebSocket*> sockets = m_sockets;
    for (QWebSocket* socket : sockets)
        send(socket, data, false);
}

bool PanelServer::send(QWebSocket* socket, const QByteArray& data, bool binary)
{
    // Rather than queue more behind a slow browser, the socket is cut off once its unsent data
    // passes the limit.
    if (socket->bytesToWrite() > SEND_BACKLOG_LIMIT) {
        socket->abort();
        drop(socket);
        return false;
    }
    if (binary)
        socket->sendBinaryMessage(data);
    else
        socket->sendTextMessage(QString::fromUtf8(data));
    return true;
}

void PanelServer::drop(QWebSocket* socket)
{
    const auto found = std::find(m_sockets.begin(), m_sockets.end(), socket);
    // A socket can come here twice, once from send and once from the disconnected signal that
    // abort can emit; the second call finds nothing and returns.
    if (found == m_sockets.end())
        return;
    m_sockets.erase(found);
    socket->disconnect(this);
    // deleteLater is needed because drop may run inside one of the socket's own signals.
    socket->deleteLater();
    if (m_sockets.empty())
        m_poll.stop();
}
