// Runs the analysis tool oxelanalyze as a program and makes the raw files it is given.
#pragma once

#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "scene/SceneClasses.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <functional>

#include <sys/resource.h>

struct ToolRun {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

inline QString analyzeToolPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/oxelanalyze");
}

// Runs the program to its end; `setUp` may first send its output elsewhere or bound the child.
inline ToolRun runProgram(const QString& program, const QStringList& arguments,
                          const std::function<void(QProcess&)>& setUp = {})
{
    QProcess tool;
    if (setUp)
        setUp(tool);
    tool.start(program, arguments);
    EXPECT_TRUE(tool.waitForFinished(120000));
    return {tool.exitCode(), tool.exitStatus() != QProcess::NormalExit, QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

// Runs the tool to its end, as runProgram() does.
inline ToolRun analyzeTool(const QStringList& arguments, const std::function<void(QProcess&)>& setUp = {})
{
    return runProgram(analyzeToolPath(), arguments, setUp);
}

// Bounds the size of each file the tool writes to `bytes`: a write past it fails with "File too
// large" instead of raising the signal.
inline void limitFileSize(QProcess& tool, rlim_t bytes)
{
    tool.setChildProcessModifier([bytes] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
}

// A renderer class written as a raw file in the tube window, with its header.
inline QString writeClass(const QTemporaryDir& dir, const QString& className, quint32 seed)
{
    ImageEnvironment environment{44.75};
    RawImage frame(2592, 200, 850, 0, environment);
    SceneClasses::standard().tube(className)->render(seed, frame);
    const QString path = dir.filePath(QStringLiteral("%1-%2.raw").arg(className).arg(seed));
    EXPECT_TRUE(frame.writeFile(path));
    return path;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The number after `label` on the block's line that starts with it, NaN when there is none.
inline double numberAfter(const QString& block, const QString& label)
{
    for (const QString& line : block.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        const QRegularExpressionMatch number =
            QRegularExpression(QStringLiteral("^\\s*([-+0-9.eE]+)")).match(trimmed.mid(label.size()));
        if (trimmed.startsWith(label) && number.hasMatch())
            return number.captured(1).toDouble();
    }
    return std::nan("");
}
