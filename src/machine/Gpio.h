// One general-purpose I/O line of the processor board, driven through the sysfs GPIO files.
#pragma once

#include <QString>

#include <cstdio>
#include <functional>

// A sysfs GPIO line: exported, given a direction and written or read, each access opening the
// line's file, writing or reading a short text and closing it again. Failures raise the camera's
// GPIO faults (306 to 310), which are only reported; every operation returns its outcome.
class Gpio {
public:
    // Fixed underlying types: a caller's value outside the two is one the setters report, not
    // undefined behaviour.
    enum direction : int { IN = 0, OUT = 1 };
    enum level : int { LOW = 0, HIGH = 1 };

    // Opens one of the line's files in a stdio mode, as std::fopen does.
    using FileOpener = std::function<FILE*(const char* path, const char* mode)>;

    // The line's files are opened with std::fopen unless `openFile` is given (a test that records
    // what would be opened).
    explicit Gpio(const QString& id, FileOpener openFile = nullptr);
    virtual ~Gpio();

    // Exports the line, writes its level, then sets its direction; true in every case.
    bool init(int pinenumber, Gpio::direction direction, Gpio::level level);
    // Exports the line; the line counts as allocated when the export was accepted.
    void allocate();
    // Writes "in" or "out"; false when not allocated or on failure.
    bool setDirection(Gpio::direction direction);
    // Writes "0" or "1"; false when not allocated or on failure.
    bool write(Gpio::level level);
    // 1 when the line reads '1', 0 for any other character, -1 on failure or when not allocated.
    int read();

    bool isAllocated() const { return allocated; }

private:
    QString valuePath() const;
    QString directionPath() const;
    // The line's file for `instrumentPath` through the platform, which keeps a PC run off the
    // host's /sys; null when there is none or it cannot be opened.
    FILE* openLineFile(const QString& instrumentPath, const char* mode) const;

    QString id;
    FileOpener openFile;
    int pinenumber = -1;
    bool allocated = false;
    // The direction and level given to init, remembered; later writes leave them.
    Gpio::direction pinDirection = IN;
    Gpio::level pinLevel = LOW;
};
