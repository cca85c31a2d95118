// The one place that chooses between the board's devices and the simulated ones.
#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

class FreeSpace;
class I2cDev;
class RtcDev;
class SpiDev;
class SystemClock;
class SystemControl;
class Unmounter;

// The program runs on the instrument's board only when the environment says OXEL_PLATFORM=board;
// otherwise every device without a counterpart on this PC is simulated, and nothing opens the
// host's own device nodes. No other code branches on the platform.
namespace Platform {

bool isBoard();

// The I2C bus device and the SPI device of the platform; each instance is the caller's.
std::unique_ptr<I2cDev> makeI2cDev();
std::unique_ptr<SpiDev> makeSpiDev();

// The file to open for a device file of the instrument that is plain file I/O on every platform
// (the sysfs GPIO tree): the path under the path root. In a simulated run whose root is the
// host's own "/" (PathRoot::isHostRoot, so also "/." or "/tmp/.."), it is empty, so the open
// fails rather than reach the host's devices.
QString devicePath(const QString& instrumentPath);

// The file to start for a program named as on the instrument: PathRoot::mapProgram. A relative
// path holding "/" names a file below the working directory: on the board the system finds it
// there itself; in a simulated run that directory is the host's, outside the path root, so such
// a path is refused: empty, with a log line.
QString programPath(const QString& program);

// The FIFO through which a simulated run receives the external keyboard's typing (written by
// the simulator), under the path root; empty on the board, whose keyboard reaches the program
// through the window system, and in a simulated run whose root is the host's own "/".
QString keyboardFifo();

// The system clock that every reading of the date and time goes through, and the real-time
// clock; one each for the process, chosen at first use.
SystemClock& systemClock();
RtcDev& rtc();
// The system clock's local date and time now.
QDateTime currentDateTime();

// Restart, sync and the network address query: the kernel's on the board, otherwise a
// SystemControlSim that never touches the host. One for the process, chosen at first use.
SystemControl& systemControl();
// Unmounting and the free-space query of mounted file systems; one each for the process.
Unmounter& unmounter();
FreeSpace& freeSpace();

}  // namespace Platform
