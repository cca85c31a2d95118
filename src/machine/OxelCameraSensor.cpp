// The camera's sensor side: initialisation, register sets written and verified over I2C,
// exposure by image type, and the GPIO pulses that drive the camera electronics.
#include "machine/OxelCamera.h"

#include "Log.h"
#include "machine/Gpio.h"
#include "machine/I2cBus.h"
#include "machine/config/Config.h"

namespace {

// The register sets' registers and the names the messages give them.
constexpr int GREEN1_GAIN = 0x2B;
constexpr int BLUE_GAIN = 0x2C;
constexpr int RED_GAIN = 0x2D;
constexpr int GREEN2_GAIN = 0x2E;
constexpr int ROW_BLACK_LEVEL = 0x20;
constexpr int ROW_BLACK_OFFSET = 0x4B;
constexpr int BLACK_LEVEL_CALIBRATION = 0x62;
// All four registers of the black-level set are fixed values, not read from the configuration.
constexpr int TEST_PATTERN = 0xA0;

}  // namespace

// The bus and the lines are stored for later use; the bus serves every register access and the
// lines serve pulse. This must run before the first acquireImage.
bool OxelCamera::init(Config* config, I2cBus* bus, Gpio* takeImageLine, Gpio* cameraResetLine, Gpio* toIdleLine,
                      Gpio* cameraErrorLine)
{
    configuration = config;
    i2cBus = bus;
    takeImage = takeImageLine;
    cameraReset = cameraResetLine;
    toIdle = toIdleLine;
    cameraError = cameraErrorLine;
    return initializeCamera();
}

bool OxelCamera::initializeCamera()
{
    DPRINTF(LogLevel::ALL, ": %s: begin\n", CSTR(name));
    LOG_TRACE_BEGIN();
    // Only the four result flags are cleared here; abortRequest and running are left as they are.
    rowSettleDelay = 1;
    acquisitionComplete.store(false, std::memory_order_release);
    acquisitionAborted.store(false, std::memory_order_release);
    transferComplete.store(false, std::memory_order_release);
    saveComplete.store(false, std::memory_order_release);
    // The configuration is read here, so init must have stored it first.
    i2cDefaultParameters();
    spiInit(2000000);
    bool result;
    if (!reset()) {
        LOG_FILE(LogLevel::ERROR, QStringLiteral("Failed to reset camera during initialize."));
        result = false;
    } else {
        result = i2cInitialize();
    }
    LOG_TRACE_END();
    DPRINTF(LogLevel::ALL, ": %s: end\n", CSTR(name));
    return result;
}

void OxelCamera::i2cDefaultParameters()
{
    // The names appear only in messages; a register with no name gets an empty string.
    registerNames = {
        {GREEN1_GAIN, QStringLiteral("Green 1 Gain")},
        {BLUE_GAIN, QStringLiteral("Blue Gain")},
        {RED_GAIN, QStringLiteral("Red Gain")},
        {GREEN2_GAIN, QStringLiteral("Green 2 Gain")},
        {ROW_BLACK_LEVEL, QStringLiteral("Row Black Level Control (ReadMode2)")},
        {ROW_BLACK_OFFSET, QStringLiteral("Row Black Default Offset")},
        {BLACK_LEVEL_CALIBRATION, QStringLiteral("Black Level Calibration (ManualBLC)")},
        {TEST_PATTERN, QStringLiteral("Test Pattern Control")},
        {SHUTTER_WIDTH_REGISTER, QStringLiteral("Shutter Width Lower")},
    };
    auto setting = [this](const char* key, int defaultValue) {
        // The cast wraps values outside 0 to 65535: a configured 70000 becomes 4464 and -1 becomes
        // 65535.
        return (unsigned short)configuration->integerValue(QLatin1String(key), defaultValue);
    };
    gainParams = {
        {GREEN1_GAIN, setting("camera.gainG1", 8)},
        {BLUE_GAIN, setting("camera.gainB", 8)},
        {RED_GAIN, setting("camera.gainR", 8)},
        {GREEN2_GAIN, setting("camera.gainG2", 8)},
    };
    blackLevelParams = {{ROW_BLACK_LEVEL, 0x0040}, {ROW_BLACK_OFFSET, 0}, {BLACK_LEVEL_CALIBRATION, 0}, {TEST_PATTERN, 0}};
    tubeExposureParams = {{SHUTTER_WIDTH_REGISTER, setting("camera.tube.shutter.width", 250)}};
    labelExposureParams = {{SHUTTER_WIDTH_REGISTER, setting("camera.label.shutter.width", 1500)}};
}

