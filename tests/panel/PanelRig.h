// The simulated instrument (I/O board only) with its front panel served in this process, and a
// WebSocket client that speaks to the panel as its page does.
#pragma once

#include "SimConsole.h"
#include "Oxel.h"
#include "SimInstrument.h"
#include "panel/PanelServer.h"
#include "platform/PathRoot.h"
#include "printout/PrintoutFolder.h"
#include "scene/RotorScene.h"
#include "scene/SceneCommands.h"
#include "support/HangBound.h"
#include "support/ScopedRoot.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTest>
#include <QWebSocket>

#include <functional>
#include <initializer_list>
#include <mutex>

// 16-bit words as the board link carries them, low byte first.
inline QByteArray littleEndianWords(std::initializer_list<uint16_t> words)
{
    QByteArray bytes;
    for (uint16_t word : words)
        bytes.append(char(word & 0xFF)).append(char(word >> 8));
    return bytes;
}

struct PanelRig {
    PanelRig()
    {
        // Each printout as the simulator keeps it, shown on the page.
        instrument.io.printer().setJobHandler([this](const QByteArray& job) {
            QString written, error;
            if (printouts.write(PrintoutFolder::Printer::Internal, job, &written, &error))
                server.printed(written);
        });
        QString error;
        scene.publish(error);
        listening = server.listen(QHostAddress::LocalHost, 0, &error);
    }

    ~PanelRig() { instrument.io.printer().setJobHandler({}); }

    QString url() const { return server.url(); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.port()); }

    ScopedRoot root;
    PrintoutFolder printouts{PathRoot::map(PrintoutFolder::SIMULATOR_FOLDER)};
    SimInstrument instrument{false};
    RotorScene scene;
    SceneCommands sceneCommands{scene};
    std::mutex sceneLock;
    SimConsole console{instrument, sceneCommands, sceneLock};
    PanelServer server{{console, instrument, scene, sceneLock, nullptr, PathRoot::map(PrintoutFolder::SIMULATOR_FOLDER),
                        PathRoot::map(QStringLiteral("/mnt/storage/Oxelm.log")), PathRoot::map(Oxel::IMAGE_STORAGE_PATH)}};
    bool listening = false;
};

// Keeps every message the panel sends; waits by running the event loop.
class PanelClient {
public:
    explicit PanelClient(const QString& origin) : socket(origin)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [this](const QByteArray& frame) { frames.append(frame); });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
    }

    bool open(const PanelRig& rig) { return open(rig.server.port()); }
    bool open(quint16 port)
    {
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
        return QTest::qWaitFor([this] { return !frames.isEmpty() || closed; }, HANG_BOUND_MS) && !closed;
    }
    // The first message of `type` so far or to come that satisfies `match`.
    QJsonObject waitFor(const QString& type, const std::function<bool(const QJsonObject&)>& match = {}, int timeoutMs = HANG_BOUND_MS)
    {
        QJsonObject found;
        (void)QTest::qWaitFor([&] {
            for (const QJsonObject& message : messages) {
                if (message[QStringLiteral("type")].toString() == type && (!match || match(message))) {
                    found = message;
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        return found;
    }
    // The reply to the next command sent.
    QJsonObject command(const QString& line)
    {
        const qsizetype before = messages.size();
        socket.sendTextMessage(line);
        QJsonObject reply;
        (void)QTest::qWaitFor([&] {
            for (qsizetype i = before; i < messages.size(); ++i) {
                if (messages[i][QStringLiteral("type")].toString() == QLatin1String("reply")) {
                    reply = messages[i];
                    return true;
                }
            }
            return closed;
        }, HANG_BOUND_MS);
        return reply;
    }

    QWebSocket socket;
    QList<QJsonObject> messages;
    QList<QByteArray> frames;
    bool closed = false;
};
