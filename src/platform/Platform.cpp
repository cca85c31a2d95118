// The one place that chooses between the board's devices and the simulated ones.
#include "platform/Platform.h"

#include "Log.h"
#include "platform/FreeSpaceLinux.h"
#include "platform/FreeSpaceSim.h"
#include "platform/I2cDevLinux.h"
#include "platform/I2cDevSim.h"
#include "platform/PathRoot.h"
#include "platform/RtcDevLinux.h"
#include "platform/RtcDevSim.h"
#include "platform/SpiDevLinux.h"
#include "platform/SpiDevSim.h"
#include "platform/SystemClockLinux.h"
#include "platform/SystemClockSim.h"
#include "platform/SystemControlLinux.h"
#include "platform/SystemControlSim.h"
#include "platform/UnmounterLinux.h"
#include "platform/UnmounterSim.h"
#include "platform/sim/SimCameraDevices.h"

namespace Platform {

bool isBoard()
{
    // Only the exact value "board" selects the board; an unset variable or any other text gives a
    // simulated run.
    return qEnvironmentVariable("OXEL_PLATFORM") == QLatin1String("board");
}

std::unique_ptr<I2cDev> makeI2cDev()
{
    if (isBoard())
        return std::make_unique<I2cDevLinux>();
    // Every simulated I2C device is built on the one bus of the SimCameraDevices instance, so all
    // instances made here see the same simulated devices and faults.
    return std::make_unique<I2cDevSim>(SimCameraDevices::instance().bus);
}

std::unique_ptr<SpiDev> makeSpiDev()
{
    if (isBoard())
        return std::make_unique<SpiDevLinux>();
    SimCameraDevices& devices = SimCameraDevices::instance();
    // The simulated SPI device is given the shared frame store and the node name the simulation
    // answers to.
    return std::make_unique<SpiDevSim>(devices.frameStore, SimCameraDevices::spiNode());
}

QString devicePath(const QString& instrumentPath)
{
    // In a simulated run whose root is the host's "/", the empty path makes the open fail instead
    // of reaching the host's devices. On the board, whose root is normally "/", map returns the
    // path as written.
    if (!isBoard() && PathRoot::isHostRoot())
        return QString();
    return PathRoot::map(instrumentPath);
}

QString programPath(const QString& program)
{
    // Only a simulated run refuses a relative path containing "/": "bin/tool" is refused, while
    // "tool" and "/usr/bin/tool" go on to mapProgram.
    if (!isBoard() && !program.startsWith(QLatin1Char('/')) && program.contains(QLatin1Char('/'))) {
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("Program %1 refused: a relative path would start a program of this "
                                                    "PC from the working directory")
                                         .arg(program));
        return QString();
    }
    return PathRoot::mapProgram(program);
}

QString keyboardFifo()
{
    if (isBoard() || PathRoot::isHostRoot())
        return QString();
    return PathRoot::map(QStringLiteral("/sim/keyboard"));
}

SystemClock& systemClock()
{
    // Never destroyed: the log reads it until the very end of the process.
    static SystemClock* const clock = isBoard() ? static_cast<SystemClock*>(new SystemClockLinux)
                                                : static_cast<SystemClock*>(new SystemClockSim);
    // The static is set up once, on the first call, and C++ makes that setup thread-safe. isBoard
    // is read only then, so a later change to the environment does not switch the clock.
    return *clock;
}

RtcDev& rtc()
{
    // The same pattern as the system clock: chosen once at first use and never deleted, so the
    // returned reference stays valid until the process ends.
    static RtcDev* const device =
        isBoard() ? static_cast<RtcDev*>(new RtcDevLinux) : static_cast<RtcDev*>(new RtcDevSim);
    return *device;
}

QDateTime currentDateTime()
{
    // Every reading goes through systemClock, so a simulated run's clock governs the date and time
    // that callers see.
    return systemClock().currentDateTime();
}

SystemControl& systemControl()
{
    static SystemControl* const control = isBoard() ? static_cast<SystemControl*>(new SystemControlLinux)
                                                    : static_cast<SystemControl*>(new SystemControlSim);
    return *control;
}

Unmounter& unmounter()
{
    static Unmounter* const unmounter =
        isBoard() ? static_cast<Unmounter*>(new UnmounterLinux) : static_cast<Unmounter*>(new UnmounterSim);
    return *unmounter;
}

FreeSpace& freeSpace()
{
    // The free-space query is chosen at first use. FreeSpaceSim prefers a figure set for the
    // folder and otherwise asks the host's file system.
    static FreeSpace* const query =
        isBoard() ? static_cast<FreeSpace*>(new FreeSpaceLinux) : static_cast<FreeSpace*>(new FreeSpaceSim);
    return *query;
}

}  // namespace Platform
