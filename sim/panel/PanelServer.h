// The simulated instrument's front panel: a page in a browser, served on one port.
#pragma once

#include "panel/PanelCamera.h"
#include "panel/PanelLogTail.h"
#include "panel/PanelSources.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class QWebSocket;

// Serves the page (HTML, CSS and JavaScript built into the program) and its WebSocket on the
// same port. The page sends console command lines as text messages and a raw image file as a
// binary message; the server answers each with the console's reply and pushes the LCD's planes
// on every change, the instrument's state when it changes, each new printout and the log as it
// grows. Runs on the thread that owns it (an event loop must run there); the boards' threads
// only post to it. A browser that falls behind is dropped, never waited for.
class PanelServer : public QObject {
public:
    // The largest raw image file the camera can give: the header, the analysis image's largest
    // frame of 16-bit pixels and the digest.
    static const qint64 UPLOAD_LIMIT;
    // A browser whose unsent data grows past this is disconnected.
    static constexpr qint64 SEND_BACKLOG_LIMIT = 4 * 1024 * 1024;
    // How often the state and the log are looked at while a page is open.
    static constexpr int POLL_MS = 100;

    explicit PanelServer(PanelSources sources, QObject* parent = nullptr);
    ~PanelServer() override;

    // Listens on `address` at `port` (0: any free port). False, with the reason, when it cannot.
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return m_port; }
    QString url() const;

    // A print job was written as `baseName`.png and .txt in the printout folder; any thread.
    void printed(const QString& baseName);

private:
    void routePages();
    void acceptSockets();
    // Whether a request's host ("HOST:PORT") or a page's origin names this panel on the loopback
    // or on the address it listens on.
    bool hostAllowed(const QString& host) const;
    bool originAllowed(const QString& origin) const;
    void runCommand(QWebSocket* socket, const QString& message);
    void upload(QWebSocket* socket, const QByteArray& file);
    void reply(QWebSocket* socket, const QByteArray& command, const QByteArray& output, const QByteArray& error);
    void greet(QWebSocket* socket);
    void poll();
    void sendLcd();
    void sendPrintouts();
    void broadcast(const QJsonObject& message);
    // False when the socket was dropped for its backlog.
    bool send(QWebSocket* socket, const QByteArray& data, bool binary);
    void drop(QWebSocket* socket);

    PanelSources m_sources;
    QHttpServer m_http;
    QHostAddress m_address;
    quint16 m_port = 0;
    std::vector<QWebSocket*> m_sockets;
    QTimer m_poll;
    QJsonObject m_lastStatus;
    PanelLogTail m_log;
    // The log's last PanelLogTail::START_BYTES as sent, for a page that opens later.
    QByteArray m_logText;
    // The picture /camera.png serves, made once per saved frame.
    PanelCameraPicture m_camera;
    // Set by the LCD's thread, cleared when the main thread sends the screen.
    std::atomic<bool> m_lcdPending{false};
    // Printouts written on a printer's thread and not yet announced by the main thread. The names
    // are handed over under this lock, not in a queued call's captures, so the thread checker
    // sees the hand-over too.
    std::mutex m_printedLock;
    QStringList m_printedPending;
};
