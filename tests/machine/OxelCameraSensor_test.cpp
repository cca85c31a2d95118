// The camera's sensor set-up: identity, register sets from the configuration, write and verify.
#include "machine/OxelCamera.h"

#include "support/CameraRig.h"
#include "support/LogCapture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Passes every transfer to the sensor, records them as "rXX"/"wXX", and can fail the n-th read
// of one register.
class RecordingSensor : public SimI2cDevice {
public:
    // The sensor is held by reference, so the rig that owns it must outlive the recorder; in each
    // test the recorder is declared after its rig.
    explicit RecordingSensor(SimImageSensor& sensor) : sensor(sensor) {}
    // Each read is logged as "r" plus the register in two lowercase hex digits, so 0x2B gives
    // "r2b". Reads that are not failed here go to the wrapped sensor, whose own faults still
    // apply.
    std::optional<Bytes> readBytes(quint8 reg) override
    {
        transfers << QStringLiteral("r%1").arg(reg, 2, 16, QLatin1Char('0'));
        // The && means only reads of failRegister advance the counter; with failReadNumber 2, the
        // first read of that register passes and the second returns nothing.
        if (reg == failRegister && ++readsOfFailRegister == failReadNumber)
            return std::nullopt;
        return sensor.readBytes(reg);
    }
    bool writeBytes(quint8 reg, Bytes bytes) override
    {
        // Writes are logged and forwarded but never failed here; write failures come from the
        // wrapped sensor's faults.
        transfers << QStringLiteral("w%1").arg(reg, 2, 16, QLatin1Char('0'));
        return sensor.writeBytes(reg, bytes);
    }

    SimImageSensor& sensor;
    QStringList transfers;
    // -1 matches no quint8 register, so until a test sets it no read fails and none is counted.
    int failRegister = -1;
    int failReadNumber = 0;
    // Not reset when transfers is cleared; since only reads of failRegister count, counting starts
    // once failRegister is set.
    int readsOfFailRegister = 0;
};

class CameraSensorTest : public ::testing::Test {
protected:
    // Writes the given elements into config.xml under the rig's root and loads the configuration
    // from the program's sources; the tests call it before rig.start(), which then sees the keys.
    void configure(const QByteArray& keys)
    {
        QFile file(rig.root.makeDir(QStringLiteral("/root/config")) + QStringLiteral("/config.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?>\n<config>\n" + keys + "</config>\n");
        file.close();
        Config().init(Config::programSources());
    }

    // Declared before rig, so the capture exists for the rig's whole life and is destroyed after
    // it.
    LogCapture log;
    CameraRig rig;
};

}  // namespace

TEST_F(CameraSensorTest, IdentifiedSensorReceivesTheDefaultGainAndBlackLevelSets)
{
    EXPECT_TRUE(rig.start());
    EXPECT_TRUE(rig.faults().empty());
    // Without a configuration, each gain register gets 8, the tube exposure 250 and the label
    // exposure 1500, both exposures on register 0x09.
    const OxelCamera::RegisterSet gains{{0x2B, 8}, {0x2C, 8}, {0x2D, 8}, {0x2E, 8}};
    EXPECT_EQ(rig.camera->gainSet(), gains);
    EXPECT_EQ(rig.camera->tubeExposureSet(), (OxelCamera::RegisterSet{{0x09, 250}}));
    EXPECT_EQ(rig.camera->labelExposureSet(), (OxelCamera::RegisterSet{{0x09, 1500}}));
    // Gains first, then the black levels, each set in ascending register order.
    EXPECT_EQ(rig.sensor.written, (QList<quint8>{0x2B, 0x2C, 0x2D, 0x2E, 0x20, 0x4B, 0x62, 0xA0}));
    // The black-level registers read back as written: 0x20 holds 0x0040 and 0x4B holds 0.
    EXPECT_EQ(rig.sensor.value(0x20), 0x0040);
    EXPECT_EQ(rig.sensor.value(0x4B), 0);
}

