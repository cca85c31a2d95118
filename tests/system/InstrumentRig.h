// The whole instrument as processes: the simulated boards and the control program under a fresh
// path root, driven through the simulator's commands and watched through the program's log and
// the LCD screens the simulator prints.
#pragma once

#include "images/CalLabelScene.h"
#include "support/ScopedRoot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

// Bounds of the waits: generous, since CI runs many tests at once on a busy host.
constexpr int STEP_LIMIT_MS = 120000;

class InstrumentRig : public ::testing::Test {
protected:
    void TearDown() override
    {
        stop(program);
        stop(simulator);
        // The end of the log tells a failed road's story once the root is gone.
        QFile log(root.path() + QStringLiteral("/mnt/storage/Oxelm.log"));
        if (HasFailure() && log.open(QIODevice::ReadOnly)) {
            const QByteArrayList lines = log.readAll().split('\n');
            // The faults raised on the way, which may lie far before the end.
            std::cerr << "--- the faults in the program's log:\n";
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (lines[i].contains("Fault Number:"))
                    std::cerr << lines.mid(std::max<qsizetype>(0, i - 4), 8).join('\n').toStdString() << '\n';
            std::cerr << "--- the program's log, last lines:\n"
                      << lines.mid(std::max<qsizetype>(0, lines.size() - 60)).join('\n').toStdString() << '\n';
        }
    }

    // The configuration file "config.xml" with `elements` (lines of <key value="..."/>).
    void configure(const QByteArray& elements)
    {
        QFile file(root.makeDir(QStringLiteral("/root/config")) + QStringLiteral("/config.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<config>\n  <lastWritten value=\"never\"/>\n" + elements + "</config>\n");
    }
    // A configuration the whole sample run works with: the keys the program writes back, the
    // calibration label's widths and the motion chip drive's holds shortened (the drive times
    // them by the host's clock; the spin speed stays above the 5250 RPM that spins a tube).
    void configureForRuns()
    {
        QByteArray elements;
        QMap<QString, QString> keys{
            {QStringLiteral("international.language"), QStringLiteral("English")},
            {QStringLiteral("international.hemaUnits"), QStringLiteral("std")},
            {QStringLiteral("international.twelveHourTime"), QStringLiteral("false")},
            {QStringLiteral("printer.internal.enable"), QStringLiteral("true")},
            {QStringLiteral("printer.external.enable"), QStringLiteral("false")},
            {QStringLiteral("camera.tubeImage.lightIntensity"), QStringLiteral("60")},
            {QStringLiteral("camera.calImage.lightIntensity"), QStringLiteral("60")},
            {QStringLiteral("camera.tube.shutter.widthLower"), QStringLiteral("0")},
            {QStringLiteral("camera.tube.ppm"), QStringLiteral("44")},
            {QStringLiteral("motor.mix.holdTime"), QStringLiteral("3")},
            {QStringLiteral("motor.mix.checkDelay"), QStringLiteral("1")},
            {QStringLiteral("motor.spin.holdTime"), QStringLiteral("15")},
            {QStringLiteral("motor.spin.checkDelay"), QStringLiteral("5")},
            {QStringLiteral("motor.speedCheck.holdTime"), QStringLiteral("5")},
            {QStringLiteral("motor.speedCheck.checkDelay"), QStringLiteral("1")},
        };
        keys.insert(CalLabelScene().truth().settings);
        for (auto it = keys.begin(); it != keys.end(); ++it)
            elements += "  <" + it.key().toUtf8() + " value=\"" + it.value().toUtf8() + "\"/>\n";
        configure(elements);
        root.makeDir(QStringLiteral("/mnt/storage"));
        root.makeDir(QStringLiteral("/root/data"));
    }
    // Configured for runs, started with an empty rotor, through the start-up, machine start and
    // self test to the ready screen.
    void startReadyInstrument()
    {
        configureForRuns();
        startSimulator();
        command(QStringLiteral("tube empty_rotor"));
        startProgram();
        ASSERT_TRUE(waitForState("IDLE")) << "the instrument never got ready";
    }
    // An unspun sample tube in the rotor, the lid shut and the run started. The run button is
    // pressed again only when the ready state says it saw the lid still open: a second press
    // while the run is starting would abort it.
    void startSample()
    {
        command(QStringLiteral("tube unspun_tube"));
        command(QStringLiteral("lid close"));
        ASSERT_TRUE(waitForLog(IDLE_READY));
        const QString started = statePattern("RUN_SAMPLE");
        const QString lidOpen = QStringLiteral("IDLE: Run button ignored --- lid open");
        QString seen;
        do {
            press(QStringLiteral("run"));
            ASSERT_TRUE(waitForLog(QStringLiteral("%1|%2").arg(started, lidOpen), STEP_LIMIT_MS, &seen))
                << "the run button was not taken";
        } while (seen == lidOpen);
    }
    // Logged once the ready state's machine is set up: a machine takes no key on the tick it is set
    // up, so a key pressed before this line may be lost, and one pressed after it is taken.
    static inline const QString IDLE_READY = QStringLiteral("IdleFsm: on Entry");

    void startSimulator(const QStringList& arguments = {QStringLiteral("--no-motor")})
    {
        simulator.setProcessEnvironment(environment());
        simulator.start(QStringLiteral(OXEL_BUILD_DIR "/oxelsimulator"),
                        arguments + QStringList{QStringLiteral("--lcd-text"), QStringLiteral("--time-scale"), timeScale});
        ASSERT_TRUE(simulator.waitForStarted(STEP_LIMIT_MS));
        ASSERT_TRUE(waitFor([&] { return simulatorSaid(QStringLiteral("ready")); })) << "the simulator never got ready";
    }
    void startProgram()
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setStandardOutputFile(root.path() + QStringLiteral("/oxelm.out"));
        program.start(QStringLiteral(OXEL_BUILD_DIR "/oxelm"), {});
        ASSERT_TRUE(program.waitForStarted(STEP_LIMIT_MS));
    }
    void command(const QString& line)
    {
        simulator.write(line.toUtf8() + '\n');
        simulator.waitForBytesWritten(STEP_LIMIT_MS);
    }
    // A key pressed and released on the I/O board.
    void press(const QString& key)
    {
        command(QStringLiteral("press ") + key);
        command(QStringLiteral("release ") + key);
    }

