// One general-purpose I/O line of the processor board, driven through the sysfs GPIO files.
#include "machine/Gpio.h"

#include "Log.h"
#include "machine/FaultHandler.h"
#include "platform/Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

const QString EXPORT_PATH = QStringLiteral("/sys/class/gpio/export");

// Writes the whole text; false when the stream took fewer characters.
bool writeText(FILE* file, const char* text)
{
    const size_t length = std::strlen(text);
    return std::fwrite(text, 1, length, file) == length;
}

// Writes `text` (nothing when null) and closes the file; true only when the text was written and
// the close succeeded. The stream hands the text to the kernel at the close, which is where a
// sysfs file refuses a value, so a failed close is a failed write.
bool writeAndClose(FILE* file, const char* text)
{
    const bool written = text && writeText(file, text);
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

}  // namespace

Gpio::Gpio(const QString& id, FileOpener openFile)
    : id(id), openFile(openFile ? std::move(openFile)
                                : FileOpener([](const char* path, const char* mode) { return std::fopen(path, mode); }))
{
}

Gpio::~Gpio() = default;

FILE* Gpio::openLineFile(const QString& instrumentPath, const char* mode) const
{
    const QByteArray path = Platform::devicePath(instrumentPath).toLocal8Bit();
    return path.isEmpty() ? nullptr : openFile(path.constData(), mode);
}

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
    const char* text = nullptr;
    QString detail;
    if (newDirection == IN) {
        text = "in";
        detail = QStringLiteral("Input pin: %1").arg(pinenumber);
    } else if (newDirection == OUT) {
        text = "out";
        detail = QStringLiteral("Output pin: %1").arg(pinenumber);
    } else {
        detail = QStringLiteral("Undefined direction: %1").arg(int(newDirection));
    }
    if (text)
        DPRINTF(LogLevel::ALL, ": setting pin %d to %s\n", pinenumber, text);
    const bool ok = writeAndClose(file, text);
    if (!ok)
        reportFault(e_fault(307), QStringLiteral("%1, %2").arg(detail, LOC_FULL));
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
    const char* text = nullptr;
    QString detail;
    if (newLevel == LOW) {
        text = "0";
        detail = QStringLiteral("pin %1 to LOW").arg(pinenumber);
    } else if (newLevel == HIGH) {
        text = "1";
        detail = QStringLiteral("pin %1 to HIGH").arg(pinenumber);
    } else {
        detail = QStringLiteral(" Undefined setting pin %1 to %2").arg(pinenumber).arg(int(newLevel));
    }
    const bool ok = writeAndClose(file, text);
    if (!ok)
        reportFault(e_fault(308), QStringLiteral("%1, %2").arg(detail, LOC_FULL));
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