TEST_F(CameraSensorTest, ConfiguredGainsAndWidthsKeepTheirLow16Bits)
{
    // "0x10" is read as hex, giving 16; the label width 0x10514 keeps only its low 16 bits, 0x0514
    // (1300).
    configure("<camera.gainG1 value=\"0x10\"/><camera.gainB value=\"11\"/><camera.gainR value=\"12\"/>"
              "<camera.gainG2 value=\"13\"/><camera.tube.shutter.width value=\"300\"/>"
              "<camera.label.shutter.width value=\"0x10514\"/>\n");
    EXPECT_TRUE(rig.start());
    // gainG1, gainB, gainR and gainG2 land on 0x2B to 0x2E in that order.
    EXPECT_EQ(rig.camera->gainSet(), (OxelCamera::RegisterSet{{0x2B, 16}, {0x2C, 11}, {0x2D, 12}, {0x2E, 13}}));
    EXPECT_EQ(rig.sensor.value(0x2B), 16);
    EXPECT_EQ(rig.sensor.value(0x2E), 13);
    EXPECT_EQ(rig.camera->getTubeShutterWidth(), 300);
    EXPECT_EQ(rig.camera->labelExposureSet(), (OxelCamera::RegisterSet{{0x09, 0x0514}}));
}

TEST(CameraSensor, AnUnknownSensorIsNotWrittenAndRaisesTheIdentificationFault)
{
    // A plain TEST, since each case needs a rig whose faults are set before start.
    struct Case { const char* name; std::function<void(CameraRig&)> setUp; std::vector<int> faults; const char* shown; };
    // "shown" is the identity in the log message: a wrong identity appears in hex, and -1 when
    // none was read. A bus that does not open raises 301, 302 and 317; one whose slave cannot be
    // selected raises 302 and 317.
    const Case cases[] = {
        {"wrong identity", [](CameraRig& r) { r.sensor.faults.identity = 0x1800; }, {317}, "1800"},
        {"identity not readable", [](CameraRig& r) { r.sensor.faults.readFails = 0x00; }, {317}, "-1"},
        {"bus does not open", [](CameraRig& r) { r.bus.faults.openFails = true; }, {301, 302, 317}, "-1"},
        {"slave not selectable", [](CameraRig& r) { r.bus.faults.selectFails = true; }, {302, 317}, "-1"},
    };
    for (const Case& c : cases) {
        // A fresh capture and rig per case keep faults, log lines and written registers from
        // mixing between cases.
        LogCapture log;
        CameraRig rig;
        c.setUp(rig);
        EXPECT_FALSE(rig.start()) << c.name;
        EXPECT_EQ(rig.faults(), c.faults) << c.name;
        EXPECT_TRUE(rig.sensor.written.isEmpty()) << c.name;
        EXPECT_TRUE(log.contains(QStringLiteral("FAIL: Camera Was Not Identified %1").arg(QLatin1String(c.shown))))
            << c.name;
    }
}

TEST_F(CameraSensorTest, EveryRegisterIsWrittenBeforeAnyIsVerified)
{
    RecordingSensor recorder(rig.sensor);
    // Attaching the recorder at the sensor's address routes the camera's transfers through it,
    // while the rig's sensor still holds the values.
    rig.bus.attach(SimImageSensor::ADDRESS, &recorder);
    ASSERT_TRUE(rig.start());
    // Drops the transfers made by start, so only the set below is compared.
    recorder.transfers.clear();
    EXPECT_TRUE(rig.camera->i2cWriteCameraParams({{0x2C, 9}, {0x2B, 10}}));
    // The set is given as 0x2C, 0x2B but handled in ascending order: each register is read, then
    // written, and only after all writes is each one read back.
    EXPECT_EQ(recorder.transfers, (QStringList{"r2b", "w2b", "r2c", "w2c", "r2b", "r2c"}));
    EXPECT_EQ(rig.sensor.value(0x2B), 10);
    EXPECT_EQ(rig.sensor.value(0x2C), 9);
}

