// The panel's server: its WebSocket runs console commands and uploads, pushes the LCD and the
// instrument's state, and lets no request reach a file or another site's page drive it.
#include "panel/PanelRig.h"

#include "machine/link/LinkFixture.h"
#include "boards/SimReports.h"
#include "support/HangBound.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Fetches url with a fresh network manager and blocks until the reply finishes or HANG_BOUND_MS
// passes, without telling which happened. The HTTP code goes to status and reads 0 when no
// response arrived; the body read so far is returned.
QByteArray get(const QString& url, int* status)
{
    QNetworkAccessManager network;
    // The reply is declared after the manager, so it is destroyed first, while the manager that
    // made it still exists.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    (void)QTest::qWaitFor([&] { return reply->isFinished(); }, HANG_BOUND_MS);
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->readAll();
}

// The status line the panel on `port` answers `request` with; empty when none comes.
QByteArray statusLine(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(request);
    QByteArray answer;
    (void)QTest::qWaitFor([&] {
        // Reads are appended because the status line can come in more than one segment. Waiting
        // ends at the first CRLF, so only the status line has to arrive, not the whole response.
        answer += socket.readAll();
        return answer.contains("\r\n");
    }, HANG_BOUND_MS);
    return answer.left(answer.indexOf("\r\n"));
}

// Each test gets its own rig and a client already opened with the rig's origin. SetUp asserts on
// both, so a rig that could not listen fails every test before its body runs.
class PanelServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.listening);
        ASSERT_TRUE(client.open(rig));
    }
    PanelRig rig;
    // rig.origin() is the origin the server accepts; a foreign origin is refused, as
    // AnotherSitesPageCannotOpenTheSocket shows.
    PanelClient client{rig.origin()};
};

TEST_F(PanelServerTest, GreetsWithTheClassesTheStateAndTheScreen)
{
    // The greeting comes before the first status. Both are awaited by type, so other messages in
    // between do not matter.
    const QJsonObject hello = client.waitFor(QStringLiteral("hello"));
    EXPECT_TRUE(hello[QStringLiteral("classes")].toArray().contains(QStringLiteral("unspun_tube")));
    EXPECT_EQ(hello[QStringLiteral("uploadLimit")].toInteger(), PanelServer::UPLOAD_LIMIT);
    const QJsonObject status = client.waitFor(QStringLiteral("status"));
    EXPECT_TRUE(status[QStringLiteral("lidClosed")].toBool());
    EXPECT_EQ(status[QStringLiteral("tube")].toString(), QStringLiteral("none"));
    // Exactly one LCD frame is pushed on connect, before any program has drawn. The band test
    // relies on this when it waits for a second frame.
    ASSERT_EQ(client.frames.size(), 1);
    // A frame is a two-byte prefix followed by two planes of PLANE_BYTES each. Plane 1 starts at
    // offset 2, as the band test reads it.
    EXPECT_EQ(client.frames[0].size(), 2 + 2 * SimLcdScreen::PLANE_BYTES);
}

TEST_F(PanelServerTest, CommandsAreTheConsolesAndTheStateFollowsThem)
{
    const QJsonObject reply = client.command(QStringLiteral("tube unspun_tube --seed 7"));
    EXPECT_EQ(reply[QStringLiteral("error")].toString(), QString());
    client.command(QStringLiteral("lid open"));
    client.command(QStringLiteral("latch stick"));
    // Status is pushed as the server polls, so an earlier status may still show the lid closed.
    // The predicate waits for one that shows both changes.
    const QJsonObject status = client.waitFor(QStringLiteral("status"), [](const QJsonObject& s) {
        return !s[QStringLiteral("lidClosed")].toBool() && s[QStringLiteral("latchSticks")].toBool();
    });
    // A class tube is reported as "CLASS seed N", here "unspun_tube seed 7".
    EXPECT_EQ(status[QStringLiteral("tube")].toString(), QStringLiteral("unspun_tube seed 7"));
    EXPECT_FALSE(rig.instrument.lid.closed());
    // A console command that prints hands its text back.
    EXPECT_TRUE(client.command(QStringLiteral("lcd"))[QStringLiteral("output")].toString().startsWith(QStringLiteral("LCD mode 0x1")));
}

