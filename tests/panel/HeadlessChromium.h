// Debian's chromium, headless, driven over its remote debugging protocol from a test.
#pragma once

#include "support/HangBound.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

// Starts the browser with a fresh profile and one page; each call waits, running the event loop,
// for the browser's answer. The browser is closed when the object goes.
class HeadlessChromium {
public:
    // The browser's program, or empty when none is installed.
    static QString program()
    {
        for (const char* name : {"chromium", "chromium-browser"}) {
            const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!path.isEmpty())
                return path;
        }
        return {};
    }

    HeadlessChromium()
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (message.contains(QStringLiteral("id")))
                m_answers.insert(message[QStringLiteral("id")].toInt(), message);
        });
    }
    ~HeadlessChromium()
    {
        if (m_socket.state() == QAbstractSocket::ConnectedState)
            send(QStringLiteral("Browser.close"), {}, false);
        if (m_browser.state() != QProcess::NotRunning && !m_browser.waitForFinished(10000)) {
            m_browser.kill();
            m_browser.waitForFinished(5000);
        }
    }

    // Starts the browser and opens `url` in a page of `width` × `height`; false on failure, with
    // the reason in error().
    bool open(const QString& url, int width, int height)
    {
        // Root may run no sandbox; the test's browser reaches only loopback pages.
        m_browser.start(program(), {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                                    QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                                    QStringLiteral("--remote-debugging-port=0"), QStringLiteral("--user-data-dir=") + m_profile.path(),
                                    QStringLiteral("--window-size=%1,%2").arg(width).arg(height), QStringLiteral("about:blank")});
        if (!m_browser.waitForStarted(HANG_BOUND_MS))
            return fail(QStringLiteral("chromium did not start"));
        // The browser writes its debugging port and the browser target's path into the profile.
        QStringList lines;
        (void)QTest::qWaitFor([&] {
            QFile file(m_profile.filePath(QStringLiteral("DevToolsActivePort")));
            if (file.open(QIODevice::ReadOnly))
                lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return lines.size() >= 2;
        }, HANG_BOUND_MS);
        if (lines.size() < 2)
            return fail(QStringLiteral("chromium gave no debugging port"));
        m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(lines[0], lines[1])));
        if (!QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, HANG_BOUND_MS))
            return fail(QStringLiteral("no connection to chromium's debugging port"));
        const QString target = send(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), QStringLiteral("about:blank")}}, false)
                                   [QStringLiteral("targetId")].toString();
        m_session = send(QStringLiteral("Target.attachToTarget"),
                         {{QStringLiteral("targetId"), target}, {QStringLiteral("flatten"), true}}, false)[QStringLiteral("sessionId")].toString();
        if (m_session.isEmpty())
            return fail(QStringLiteral("no page session"));
        send(QStringLiteral("Emulation.setDeviceMetricsOverride"), {{QStringLiteral("width"), width}, {QStringLiteral("height"), height},
                                                                    {QStringLiteral("deviceScaleFactor"), 1}, {QStringLiteral("mobile"), false}});
        send(QStringLiteral("Page.enable"));
        send(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}});
        return true;
    }

    QString error() const { return m_error; }

    // Sends a command to the page (or the browser) and returns its result, empty on error or time-out.
    QJsonObject send(const QString& method, const QJsonObject& params = {}, bool toPage = true)
    {
        const int id = ++m_lastId;
        QJsonObject message{{QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
        if (toPage)
            message[QStringLiteral("sessionId")] = m_session;
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        (void)QTest::qWaitFor([&] { return m_answers.contains(id) || m_socket.state() != QAbstractSocket::ConnectedState; }, HANG_BOUND_MS);
        const QJsonObject answer = m_answers.take(id);
        if (answer.contains(QStringLiteral("error")))
            m_error = QJsonDocument(answer[QStringLiteral("error")].toObject()).toJson(QJsonDocument::Compact);
        return answer[QStringLiteral("result")].toObject();
    }

    // The value of a JavaScript expression in the page (awaited when it is a promise).
    QJsonValue evaluate(const QString& expression)
    {
        return send(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), expression},
                                                          {QStringLiteral("returnByValue"), true},
                                                          {QStringLiteral("awaitPromise"), true}})
            [QStringLiteral("result")].toObject()[QStringLiteral("value")];
    }

    // Waits until the expression is true in the page.
    bool waitUntil(const QString& expression, int timeoutMs = HANG_BOUND_MS)
    {
        return QTest::qWaitFor([&] { return evaluate(expression).toBool(); }, timeoutMs);
    }

    // A mouse press at the middle of the element `selector`, held until release().
    void mouse(const QString& selector, bool press)
    {
        const QJsonObject box = evaluate(QStringLiteral("(() => { const r = document.querySelector('%1').getBoundingClientRect();"
                                                        " return {x: r.x + r.width / 2, y: r.y + r.height / 2}; })()")
                                             .arg(selector)).toObject();
        send(QStringLiteral("Input.dispatchMouseEvent"),
             {{QStringLiteral("type"), press ? QStringLiteral("mousePressed") : QStringLiteral("mouseReleased")},
              {QStringLiteral("x"), box[QStringLiteral("x")]}, {QStringLiteral("y"), box[QStringLiteral("y")]},
              {QStringLiteral("button"), QStringLiteral("left")}, {QStringLiteral("clickCount"), 1}});
    }
    void click(const QString& selector)
    {
        mouse(selector, true);
        mouse(selector, false);
    }

    // A key of the person's keyboard going down or up (`key` as the DOM names it).
    void key(const QString& key, bool down)
    {
        send(QStringLiteral("Input.dispatchKeyEvent"), {{QStringLiteral("type"), down ? QStringLiteral("keyDown") : QStringLiteral("keyUp")},
                                                        {QStringLiteral("key"), key}});
    }

    // Picks `path` in the file input `selector`.
    void chooseFile(const QString& selector, const QString& path)
    {
        const int document = send(QStringLiteral("DOM.getDocument"))[QStringLiteral("root")].toObject()[QStringLiteral("nodeId")].toInt();
        const int node = send(QStringLiteral("DOM.querySelector"), {{QStringLiteral("nodeId"), document}, {QStringLiteral("selector"), selector}})
                             [QStringLiteral("nodeId")].toInt();
        send(QStringLiteral("DOM.setFileInputFiles"), {{QStringLiteral("nodeId"), node}, {QStringLiteral("files"), QJsonArray{path}}});
    }

    // The page as a PNG.
    QByteArray screenshot()
    {
        return QByteArray::fromBase64(send(QStringLiteral("Page.captureScreenshot"), {{QStringLiteral("format"), QStringLiteral("png")}})
                                          [QStringLiteral("data")].toString().toLatin1());
    }

private:
    bool fail(const QString& reason)
    {
        m_error = reason;
        return false;
    }

    QTemporaryDir m_profile;
    QProcess m_browser;
    QWebSocket m_socket;
    QString m_session;
    QHash<int, QJsonObject> m_answers;
    int m_lastId = 0;
    QString m_error;
};