TEST_F(CameraSensorTest, EachFailingTransferOfASetRaisesItsFaultsAndTheOthersStillGetWritten)
{
    struct Case {
        const char* name;
        std::function<void(RecordingSensor&)> setUp;
        std::vector<int> faults;
        int held;                // what register 0x09 holds afterwards
        const char* verifyLine;  // the verification message, empty when none
    };
    // 1234 is 0x4d2, the "set" value in the message; 0x0797 is what 0x09 still holds when the
    // write does not take. A failed first read raises only 303, and the write and read-back still
    // succeed; a failed read-back adds 305 and is reported as -1.
    const Case cases[] = {
        {"first read fails", [](RecordingSensor& s) { s.failRegister = 0x09; s.failReadNumber = 1; }, {303}, 1234, ""},
        {"write fails", [](RecordingSensor& s) { s.sensor.faults.writeFails = 0x09; }, {304, 305}, 0x0797,
         "Camera Setting: Shutter Width Lower Verification Failed: read/set = 797/4d2"},
        {"read-back fails", [](RecordingSensor& s) { s.failRegister = 0x09; s.failReadNumber = 2; }, {303, 305}, 1234,
         "Camera Setting: Shutter Width Lower Verification Failed: read/set = -1/4d2"},
        {"register does not keep its value", [](RecordingSensor& s) { s.sensor.faults.stuck = 0x09; }, {305}, 0x0797,
         "Camera Setting: Shutter Width Lower Verification Failed: read/set = 797/4d2"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        CameraRig rig;
        RecordingSensor recorder(rig.sensor);
        rig.bus.attach(SimImageSensor::ADDRESS, &recorder);
        ASSERT_TRUE(rig.start());
        // Set after start: until then failRegister is -1, so no read made by start counts toward
        // failReadNumber.
        c.setUp(recorder);
        EXPECT_FALSE(rig.camera->i2cWriteCameraParams({{0x09, 1234}, {0x2D, 21}})) << c.name;
        EXPECT_EQ(rig.faults(), c.faults) << c.name;
        // The failure on 0x09 does not stop 0x2D from being written.
        EXPECT_EQ(rig.sensor.value(0x2D), 21) << c.name;
        EXPECT_EQ(rig.sensor.value(0x09), c.held) << c.name;
        // An empty verifyLine starts with its terminating zero, so its check is skipped.
        if (*c.verifyLine) {
            EXPECT_TRUE(log.contains(QLatin1String(c.verifyLine))) << c.name;
        }
    }
}

TEST_F(CameraSensorTest, OnlyTheBlackLevelSetDecidesTheConfiguration)
{
    configure("<camera.gainR value=\"9\"/>\n");
    ASSERT_TRUE(rig.start());
    // Writing the sensor directly presets 0x2D to 8 before it is stuck, so the configured gain of
    // 9 cannot take.
    rig.sensor.writeBytes(0x2D, {0x00, 0x08});
    rig.sensor.faults.stuck = 0x2D;
    // A gain that does not verify raises 305 but still lets the configuration succeed.
    EXPECT_TRUE(rig.camera->i2cConfigureCamera());
    EXPECT_EQ(rig.faults(), std::vector<int>{305});
    // A stuck black-level register holding 0x28 instead of 0 makes the configuration fail.
    rig.sensor.writeBytes(0x4B, {0x00, 0x28});
    rig.sensor.faults.stuck = 0x4B;
    EXPECT_FALSE(rig.camera->i2cConfigureCamera());
}

TEST_F(CameraSensorTest, AFailedToIdlePulseEndsInitialisationBeforeTheSensor)
{
    // Removing gpio48's value file under the mapped root makes the reset pulse fail.
    QFile::remove(PathRoot::map(QStringLiteral("/sys/class/gpio/gpio48/value")));
    EXPECT_FALSE(rig.start());
    // Start stops before any slave is selected or any register is written.
    EXPECT_EQ(rig.bus.selections, 0);
    EXPECT_TRUE(rig.sensor.written.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to reset camera during initialize.")));
}