TEST_F(PanelServerTest, BadCommandsGetTheirErrorAndChangeNothing)
{
    struct Case {
        const char* line;
        const char* error;
    };
    // Each error is the console's full text, including its trailing newline. Commands that would
    // read a host file (/etc/passwd), write one (lcd png) or end the process (quit) are refused
    // like malformed ones.
    const Case cases[] = {
        {"jump", "unknown command: jump (type help for the commands)\n"},
        {"press start", "usage: press run|bumper|escape|up|down|enter [io|motor]\n"},
        {"tube spun_tube --seed x", "tube spun_tube --seed x: usage: tube FILE.raw | tube CLASS [--seed N] | tube none\n"},
        {"tube /etc/passwd", "tube: no class named /etc/passwd (the page puts a raw file in by upload)\n"},
        {"lcd png /tmp/screen.png", "lcd png: writes a host file; the page shows the LCD itself\n"},
        {"quit", "quit: the simulator stops from its standard input only\n"},
    };
    for (const Case& c : cases) {
        const QJsonObject reply = client.command(QString::fromLatin1(c.line));
        EXPECT_EQ(reply[QStringLiteral("command")].toString(), QString::fromLatin1(c.line));
        EXPECT_EQ(reply[QStringLiteral("error")].toString(), QString::fromLatin1(c.error)) << c.line;
    }
    // Afterwards no refused command has taken effect: no PNG was written and no tube was loaded.
    // The socket also stays open, so a bad command never costs the page its connection.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/screen.png")));
    EXPECT_EQ(rig.scene.tubeText(), QStringLiteral("none"));
    EXPECT_FALSE(client.closed);
}

TEST_F(PanelServerTest, AnUploadIsReadByTheRawReaderAndRefusedWithItsReason)
{
    // A text file is no raw image.
    client.socket.sendBinaryMessage("not an image\n");
    // The refusal names the file the upload was saved as, panel-upload.raw. This shows the bytes
    // went through the raw reader rather than being rejected up front.
    QJsonObject reply = client.waitFor(QStringLiteral("reply"));
    EXPECT_TRUE(reply[QStringLiteral("error")].toString().contains(QStringLiteral("panel-upload.raw"))) << reply[QStringLiteral("error")].toString().toStdString();
    EXPECT_EQ(rig.scene.tubeText(), QStringLiteral("none"));

    // A headerless frame of the tube window's size is one.
    client.messages.clear();
    // 2592 × 200 pixels at two bytes each, 1,036,800 bytes, the size the raw reader takes as a
    // headerless frame; 195 confirms the picture is 2592 × 200.
    client.socket.sendBinaryMessage(QByteArray(2592 * 200 * 2, '\x10'));
    reply = client.waitFor(QStringLiteral("reply"));
    EXPECT_EQ(reply[QStringLiteral("error")].toString(), QString());
    EXPECT_EQ(rig.scene.tubeText(), QStringLiteral("raw file"));
}

TEST_F(PanelServerTest, AnUploadIsOneFileWhenTheRootsPathHoldsBlanks)
{
    // A root with two adjacent blanks checks that the upload's path reaches the tube command as a
    // single argument, not split at the blanks.
    PathRoot::setRoot(rig.root.path() + QStringLiteral("/instrument  root"));
    client.socket.sendBinaryMessage(QByteArray(2592 * 200 * 2, '\x10'));
    const QJsonObject reply = client.waitFor(QStringLiteral("reply"));
    // Restored as soon as the reply arrives, so the checks below and the rig's teardown see the
    // rig's own root.
    PathRoot::setRoot(rig.root.path());
    EXPECT_EQ(reply[QStringLiteral("error")].toString(), QString());
    EXPECT_EQ(reply[QStringLiteral("command")].toString(),
              QStringLiteral("tube ") + rig.root.path() + QStringLiteral("/instrument  root/sim/panel-upload.raw"));
    EXPECT_EQ(rig.scene.tubeText(), QStringLiteral("raw file"));
}