    // Presses `key` until the log shows `pattern`: a key pressed while a machine is only starting
    // is not for it, and the operator presses again. Only for a key whose second press does no
    // harm once the first was taken.
    bool pressUntil(const QString& key, const QString& pattern)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            press(key);
            if (waitForLog(pattern, 1000))
                return true;
        } while (timer.elapsed() < STEP_LIMIT_MS && program.state() == QProcess::Running);
        return false;
    }

    // Waits until the log, past what earlier waits consumed, holds `pattern`; the text it matched
    // goes to `matched` when given.
    bool waitForLog(const QString& pattern, int limitMs = STEP_LIMIT_MS, QString* matched = nullptr)
    {
        const QRegularExpression expression(pattern);
        return waitFor(limitMs, [&] {
            QFile file(root.path() + QStringLiteral("/mnt/storage/Oxelm.log"));
            if (!file.open(QIODevice::ReadOnly) || !file.seek(logRead))
                return false;
            const QString text = QString::fromUtf8(file.readAll());
            const QRegularExpressionMatch match = expression.match(text);
            if (!match.hasMatch())
                return false;
            logRead += text.left(match.capturedEnd()).toUtf8().size();
            if (matched)
                *matched = match.captured();
            return true;
        });
    }
    // The top machine entered `state` (its entry log).
    bool waitForState(const char* state) { return waitForLog(statePattern(state)); }
    static QString statePattern(const char* state)
    {
        return QStringLiteral("%1: on entry :\\d+:fsm/OxelFsm\\.cpp").arg(QLatin1String(state));
    }
    // The screen the simulator printed last, as text.
    QString lastScreen() const { return screen; }
    // The last screen once the simulator has printed no other for `quietMs`. The simulator prints
    // a screen when the LCD's line has been quiet for a moment, so on a loaded machine one
    // update can arrive as several screens, the first of them only part of it.
    QString settledScreen(int quietMs = 2000)
    {
        int seen = -1;
        QElapsedTimer quiet;
        waitFor([&] {
            if (screens() != seen) {
                seen = screens();
                quiet.start();
            }
            return quiet.elapsed() >= quietMs;
        });
        return lastScreen();
    }

    // Polls `done`, taking the simulator's output in between, until it holds or the limit passes.
    bool waitFor(const std::function<bool()>& done) { return waitFor(STEP_LIMIT_MS, done); }
    bool waitFor(int limitMs, const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > limitMs || (program.state() == QProcess::NotRunning && programStarted()))
                return done();
            simulator.waitForReadyRead(100);
            takeSimulatorOutput();
        }
        return true;
    }
    bool programStarted() const { return !program.program().isEmpty(); }
    bool simulatorSaid(const QString& line)
    {
        takeSimulatorOutput();
        return lines.contains(line);
    }
    int screens() const { return screenCount; }
    // Whether a screen has any pixel set (its rows after the mode line).
    static bool drawn(const QString& screen)
    {
        const QString rows = screen.section(QLatin1Char('\n'), 1);
        return std::any_of(rows.begin(), rows.end(), [](QChar c) { return c != u'.' && c != u'\n'; });
    }

    ScopedRoot root;
    // The one time scale of the program's machine clock and the simulated boards.
    QString timeScale = QStringLiteral("10");
    QProcess simulator;
    QProcess program;

private:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OXEL_ROOT"), root.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("OXEL_TIME_SCALE"), timeScale);
        return env;
    }
    void takeSimulatorOutput()
    {
        pending += simulator.readAllStandardOutput();
        simulator.readAllStandardError();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromLatin1(pending.left(end));
            pending.remove(0, end + 1);
            if (line == QLatin1String("lcd screen")) {
                building = QString();
                rowsLeft = 161;
            } else if (rowsLeft > 0) {
                building += line + QLatin1Char('\n');
                if (--rowsLeft == 0) {
                    screen = building;
                    ++screenCount;
                }
            } else {
                lines.append(line);
            }
        }
    }
    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(30000);
        }
    }

    QByteArray pending;
    QStringList lines;
    QString building;
    QString screen;
    int rowsLeft = 0;
    int screenCount = 0;
    qint64 logRead = 0;
};
