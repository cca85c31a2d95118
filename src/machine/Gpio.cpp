// One general-purpose I/O line of the processor board, driven through the sysfs GPIO files.
#include "machine/Gpio.h"

#include "Log.h"
#include "machine/FaultHandler.h"
#include "platform/Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString EXPORT_PATH = QStringLiteral("/sys/class/gpio/export");

// Opens the instrument's file through the platform, which keeps a PC run off the host's /sys.
FILE* openLineFile(const QString& instrumentPath, const char* mode)
{
    const QByteArray path = Platform::devicePath(instrumentPath).toLocal8Bit();
    return path.isEmpty() ? nullptr : std::fopen(path.constData(), mode);
}

// Writes the whole text; false when the stream took fewer characters.
bool writeText(FILE* file, const char* text)
{
    const size_t length = std::strlen(text);
    return std::fwrite(text, 1, length, file) == length;
}

}  // namespace

Gpio::Gpio(const QString& id) : id(id) {}

Gpio::~Gpio() = default;

QString Gpio::valuePath() const
{
    return QStringLiteral("/sys/class/gpio/gpio%1/value").arg(pinenumber);
}

QString Gpio::directionPath() const
{
    return QStringLiteral("/sys/class/gpio/gpio%1/direction").arg(pinenumber);
}

bool Gpio::init(int pin, Gpio::direction newDirection, Gpio::level newLevel)
{
    pinenumber = pin;
    DPRINTF(LogLevel::DEBUG, "id = %s, pinenumber = %d\n", CSTR(id), pinenumber);
    allocate();
    // The level goes out before the direction, for inputs and outputs alike.
    write(newLevel);
    setDirection(newDirection);
    pinDirection = newDirection;
    pinLevel = newLevel;
    return true;
}

void Gpio::allocate()
{
    DPRINTF(LogLevel::ALL, ": allocating pin %d\n", pinenumber);
    FILE* file = openLineFile(EXPORT_PATH, "ab");
    if (!file) {
        allocated = false;
        DPRINTF(LogLevel::ERROR, ": (pin %d) FAILED! errno = %d\n", pinenumber, errno);
        reportFault(e_fault(306), QStringLiteral("%1, %2").arg(EXPORT_PATH, LOC_FULL));
        return;
    }
    std::rewind(file);
    allocated = writeText(file, qPrintable(QString::number(pinenumber)));
    if (!allocated) {
        DPRINTF(LogLevel::ERROR, ": (pin %d) FAILED! errno = %d\n", pinenumber, errno);
        reportFault(e_fault(310), QStringLiteral("pin %1, %2").arg(pinenumber).arg(LOC_FULL));
    }
    // sysfs refuses a line that is already exported (from an earlier start) only when the text
    // is flushed here; the line is then usable all the same, so the close is not examined.
    std::fclose(file);
}

bool Gpio::setDirection(Gpio::direction newDirection)
{
    if (!allocated)
        return false;
    const QString path = directionPath();
    FILE* file = openLineFile(path, "rb+");
    if (!file) {
        reportFault(e_fault(306), QStringLiteral("%1, %2").arg(path, LOC_FULL));
        return false;
    }
    std::rewind(file);
    bool ok = true;
    if (newDirection == IN) {
        DPRINTF(LogLevel::ALL, ": setting pin %d to %s\n", pinenumber, "in");
        if (!writeText(file, "in")) {
            reportFault(e_fault(307), QStringLiteral("Input pin: %1, %2").arg(pinenumber).arg(LOC_FULL));
            ok = false;
        }
    } else if (newDirection == OUT) {
        DPRINTF(LogLevel::ALL, ": setting pin %d to %s\n", pinenumber, "out");
        if (!writeText(file, "out")) {
            reportFault(e_fault(307), QStringLiteral("Output pin: %1, %2").arg(pinenumber).arg(LOC_FULL));
            ok = false;
        }
    } else {
        reportFault(e_fault(307), QStringLiteral("Undefined direction: %1, %2").arg(int(newDirection)).arg(LOC_FULL));
        ok = false;
    }
    std::fclose(file);
    return ok;
}

bool Gpio::write(Gpio::level newLevel)
{
    if (!allocated)
        return false;
    DPRINTF(LogLevel::DEBUG, "id = %s, pinenumber = %d\n", CSTR(id), pinenumber);
    const QString path = valuePath();
    DPRINTF(LogLevel::DEBUG, "path = %s\n", CSTR(path));
    FILE* file = openLineFile(path, "rb+");
    if (!file) {
        reportFault(e_fault(306), QStringLiteral("%1, %2").arg(path, LOC_FULL));
        return false;
    }
    std::rewind(file);
    bool ok = true;
    if (newLevel == LOW) {
        if (!writeText(file, "0")) {
            reportFault(e_fault(308), QStringLiteral("pin %1 to LOW, %2").arg(pinenumber).arg(LOC_FULL));
            ok = false;
        }
    } else if (newLevel == HIGH) {
        if (!writeText(file, "1")) {
            reportFault(e_fault(308), QStringLiteral("pin %1 to HIGH, %2").arg(pinenumber).arg(LOC_FULL));
            ok = false;
        }
    } else {
        reportFault(e_fault(308), QStringLiteral(" Undefined setting pin %1 to %2, %3")
                                      .arg(pinenumber).arg(int(newLevel)).arg(LOC_FULL));
        ok = false;
    }
    std::fclose(file);
    return ok;
}

int Gpio::read()
{
    if (!allocated)
        return -1;
    const QString path = valuePath();
    FILE* file = openLineFile(path, "rb+");
    if (!file) {
        reportFault(e_fault(306), QStringLiteral("%1, %2").arg(path, LOC_FULL));
        return -1;
    }
    std::rewind(file);
    int result;
    const int character = std::fgetc(file);
    if (character == EOF) {
        reportFault(e_fault(309), QStringLiteral("GPIO_OPERATION_FAIL: reading pin %1, %2").arg(pinenumber).arg(LOC_FULL));
        result = -1;
    } else {
        result = character == '1' ? 1 : 0;
    }
    std::fclose(file);
    return result;
}