TEST_F(PanelServerTest, AnUploadLargerThanTheLargestFrameIsRefusedUnread)
{
    // One byte over UPLOAD_LIMIT. The server closes with CloseCodeTooMuchData (1009) and writes no
    // file, so the tube stays "none".
    client.socket.sendBinaryMessage(QByteArray(PanelServer::UPLOAD_LIMIT + 1, '\0'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.closed; }, HANG_BOUND_MS));
    EXPECT_EQ(client.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    EXPECT_FALSE(QFile::exists(PathRoot::map(QStringLiteral("/sim/panel-upload.raw"))));
    EXPECT_EQ(rig.scene.tubeText(), QStringLiteral("none"));
}

TEST_F(PanelServerTest, EachBandTheProgramSendsReachesThePageAsTheBoardHoldsIt)
{
    ProgramLink program{QStringLiteral("sio")};
    ASSERT_TRUE(program.connected);
    // Rows 8 to 15 of plane 1, a pattern across the band.
    QByteArray band = littleEndianWords({0, 20, 8, 16});
    for (int i = 0; i < 8 * SimLcdScreen::BYTES_PER_ROW; ++i)
        band.append(char(i * 7));
    ASSERT_TRUE(program.send(SimLcd::PLANE1_BAND, band));
    // At least two frames: the first is the one pushed on connect, so the band can only show in a
    // later frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.frames.size() >= 2; }, HANG_BOUND_MS));
    const SimLcdScreen screen = rig.instrument.io.lcd().screen();
    const QByteArray& frame = client.frames.last();
    EXPECT_EQ(frame.mid(2, SimLcdScreen::PLANE_BYTES),
              QByteArray(reinterpret_cast<const char*>(screen.plane1.data()), SimLcdScreen::PLANE_BYTES));
    // Offset 2 + 8 × BYTES_PER_ROW + 1 is row 8, byte 1 of plane 1. That byte came from payload
    // index 1, so it holds 1 × 7 = 7.
    EXPECT_EQ(uchar(frame[2 + 8 * SimLcdScreen::BYTES_PER_ROW + 1]), 7);
}

TEST_F(PanelServerTest, KeysPressedOnThePageReachTheProgram)
{
    ProgramLink program{QStringLiteral("sio")};
    RecordingRecipient keys;
    program.listen(&keys, {906, 961});
    client.command(QStringLiteral("press run"));
    ASSERT_TRUE(keys.waitFor(1));
    // The first two payload bytes carry RUN_BUTTON as one little-endian word.
    EXPECT_EQ(keys.received()[0].payload.left(2), littleEndianWords({SimReports::RUN_BUTTON}));
}

TEST_F(PanelServerTest, TheLastFrameTheCameraSavedIsShownAsAPicture)
{
    int status = 0;
    get(rig.url() + QStringLiteral("camera.png"), &status);
    // Before any frame is saved there is no picture, so the request gets 404.
    EXPECT_EQ(status, 404);
    // A headerless frame of the tube window, as the program's image store holds it.
    QDir().mkpath(PathRoot::map(Oxel::IMAGE_STORAGE_PATH));
    QFile frame(PathRoot::map(Oxel::IMAGE_STORAGE_PATH + QStringLiteral("tubecheck.raw")));
    ASSERT_TRUE(frame.open(QIODevice::WriteOnly));
    frame.write(QByteArray(2592 * 200 * 2, '\x08'));
    frame.close();
    // Waiting for a status that names the frame makes sure the server has noticed the file before
    // the picture is fetched.
    EXPECT_FALSE(client.waitFor(QStringLiteral("status"), [](const QJsonObject& s) {
        return s[QStringLiteral("cameraFrame")].toString().startsWith(QStringLiteral("tubecheck.raw, "));
    }).isEmpty());
    const QImage picture = QImage::fromData(get(rig.url() + QStringLiteral("camera.png"), &status), "PNG");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(picture.size(), QSize(2592, 200));
}

