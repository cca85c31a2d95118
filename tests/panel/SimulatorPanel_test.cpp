// The simulator program with its panel: the page's socket and standard input drive the same
// instrument side by side, and "quit" still ends it.
#include "panel/PanelRig.h"
#include "support/HangBound.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

QString simulatorPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../oxelsimulator");
}

// The simulator as its own process. Its standard error (a sanitizer's report, a Qt warning) is
// printed when the test has failed, so what stopped it shows in the test's output; one still
// running at the end is killed.
class SimulatorProcess {
public:
    SimulatorProcess(const ScopedRoot& root, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("OXEL_ROOT"), root.path());
        process.setProcessEnvironment(environment);
        process.start(simulatorPath(), arguments);
    }

    ~SimulatorProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
        if (::testing::Test::HasFailure()) {
            const QByteArray rest = error + process.readAllStandardError();
            std::fprintf(stderr, "oxelsimulator exit status %d, code %d; its standard error:\n%s\n",
                         int(process.exitStatus()), process.exitCode(), rest.constData());
        }
    }

    // Standard error so far, kept for the report above.
    const QByteArray& standardError()
    {
        error += process.readAllStandardError();
        return error;
    }

    QProcess process;

private:
    QByteArray error;
};

TEST(SimulatorPanel, ThePageAndTheConsoleDriveOneInstrument)
{
    ScopedRoot root;
    SimulatorProcess run(root, {QStringLiteral("--no-motor"), QStringLiteral("--panel"), QStringLiteral("0")});
    QProcess& simulator = run.process;
    ASSERT_TRUE(simulator.waitForStarted(HANG_BOUND_MS));
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        out += simulator.readAllStandardOutput();
        return out.contains("ready\n");
    }, HANG_BOUND_MS)) << out.constData();
    const QRegularExpressionMatch url = QRegularExpression(QStringLiteral("^panel http://127\\.0\\.0\\.1:(\\d+)/\n")).match(QString::fromLatin1(out));
    ASSERT_TRUE(url.hasMatch()) << out.constData();
    const quint16 port = quint16(url.captured(1).toUInt());

    PanelClient page(QStringLiteral("http://127.0.0.1:%1").arg(port));
    ASSERT_TRUE(page.open(port));
    EXPECT_EQ(page.command(QStringLiteral("lid open"))[QStringLiteral("error")].toString(), QString());
    EXPECT_FALSE(page.waitFor(QStringLiteral("status"), [](const QJsonObject& s) { return !s[QStringLiteral("lidClosed")].toBool(); }).isEmpty());
    // The console sees what the page did and its changes reach the page.
    simulator.write("tube spun_tube --seed 2\n");
    EXPECT_FALSE(page.waitFor(QStringLiteral("status"), [](const QJsonObject& s) {
        return s[QStringLiteral("tube")].toString() == QLatin1String("spun_tube seed 2");
    }).isEmpty());
    simulator.write("bogus\nquit\n");
    ASSERT_TRUE(simulator.waitForFinished(HANG_BOUND_MS));
    EXPECT_EQ(simulator.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(simulator.exitCode(), 0);
    EXPECT_TRUE(run.standardError().contains("unknown command: bogus (type help for the commands)\n"));
}

TEST(SimulatorPanel, RefusesABadPortOrAddress)
{
    ScopedRoot root;
    for (const QStringList& arguments : {QStringList{QStringLiteral("--panel"), QStringLiteral("70000")},
                                         QStringList{QStringLiteral("--panel"), QStringLiteral("http")},
                                         QStringList{QStringLiteral("--panel"), QStringLiteral("0"), QStringLiteral("--panel-address"), QStringLiteral("localhost;rm")}}) {
        SimulatorProcess run(root, QStringList{QStringLiteral("--no-motor")} + arguments);
        QProcess& simulator = run.process;
        ASSERT_TRUE(simulator.waitForFinished(HANG_BOUND_MS));
        EXPECT_EQ(simulator.exitCode(), 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(simulator.readAllStandardOutput().contains("ready"));
    }
}

}  // namespace
