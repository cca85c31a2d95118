// The simulated instrument: its boards on pseudo-terminals under $OXEL_ROOT, until told to stop.
#include "SimConsole.h"
#include "SimInstrument.h"
#include "SimMemInfo.h"
#include "SimRoot.h"
#include "SimStorage.h"
#include "SimTime.h"
#include "camera/SimGpioTree.h"
#include "scene/RotorScene.h"
#include "scene/SceneCommands.h"
#include "boards/SimMotionChip.h"
#include "scene/SceneFollower.h"
#include "printout/PrintoutFolder.h"
#include "panel/PanelServer.h"
#include "Log.h"
#include "Oxel.h"
#include "StartingOutputs.h"
#include "fsm/MachineClock.h"
#include "platform/PathRoot.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Reads commands from standard input until "quit" arrives or a stop signal comes. The end of
// standard input (or none at all, as for a job a script starts in the background) only ends the
// reading: the boards stay up until the signal.
void serve(int signalFd, SimConsole& console)
{
    QByteArray pending;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            perror("oxelsimulator");
            return;
        }
        if (fds[1].revents & POLLIN)
            return;
        if (fds[0].revents & POLLNVAL) {
            fds[0].fd = -1;
            continue;
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[512];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            fds[0].fd = -1;  // poll ignores a negative descriptor
            continue;
        }
        pending.append(buffer, got);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QByteArray command = pending.left(end).trimmed();
            if (command == SimConsole::QUIT)
                return;
            if (command.isEmpty())
                continue;
            const SimConsole::Reply reply = console.run(command);
            std::fwrite(reply.output.constData(), 1, size_t(reply.output.size()), stdout);
            std::fflush(stdout);
            std::fwrite(reply.error.constData(), 1, size_t(reply.error.size()), stderr);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any descriptor of the simulator's own, its boards' links among them: a picture may
    // be written only through these.
    StartingOutputs::record();
    dprintfInit();
    // Stop signals are taken from a descriptor, so every thread started below keeps them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated instrument boards under $OXEL_ROOT."));
    parser.addHelpOption();
    const QCommandLineOption timeScale(QStringLiteral("time-scale"),
                                       QStringLiteral("Speed-up of simulated board time."),
                                       QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption ioVersion(QStringLiteral("io-version"),
                                       QStringLiteral("I/O board software version times 100."),
                                       QStringLiteral("number"), QString::number(SimIoBoard::DEFAULT_SW_VERSION));
    const QCommandLineOption motorVersion(QStringLiteral("motor-version"),
                                          QStringLiteral("Motor board software version times 100."),
                                          QStringLiteral("number"),
                                          QString::number(SimMotorBoard::DEFAULT_SW_VERSION));
    const QCommandLineOption noMotor(QStringLiteral("no-motor"),
                                     QStringLiteral("Leave the motor board out (the other rotor drive); the lid switches are then on the I/O board."));
    const QCommandLineOption extendedInfo(QStringLiteral("extended-info"),
                                          QStringLiteral("Answer board-information requests in the extended form."));
    const QCommandLineOption lcdPng(QStringLiteral("lcd-png"),
                                    QStringLiteral("Write the LCD screen as a PNG to this file on every change."),
                                    QStringLiteral("file"));
    const QCommandLineOption panel(QStringLiteral("panel"),
                                   QStringLiteral("Serve the front panel page on this port (0: any free one)."),
                                   QStringLiteral("port"));
    const QCommandLineOption panelAddress(QStringLiteral("panel-address"),
                                          QStringLiteral("Address the panel listens on; it has no login, so the default is the loopback."),
                                          QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption lcdText(QStringLiteral("lcd-text"),
                                     QStringLiteral("Print the LCD screen as text on standard output on every change."));
    parser.addOptions({timeScale, ioVersion, motorVersion, noMotor, extendedInfo, lcdPng, lcdText, panel, panelAddress});
    parser.process(app);
    // The boards' time runs at the program's scales only: the same check as OXEL_TIME_SCALE's.
    QString scaleError;
    const std::optional<double> scale = SystemMachineClock::parseScale(parser.value(timeScale), &scaleError);
    if (!scale) {
        std::fprintf(stderr, "oxelsimulator: --time-scale: %s\n", qPrintable(scaleError));
        return 2;
    }
    SimTime::setScale(*scale);
    // An empty name would write no picture at all.
    if (parser.isSet(lcdPng) && parser.value(lcdPng).isEmpty()) {
        std::fprintf(stderr, "oxelsimulator: --lcd-png needs a file name\n");
        return 2;
    }
    // The root is refused (unset, or the host's own "/") or made before anything goes under it.
    const QString refusal = SimRoot::make(qEnvironmentVariable("OXEL_ROOT"));
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "oxelsimulator: %s\n", qPrintable(refusal));
        return 2;
    }

    // Every finished print job as a picture and a transcript under <root>/sim/printouts; made
    // before the instrument, whose threads hand the jobs over, and gone after it.
    PrintoutFolder printouts(PathRoot::map(PrintoutFolder::SIMULATOR_FOLDER));
    // The panel, while it serves, shows each printout as it is written.
    PanelServer* panelServer = nullptr;
    std::mutex panelLock;
    auto keepJobs = [&printouts, &panelServer, &panelLock](PrintoutFolder::Printer printer) {
        return [&printouts, &panelServer, &panelLock, printer](const QByteArray& job) {
            QString written, error;
            if (printouts.write(printer, job, &written, &error)) {
                std::fprintf(stderr, "oxelsimulator: printed %s.png\n", qPrintable(written));
                std::lock_guard locker(panelLock);
                if (panelServer)
                    panelServer->printed(written);
            } else
                std::fprintf(stderr, "oxelsimulator: cannot write the printout %s: %s\n", qPrintable(written),
                             qPrintable(error));
        };
    };

    // The lid switches sit on the motor board when it drives the rotor, else on the I/O board.
    SimInstrument instrument(!parser.isSet(noMotor));
    instrument.io.printer().setJobHandler(keepJobs(PrintoutFolder::Printer::Internal));
    instrument.externalPrinter.setJobHandler(keepJobs(PrintoutFolder::Printer::External));
    SimIoBoard& ioBoard = instrument.io;
    BoardIdentity io = ioBoard.identity();
    io.swVersion = uint16_t(parser.value(ioVersion).toUInt());
    io.extended = parser.isSet(extendedInfo);
    ioBoard.setIdentity(io);
    if (parser.isSet(lcdPng))
        ioBoard.lcd().setPngOnChange(parser.value(lcdPng));
    if (parser.isSet(lcdText))
        ioBoard.lcd().setTextOnChange([](const QString& text) {
            // One write per screen, so the lines of a command's answer never fall inside it.
            const QByteArray bytes = "lcd screen\n" + text.toLatin1();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
            std::fflush(stdout);
        });

    std::unique_ptr<SimMotorBoard>& motorBoard = instrument.motor;
    if (motorBoard) {
        BoardIdentity motor = motorBoard->identity();
        motor.swVersion = uint16_t(parser.value(motorVersion).toUInt());
        motor.extended = parser.isSet(extendedInfo);
        motorBoard->setIdentity(motor);
    }
    if (!ioBoard.link().isOpen() || (motorBoard && !motorBoard->link().isOpen())) {
        std::fprintf(stderr, "oxelsimulator: cannot open the boards' pseudo-terminals\n");
        return 1;
    }
    // The external printer's device node, drained until "extprinter absent" removes it.
    QString printerError;
    if (!instrument.externalPrinter.connect(&printerError))
        std::fprintf(stderr, "oxelsimulator: no external printer: %s\n", qPrintable(printerError));
    // The kernel's memory figures, which the program's machines check.
    if (!SimMemInfo::write(SimMemInfo::DEFAULT_FREE_KB)) {
        std::fprintf(stderr, "oxelsimulator: cannot write /proc/meminfo under the root\n");
        return 1;
    }
    // The mount table with the flash root and the internal storage; no stick yet.
    if (!SimStorage::setUp()) {
        std::fprintf(stderr, "oxelsimulator: cannot write the mount table under the root\n");
        return 1;
    }
    // The camera's view: the GPIO files it drives, and no tube yet in the rotor.
    RotorScene rotor;
    SceneCommands sceneCommands(rotor);
    QString sceneError;
    if (!SimGpioTree::create() || !rotor.publish(sceneError)) {
        std::fprintf(stderr, "oxelsimulator: cannot set up the camera's files under the root %s\n",
                     qPrintable(sceneError));
        return 1;
    }
    // The motor board moves the rotor: the camera faces where it stops, and a run spins the tube.
    std::mutex sceneLock;
    if (motorBoard)
        motorBoard->rotorDrive.setObserver(SceneFollower::observer(rotor, sceneLock));
    // The other drive's motion chip on its serial line, at the time scale; it moves the scene too.
    SimMotionChip motionChip;
    if (!motionChip.isOpen()) {
        std::fprintf(stderr, "oxelsimulator: cannot open the motion chip's pseudo-terminal\n");
        return 1;
    }
    motionChip.setObserver(SceneFollower::observer(rotor, sceneLock));
    SimConsole console(instrument, sceneCommands, sceneLock);
    if (!parser.isSet(panel)) {
        // Tells a driving script that the device nodes exist.
        std::printf("ready\n");
        std::fflush(stdout);
        serve(signalFd, console);
        return 0;
    }

    // The front panel runs on this thread's event loop, standard input on a thread of its own;
    // the console takes their commands one at a time.
    bool portOk = false;
    const uint port = parser.value(panel).toUInt(&portOk);
    const QHostAddress address(parser.value(panelAddress));
    if (!portOk || port > 65535 || address.isNull()) {
        std::fprintf(stderr, "oxelsimulator: --panel needs a port number and --panel-address an IP address\n");
        return 2;
    }
    PanelServer server({console, instrument, rotor, sceneLock, &motionChip, PathRoot::map(PrintoutFolder::SIMULATOR_FOLDER),
                        PathRoot::map(QStringLiteral("/mnt/storage/Oxelm.log")), PathRoot::map(Oxel::IMAGE_STORAGE_PATH)});
    QString panelError;
    if (!server.listen(address, quint16(port), &panelError)) {
        std::fprintf(stderr, "oxelsimulator: %s\n", qPrintable(panelError));
        return 1;
    }
    {
        std::lock_guard locker(panelLock);
        panelServer = &server;
    }
    std::printf("panel %s\n", qPrintable(server.url()));
    std::printf("ready\n");
    std::fflush(stdout);
    std::thread input([&] {
        serve(signalFd, console);
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    input.join();
    std::lock_guard locker(panelLock);
    panelServer = nullptr;
    return 0;
}