TEST_F(PanelServerTest, TheLabelsPoseIsShownOnlyWhileTheCameraFacesTheLabel)
{
    // The state the page was sent last once it shows the rotor at `counts` (the panel looks at
    // the state every POLL_MS).
    auto statusAt = [&](int counts, const QString& view) {
        {
            // The scene is changed under rig.sceneLock, the lock the rig provides for it. The
            // inner block releases the lock before the wait starts.
            std::lock_guard locker(rig.sceneLock);
            QString error;
            EXPECT_TRUE(rig.scene.setRotorPosition(counts, error)) << error.toStdString();
        }
        QJsonObject last;
        (void)QTest::qWaitFor([&] {
            for (qsizetype i = client.messages.size() - 1; i >= 0; --i) {
                if (client.messages[i][QStringLiteral("type")].toString() == QLatin1String("status")) {
                    last = client.messages[i];
                    break;
                }
            }
            return last[QStringLiteral("view")].toString() == view;
        }, 10000);
        return last;
    };
    struct Case { int counts; const char* label; const char* view; };
    // Only the label view carries the pose after "present". The other two rotor positions show the
    // bare presence.
    const Case cases[] = {{905 + 17, "present, tilt 3.0°, shift 0.00 mm", "label"},
                          {1950, "present", "neither window"},
                          {855, "present", "tube"}};
    for (const Case& c : cases) {
        const QJsonObject status = statusAt(c.counts, QString::fromUtf8(c.view));
        EXPECT_EQ(status[QStringLiteral("view")].toString(), QString::fromUtf8(c.view)) << c.counts;
        EXPECT_EQ(status[QStringLiteral("label")].toString(), QString::fromUtf8(c.label)) << c.counts;
    }
    client.command(QStringLiteral("label absent"));
    // With the label absent, the label view reports just "absent", with no pose.
    EXPECT_EQ(statusAt(905, QStringLiteral("label"))[QStringLiteral("label")].toString(), QStringLiteral("absent"));
}

TEST_F(PanelServerTest, EachSavedFrameIsMadeIntoAPictureOnce)
{
    QDir().mkpath(PathRoot::map(Oxel::IMAGE_STORAGE_PATH));
    const QString path = PathRoot::map(Oxel::IMAGE_STORAGE_PATH + QStringLiteral("analysis.raw"));
    auto save = [&path](char value) {
        QFile frame(path);
        // True only when every byte of the full frame was written.
        return frame.open(QIODevice::WriteOnly) && frame.write(QByteArray(2592 * 200 * 2, value)) == 2592 * 200 * 2;
    };
    auto setSaved = [&path](const QDateTime& when) {
        QFile frame(path);
        // setFileTime needs an open file, hence the ReadWrite open. The time is set after each
        // save because the write itself changes it.
        return frame.open(QIODevice::ReadWrite) && frame.setFileTime(when, QFileDevice::FileModificationTime);
    };
    // A minute back, so the later one-second bump is still in the past.
    const QDateTime saved = QDateTime::currentDateTime().addSecs(-60);
    ASSERT_TRUE(save('\x08'));
    ASSERT_TRUE(setSaved(saved));
    int status = 0;
    const QByteArray first = get(rig.url() + QStringLiteral("camera.png"), &status);
    ASSERT_EQ(status, 200);
    // Other pixels under the same frame's name, size and time: the picture already made is served.
    ASSERT_TRUE(save('\x60'));
    ASSERT_TRUE(setSaved(saved));
    // The picture is reused while name, size and modification time match, even though the pixels
    // changed.
    EXPECT_EQ(get(rig.url() + QStringLiteral("camera.png"), &status), first);
    // Saved anew: the new pixels are shown.
    ASSERT_TRUE(setSaved(saved.addSecs(1)));
    const QByteArray second = get(rig.url() + QStringLiteral("camera.png"), &status);
    EXPECT_EQ(status, 200);
    EXPECT_NE(second, first);
    EXPECT_FALSE(QImage::fromData(second, "PNG").isNull());
}

