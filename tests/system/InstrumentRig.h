// The whole instrument as processes: the simulated boards and the control program under a fresh
// path root, driven through the simulator's commands and watched through the program's log and
// the LCD screens the simulator prints.
#pragma once

#include "support/ScopedRoot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

// Bounds of the waits: generous, since CI runs many tests at once on a busy host.
constexpr int STEP_LIMIT_MS = 120000;

class InstrumentRig : public ::testing::Test {
protected:
    void TearDown() override
    {
        stop(program);
        stop(simulator);
    }

    // The configuration file "config.xml" with `elements` (lines of <key value="..."/>).
    void configure(const QByteArray& elements)
    {
        QFile file(root.makeDir(QStringLiteral("/root/config")) + QStringLiteral("/config.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<config>\n  <lastWritten value=\"never\"/>\n" + elements + "</config>\n");
    }
    void startSimulator(const QStringList& arguments = {QStringLiteral("--no-motor")})
    {
        simulator.setProcessEnvironment(environment());
        simulator.start(QStringLiteral(OXEL_BUILD_DIR "/oxelsimulator"), arguments + QStringList{QStringLiteral("--lcd-text")});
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

    // Waits until the log, past what earlier waits consumed, holds `pattern`.
    bool waitForLog(const QString& pattern)
    {
        const QRegularExpression expression(pattern);
        return waitFor([&] {
            QFile file(root.path() + QStringLiteral("/mnt/storage/Oxelm.log"));
            if (!file.open(QIODevice::ReadOnly) || !file.seek(logRead))
                return false;
            const QString text = QString::fromUtf8(file.readAll());
            const QRegularExpressionMatch match = expression.match(text);
            if (!match.hasMatch())
                return false;
            logRead += text.left(match.capturedEnd()).toUtf8().size();
            return true;
        });
    }
    // The top machine entered `state` (its entry log).
    bool waitForState(const char* state)
    {
        return waitForLog(QStringLiteral("%1: on entry :\\d+:fsm/OxelFsm\\.cpp").arg(QLatin1String(state)));
    }
    // The screen the simulator printed last, as text.
    QString lastScreen() const { return screen; }

    // Polls `done`, taking the simulator's output in between, until it holds or the limit passes.
    bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > STEP_LIMIT_MS || program.state() == QProcess::NotRunning && programStarted())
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

    ScopedRoot root;
    QProcess simulator;
    QProcess program;

private:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OXEL_ROOT"), root.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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
