// The simulator program beside the test programs, started as a process of its own.
#pragma once

#include "support/HangBound.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

inline QString simulatorPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../oxelsimulator");
}

// The test's environment with OXEL_ROOT set to `root`.
inline QProcessEnvironment withRoot(const QString& root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OXEL_ROOT"), root);
    return environment;
}

// Starts the simulator under `root` with `arguments`; true once its first line says "ready".
inline bool startSimulator(QProcess& simulator, const QString& root, const QStringList& arguments)
{
    simulator.setProcessEnvironment(withRoot(root));
    simulator.start(simulatorPath(), arguments);
    return simulator.waitForStarted(HANG_BOUND_MS) && simulator.waitForReadyRead(HANG_BOUND_MS) &&
           simulator.readLine().trimmed() == "ready";
}
