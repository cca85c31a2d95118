// A fresh temporary path root for one test.
#pragma once

#include "platform/PathRoot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Points the path root at a new empty directory for the life of the object, then back.
class ScopedRoot {
public:
    ScopedRoot() : previous(PathRoot::root()) { PathRoot::setRoot(dir.path()); }
    ~ScopedRoot() { PathRoot::setRoot(previous.isEmpty() ? QStringLiteral("/") : previous); }
    ScopedRoot(const ScopedRoot&) = delete;
    ScopedRoot& operator=(const ScopedRoot&) = delete;

    QString path() const { return dir.path(); }
    // Makes the mapped directory (an instrument path such as "/root/config") and returns it.
    QString makeDir(const QString& instrumentPath) const
    {
        const QString mapped = PathRoot::map(instrumentPath);
        QDir().mkpath(mapped);
        return mapped;
    }
    // Writes the operator configuration file "/root/config/configout.xml" holding `elements` and
    // nothing else; false when it cannot be written.
    bool writeConfiguration(const QByteArray& elements) const
    {
        QFile file(makeDir(QStringLiteral("/root/config")) + QStringLiteral("/configout.xml"));
        return file.open(QIODevice::WriteOnly) && file.write("<config>\n" + elements + "</config>\n") >= 0;
    }

private:
    QTemporaryDir dir;
    QString previous;
};