TEST(PanelServer, APlainRequestForTheSocketIsAnsweredBadRequest)
{
    PanelRig rig;
    ASSERT_TRUE(rig.listening);
    const QByteArray host = "127.0.0.1:" + QByteArray::number(rig.server.port());
    // A plain GET of /ws without the upgrade headers gets 400 rather than the page or a socket.
    EXPECT_EQ(statusLine(rig.server.port(), "GET /ws HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n"),
              QByteArray("HTTP/1.1 400 Bad Request"));
    // Asking for a WebSocket without the connection's upgrade is no upgrade either.
    EXPECT_EQ(statusLine(rig.server.port(), "GET /ws HTTP/1.1\r\nHost: " + host + "\r\nUpgrade: websocket\r\n\r\n"),
              QByteArray("HTTP/1.1 400 Bad Request"));
    // The page's own socket still opens.
    PanelClient client{rig.origin()};
    EXPECT_TRUE(client.open(rig));
}

TEST(PanelServer, AnotherSitesPageCannotOpenTheSocket)
{
    PanelRig rig;
    ASSERT_TRUE(rig.listening);
    PanelClient stranger(QStringLiteral("http://example.com"));
    // The handshake with a foreign origin fails, and no LCD frame is pushed to that client.
    EXPECT_FALSE(stranger.open(rig));
    EXPECT_TRUE(stranger.frames.isEmpty());
    stranger.socket.sendTextMessage(QStringLiteral("lid open"));
    // Waits 100 ms so that any effect of the sent text would show on the lid.
    QTest::qWait(100);
    EXPECT_TRUE(rig.instrument.lid.closed());
}

// A WebSocket client with a tiny receive window that reads nothing after its handshake.
class StalledBrowser {
public:
    explicit StalledBrowser(const PanelRig& rig)
    {
        // The receive buffer is shrunk before connecting, so the advertised window stays small and
        // the server's sends back up quickly.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int window = 4096;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(rig.server.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return;
        const QByteArray handshake = "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nOrigin: "
                                     + rig.origin().toLatin1() + "\r\n\r\n";
        // connected is true only when the whole handshake went out in one write. The socket is
        // made non-blocking after this write, so dropped() never blocks.
        connected = ::write(m_fd, handshake.constData(), size_t(handshake.size())) == handshake.size();
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
    }
    ~StalledBrowser() { ::close(m_fd); }

    // Reads what is there; true once the server has closed or reset the connection.
    bool dropped()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            // 0 means the server closed the connection; any error other than EAGAIN or EINTR, such
            // as a reset, also counts as dropped. Positive reads loop to drain the buffer, and
            // EAGAIN or EINTR means the connection is still open.
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                return true;
            if (got < 0)
                return false;
        }
    }

    bool connected = false;

private:
    int m_fd = -1;
};

