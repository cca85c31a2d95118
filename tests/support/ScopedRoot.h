// A fresh temporary path root for one test.
#pragma once

#include "platform/PathRoot.h"

#include <QDir>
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

private:
    QTemporaryDir dir;
    QString previous;
};