bool OxelCamera::i2cInitialize()
{
    // Register 0x00 is read as the identity; a failed read cannot match, so it also ends in fault
    // 317.
    const int identity = i2cBus->register_read16(SENSOR_ADDRESS, 0x00);
    if (identity == SENSOR_IDENTITY) {
        DPRINTF(LogLevel::ALL, ": camera identified\n");
        return i2cConfigureCamera();
    }
    LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("FAIL: Camera Was Not Identified %1").arg(identity, 0, 16));
    emit fault(e_fault(317), LOC_FULL);
    return false;
}

bool OxelCamera::i2cConfigureCamera()
{
    DPRINTF(LogLevel::ALL, ": begin\n");
    // A gain set that fails shows only through its faults; the black levels decide the result.
    i2cWriteCameraParams(gainParams);
    const bool result = i2cWriteCameraParams(blackLevelParams);
    DPRINTF(LogLevel::ALL, ": end\n");
    return result;
}

bool OxelCamera::i2cSetExposure(int type)
{
    // Any other image type returns false without a fault, and run then aborts after logging the
    // exposure failure.
    switch (type) {
    case 0:  // "POST Calibration Image"
    case 2:  // "Calibration preprocess Image"
        return i2cWriteCameraParams(labelExposureParams);
    case 1:  // "Tube Check Image"
    case 3:  // "Tube Analysis Image"
        return i2cWriteCameraParams(tubeExposureParams);
    default:
        return false;
    }
}

bool OxelCamera::i2cWriteCameraParams(RegisterSet set)
{
    bool result = true;
    // Every register is written before any is verified, and a failing one never stops the rest.
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        const QString registerName = registerNames.value(it.key());
        const int current = i2cBus->register_read16(SENSOR_ADDRESS, (unsigned char)it.key());
        if (current < 0) {
            DPRINTF(LogLevel::ALL, "Error Reading %s from Camera\n", CSTR(registerName));
            emit fault(e_fault(303), LOC_FULL);
            result = false;
        }
        DPRINTF(LogLevel::ALL, ": writing %04x (%04x) to %s\n", it.value(), current & 0xFFFF, CSTR(registerName));
        if (i2cBus->register_write16(SENSOR_ADDRESS, (unsigned char)it.key(), it.value()) < 0) {
            DPRINTF(LogLevel::ALL, ": Error Writing %s to Camera\n", CSTR(registerName));
            emit fault(e_fault(304), LOC_FULL);
            result = false;
        }
    }
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        const QString registerName = registerNames.value(it.key());
        const int readBack = i2cBus->register_read16(SENSOR_ADDRESS, (unsigned char)it.key());
        // A failed read-back also falls through to fault 305, so one register can raise both 303
        // and 305.
        if (readBack < 0) {
            DPRINTF(LogLevel::ALL, ": Error Reading %s from Camera\n", CSTR(registerName));
            emit fault(e_fault(303), LOC_FULL);
        } else if (readBack == it.value()) {
            continue;
        }
        LOG_FILE(LogLevel::ERROR, QStringLiteral("Camera Setting: %1 Verification Failed: read/set = %2/%3")
                                      .arg(registerName).arg(readBack, 0, 16).arg(it.value(), 0, 16));
        emit fault(e_fault(305), LOC_FULL);
        result = false;
    }
    return result;
}

void OxelCamera::setTubeShutterWidth(int width)
{
    // insert replaces the width, which takes effect at the next i2cSetExposure for types 1 and 3;
    // only the in-memory set changes.
    tubeExposureParams.insert(SHUTTER_WIDTH_REGISTER, (unsigned short)width);
}

int OxelCamera::getTubeShutterWidth() const
{
    // Before i2cDefaultParameters has run the set is empty, so this returns 0.
    return tubeExposureParams.value(SHUTTER_WIDTH_REGISTER, 0);
}

bool OxelCamera::pulse(Gpio* line)
{
    // If driving the line high fails, the line is not driven low again.
    if (!line->write(Gpio::HIGH))
        return false;
    sleep(1);
    return line->write(Gpio::LOW);
}

bool OxelCamera::reset()
{
    // The reset pulses the to-idle line; the stored cameraReset line is not used here.
    return pulse(toIdle);
}

bool OxelCamera::applyExposure()
{
    // run places the exposure wait between this pulse and the trigger pulse, so the two take-image
    // pulses are about 2 s apart.
    return pulse(takeImage);
}

bool OxelCamera::triggerImageAcquisition()
{
    return pulse(takeImage);
}
