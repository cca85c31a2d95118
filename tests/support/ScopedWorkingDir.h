// A fresh temporary working directory for one test.
#pragma once

#include <QDir>
#include <QTemporaryDir>

// Makes a new empty directory the working directory for the life of the object, then goes back.
// A test that checks what lands in the working directory needs one of its own: CTest starts every
// test in the same folder, where tests running beside it write their own files.
class ScopedWorkingDir {
public:
    ScopedWorkingDir() : previous(QDir::currentPath()) { changed = dir.isValid() && QDir::setCurrent(dir.path()); }
    ~ScopedWorkingDir() { QDir::setCurrent(previous); }
    ScopedWorkingDir(const ScopedWorkingDir&) = delete;
    ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

    // False when no directory could be made or entered.
    bool entered() const { return changed; }
    QString path() const { return dir.path(); }

private:
    QTemporaryDir dir;
    QString previous;
    bool changed = false;
};