TEST(PanelServer, ABrowserThatStopsReadingIsDroppedNotWaitedFor)
{
    PanelRig rig;
    ASSERT_TRUE(rig.listening);
    PanelClient reader(rig.origin());
    ASSERT_TRUE(reader.open(rig));
    StalledBrowser stalled(rig);
    ASSERT_TRUE(stalled.connected);
    // Gives the server time to finish both handshakes before any log text is written.
    QTest::qWait(200);

    // Three times the backlog limit of log text, which the panel passes on in pieces. The log
    // grows a megabyte at a time, each once the reading page has had the last, so only the page
    // that stopped reading falls behind: on a loaded machine a reader handed the whole text at
    // once could itself fall past the limit. Counted as the messages arrive: summing every
    // message again on each look costs the thread checker's build minutes.
    const QString logPath = PathRoot::map(QStringLiteral("/mnt/storage/Oxelm.log"));
    QDir().mkpath(QFileInfo(logPath).path());
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::Append));
    // 99 'x' plus a newline is 100 bytes; 10,486 repeats make 1,048,600 bytes, about a megabyte.
    const QByteArray piece = QByteArray(99, 'x').append('\n').repeated(10486);
    qint64 written = 0;
    qint64 received = 0;
    qsizetype counted = 0;
    // counted remembers how many messages have been summed, so each message is added once. The
    // text is ASCII, so its character count equals the bytes written.
    const auto readerHasAll = [&] {
        for (; counted < reader.messages.size(); ++counted) {
            const QJsonObject& message = reader.messages[counted];
            if (message[QStringLiteral("type")].toString() == QLatin1String("log"))
                received += message[QStringLiteral("text")].toString().size();
        }
        return received >= written;
    };
    // Each megabyte is written only after the reader has received all of the previous text, so
    // only the stalled client's backlog can grow.
    while (written < 3 * PanelServer::SEND_BACKLOG_LIMIT) {
        written += log.write(piece);
        ASSERT_TRUE(log.flush());
        ASSERT_TRUE(QTest::qWaitFor(readerHasAll, HANG_BOUND_MS)) << received << " of " << written;
    }
    log.close();
    // The page that stopped reading was cut off; the one that reads still gets its answers.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stalled.dropped(); }, HANG_BOUND_MS));
    EXPECT_EQ(reader.command(QStringLiteral("lid open"))[QStringLiteral("error")].toString(), QString());
}

TEST(PanelServer, RequestsForAnotherHostNameAreRefused)
{
    PanelRig rig;
    ASSERT_TRUE(rig.listening);
    auto statusFor = [&](const QByteArray& host) {
        return statusLine(rig.server.port(), "GET / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    };
    const QByteArray port = QByteArray::number(rig.server.port());
    EXPECT_EQ(statusFor("127.0.0.1:" + port), QByteArray("HTTP/1.1 200 OK"));
    EXPECT_EQ(statusFor("localhost:" + port), QByteArray("HTTP/1.1 200 OK"));
    EXPECT_EQ(statusFor("rebound.example:" + port), QByteArray("HTTP/1.1 403 Forbidden"));
}

TEST(PanelServer, PrintoutsAreServedByTheirJobNamesOnly)
{
    PanelRig rig;
    ASSERT_TRUE(rig.listening);
    const QString folder = PathRoot::map(PrintoutFolder::SIMULATOR_FOLDER);
    QDir().mkpath(folder);
    QFile job(folder + QStringLiteral("/internal-0001.txt"));
    ASSERT_TRUE(job.open(QIODevice::WriteOnly));
    job.write("RESULTS\n");
    job.close();
    QFile secret(PathRoot::map(QStringLiteral("/sim/secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();

    int status = 0;
    EXPECT_EQ(get(rig.url() + QStringLiteral("printouts/internal-0001.txt"), &status), QByteArray("RESULTS\n"));
    EXPECT_EQ(status, 200);
    // Each path is either an encoded "../" traversal, a name that is not a job's file, an embedded
    // NUL, or a climb outside the printouts folder. Every one gets 404 and never the secret's
    // contents.
    for (const char* path : {"printouts/..%2Fsecret.txt", "printouts/%2E%2E%2Fsecret.txt", "printouts/secret.txt",
                             "printouts/internal-0001.txt%00.png", "printouts/internal-0002.png", "../sim/secret.txt"}) {
        EXPECT_NE(get(rig.url() + QString::fromLatin1(path), &status), QByteArray("secret")) << path;
        EXPECT_EQ(status, 404) << path;
    }
    // The root URL serves the panel page, which holds the LCD canvas.
    EXPECT_TRUE(get(rig.url(), &status).contains("<canvas id=\"lcd\""));
}

}  // namespace
