// The machine singleton built by the start-up sequence against the simulated instrument: both
// rotor drives, a missing board, the board software checks.
#include "Oxel.h"

#include "SimInstrument.h"
#include "boards/SimMotionChip.h"
#include "camera/SimGpioTree.h"
#include "machine/FaultHandler.h"
#include "machine/OxelButtonsIO.h"
#include "machine/OxelButtonsMotor.h"
#include "machine/OxelGlobalError.h"
#include "machine/OxelLid.h"
#include "machine/OxelTempSense.h"
#include "machine/MachineInfo.h"
#include "machine/devices/DeviceFixture.h"
#include "machine/link/PacketLink.h"
#include "machine/motor/AbsentMotor.h"
#include "machine/motor/motorjux/OxelMotor.h"
#include "machine/motor/motorpmd/MotorController.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"
#include "support/MemInfo.h"
#include "support/Mounts.h"
#include "support/OxelTestInstance.h"
#include "support/ScopedRoot.h"
#include "support/StartedOxel.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Replies of the simulated boards: each wait ends when the reply is in, on any load.
constexpr int BOARD_WAIT_MS = HANG_BOUND_MS;

// Each test starts with memory info written, storage set up, the simulated GPIO tree created and
// no fault held. TearDown clears faults again because the fault handler is one shared instance
// that outlives each test.
class StartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeMemInfo();
        setUpStorage();
        ASSERT_TRUE(SimGpioTree::create());
        // Faults are cleared after the GPIO tree is created, so anything raised while the fixture
        // was being built does not count against the test.
        resetFaults();
    }
    void TearDown() override { resetFaults(); }
    static void resetFaults()
    {
        FaultHandler::Instance()->ignore_faults = false;
        FaultHandler::Instance()->clear_fault();
    }
    // ASSERT_TRUE inside a void helper returns only from the helper. A failed configuration write
    // therefore fails the test, but the test body still runs.
    void configure(const QByteArray& elements) { ASSERT_TRUE(root.writeConfiguration(elements)); }
    static int currentFault()
    {
        FaultHandler* faults = FaultHandler::Instance();
        // When nothing has faulted this returns 0, so every expectation can compare against 0 to
        // mean "no fault".
        return faults->has_faulted() ? int(faults->get_last_fault_code()) : 0;
    }
    static bool lidReadsClosed(const Oxel& oxel)
    {
        // The lid status is set by a board's reply, not by the start-up itself. It is polled until
        // it reads 0, taken as closed, or until BOARD_WAIT_MS runs out.
        return waitUntil([&] { return oxel.lidSwitches->status.load() == 0; }, BOARD_WAIT_MS);
    }
    // Every object the start-up creates whatever the boards answer.
    static void expectEveryDevice(const Oxel& o)
    {
        // Each pointer is cast to const void* so that members of unrelated types fit in one
        // initializer list. Every one of them must be non-null.
        for (const void* member : {(const void*)o.faultHandler, (const void*)o.config, (const void*)o.sioPort,
                                   (const void*)o.sioLink, (const void*)o.globalError, (const void*)o.ioBoardInfo,
                                   (const void*)o.preferences, (const void*)o.languageHandler, (const void*)o.lcd,
                                   (const void*)o.actuator, (const void*)o.machineData, (const void*)o.systemInfo,
                                   (const void*)o.motor, (const void*)o.fan, (const void*)o.tempSense,
                                   (const void*)o.lidSwitches, (const void*)o.lidLatch, (const void*)o.i2cBus,
                                   (const void*)o.gpTakeImg, (const void*)o.gpCamRst, (const void*)o.gpToIdle,
                                   (const void*)o.gpCamErr, (const void*)o.camera, (const void*)o.printer,
                                   (const void*)o.ioButtons, (const void*)o.lamp, (const void*)o.menu,
                                   (const void*)o.keyboard, (const void*)o.keys})
            EXPECT_NE(member, nullptr);
        // Pointer equality: the sample data holds the machine's own config object, not a second
        // one.
        EXPECT_EQ(o.sampleData.config, o.config);
        EXPECT_EQ(o.lidLatch->link, o.sioLink) << "the latch is always on the I/O board";
    }

    // Both members are built before SetUp runs. The log therefore captures every line from fixture
    // set-up through start-up to the end of the test.
    ScopedRoot root;
    LogCapture log;
};

// An empty configuration gives motor type 1. SimInstrument(false) provides only the I/O board, and
// the motion chip drives the rotor. Every motor-board member stays null, and the lid, temperature
// and global-error devices all use the I/O link.
TEST_F(StartUp, WithoutAMotorTypeTheMotionChipDrivesAndTheIoBoardServesTheLid)
{
    configure("");
    // The instrument and the chip are declared before `started`, so both outlive the start-up and
    // are destroyed after it, in reverse order of declaration.
    SimInstrument instrument(false);
    SimMotionChip chip;
    ASSERT_TRUE(instrument.isOpen());
    StartedOxel started;
    Oxel& o = started.oxel();

    expectEveryDevice(o);
    EXPECT_EQ(currentFault(), 0);
    EXPECT_EQ(o.motorType, 1);
    EXPECT_TRUE(o.sioPortStr.endsWith(QStringLiteral("/dev/ttyACM0"))) << o.sioPortStr.toStdString();
    EXPECT_NE(dynamic_cast<MotorController*>(o.motor), nullptr);
    EXPECT_EQ(o.motorPort, nullptr);
    EXPECT_EQ(o.motorLink, nullptr);
    EXPECT_EQ(o.motorBoardInfo, nullptr);
    EXPECT_EQ(o.motorButtons, nullptr);
    EXPECT_EQ(o.lidSwitches->link, o.sioLink);
    EXPECT_EQ(o.tempSense->links, QList<PacketLink*>{o.sioLink});
    EXPECT_EQ(o.globalError->links, QList<PacketLink*>{o.sioLink});
    // A software version of 110 is formatted as "%d.%02d", which gives "1.10".
    EXPECT_EQ(o.ioBoardVersion, QStringLiteral("1.10"));
    EXPECT_TRUE(o.motorBoardVersion.isEmpty()) << "no motor board check for the motion chip";
    EXPECT_NE(dynamic_cast<OxelButtonsMotor*>(o.ioButtons), nullptr);
    EXPECT_TRUE(lidReadsClosed(o)) << "the first lid status comes from the start-up's query";
    EXPECT_EQ(Oxel::Instance(), &o) << "a second request builds nothing more";
    EXPECT_TRUE(log.contains(QStringLiteral("Connection to I/O board SUCCEDED")));
    EXPECT_TRUE(log.contains(QStringLiteral("The IO board software version is CORRECT. board/Min Ver: 1.10/0.09")));
}

// Motor type 2 with SimInstrument(true) adds the motor board. The lid switches move to the motor
// link, and a second buttons device serves that board.
TEST_F(StartUp, TheMotorBoardDrivesTheRotorAndServesTheLidSwitchesAndKeys)
{
    configure("<motor.type value=\"2\"/>\n");
    SimInstrument instrument(true);
    ASSERT_TRUE(instrument.isOpen());
    StartedOxel started;
    Oxel& o = started.oxel();

    expectEveryDevice(o);
    EXPECT_EQ(currentFault(), 0);
    EXPECT_EQ(o.motorType, 2);
    EXPECT_TRUE(o.motorPortStr.endsWith(QStringLiteral("/dev/ttyACM1"))) << o.motorPortStr.toStdString();
    EXPECT_NE(dynamic_cast<OxelMotor*>(o.motor), nullptr);
    ASSERT_NE(o.motorLink, nullptr);
    EXPECT_EQ(o.motorLink->linkId(), Oxel::juxMotorBoardId);
    EXPECT_EQ(o.sioLink->linkId(), Oxel::ioBoardId);
    EXPECT_EQ(o.lidSwitches->link, o.motorLink);
    EXPECT_NE(dynamic_cast<OxelButtonsMotor*>(o.motorButtons), nullptr);
    // The extra parentheses stop the comma inside the braced list from splitting the macro's
    // arguments. Temperature and global error list the I/O link first, then the motor link.
    EXPECT_EQ(o.tempSense->links, (QList<PacketLink*>{o.sioLink, o.motorLink}));
    EXPECT_EQ(o.globalError->links, (QList<PacketLink*>{o.sioLink, o.motorLink}));
    EXPECT_EQ(o.motorBoardVersion, QStringLiteral("1.10"));
    EXPECT_TRUE(lidReadsClosed(o)) << "the motor board answers the start-up's lid query";
    EXPECT_TRUE(log.contains(QStringLiteral("Connection to Jux Motor board SUCCEDED")));
}

// A missing board or drive is a disabling fault and a stand-in drive, never a crash or a hang.
struct MissingCase {
    const char* name;
    QByteArray configuration;
    bool ioBoard;
    bool motorBoard;
    int fault;
};

// Inheriting StartUp gives the parameterised cases the same SetUp and TearDown fault reset.
class StartUpMissing : public StartUp, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(StartUpMissing, RaisesItsFaultAndLeavesTheAbsentDrive)
{
    const MissingCase& c = GetParam();
    configure(c.configuration);
    // A unique_ptr lets the instrument be absent. When ioBoard is false no simulated board exists,
    // so nothing answers at start-up.
    std::unique_ptr<SimInstrument> instrument;
    if (c.ioBoard)
        instrument = std::make_unique<SimInstrument>(c.motorBoard);
    StartedOxel started;
    Oxel& o = started.oxel();

    expectEveryDevice(o);
    EXPECT_EQ(currentFault(), c.fault);
    // The 409 case (no I/O board) does not check the motor type. In the other cases the
    // AbsentMotor takes a 20 Hz slice without effect and refuses Enable.
    if (c.fault != 409) {
        EXPECT_NE(dynamic_cast<AbsentMotor*>(o.motor), nullptr);
        o.motor->motorSlice_20Hz();
        EXPECT_FALSE(o.motor->command(Motor::Enable, 0, 0));
    }
}

// The name generator returns each case's name. UnknownDrive has the I/O board but configures motor
// type 3, and expects 800.
INSTANTIATE_TEST_SUITE_P(
    Boards, StartUpMissing,
    ::testing::Values(MissingCase{"MotorBoardAbsent", "<motor.type value=\"2\"/>\n", true, false, 282},
                      MissingCase{"UnknownDrive", "<motor.type value=\"3\"/>\n", true, false, 800},
                      MissingCase{"IoBoardAbsent", "", false, false, 409}),
    [](const auto& info) { return std::string(info.param.name); });

// With no instrument, no port is found. The I/O version stays at 0, formatted as "0.00", which is
// below the 0.09 minimum, and the key-code buttons device is chosen.
TEST_F(StartUp, WithoutAnIoBoardItsVersionReadsZeroAndTheKeyCodeDeviceIsChosen)
{
    configure("");
    StartedOxel started;
    Oxel& o = started.oxel();

    EXPECT_TRUE(o.sioPortStr.isEmpty());
    EXPECT_EQ(o.ioBoardVersion, QStringLiteral("0.00"));
    EXPECT_NE(dynamic_cast<OxelButtonsIO*>(o.ioButtons), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Connection to I/O board FAILED")));
    EXPECT_TRUE(log.contains(QStringLiteral("The IO board software version is WRONG. board/Min Ver: 0.00/0.09")));
}

// The I/O board's software decides the key device: key codes below 1.10, key id and state from it.
TEST_F(StartUp, TheIoBoardSoftwareChoosesTheKeyDevice)
{
    configure("");
    // 109 becomes "1.09", below 1.10, so the key-code device is chosen. 110 becomes "1.10", so it
    // is not.
    for (const uint16_t version : {uint16_t(109), uint16_t(110)}) {
        // The instrument and the start-up are rebuilt on each pass and destroyed at the end of it,
        // so each version is met by a fresh start-up.
        SimInstrument instrument(false);
        // The identity is read, changed only in swVersion, and written back, so the other identity
        // fields keep their simulated values.
        BoardIdentity identity = instrument.io.identity();
        identity.swVersion = version;
        instrument.io.setIdentity(identity);
        StartedOxel started;
        const bool keyCodes = dynamic_cast<OxelButtonsIO*>(started.oxel().ioButtons) != nullptr;
        EXPECT_EQ(keyCodes, version < 110) << version;
    }
}

// An answering board below its minimum software raises its own fault at start-up: 401 for the
// I/O board (minimum 0.09), 283 for the motor board (minimum 0.10); at the minimum, none.
TEST_F(StartUp, AnAnsweringBoardBelowItsMinimumSoftwareRaisesItsFault)
{
    configure("<motor.type value=\"2\"/>\n");
    // Worked cases: io 8 becomes "0.08" < 0.09, giving 401. Motor 9 becomes "0.09" < 0.10, giving
    // 283. io 9 with motor 10 sits exactly at both minimums, giving no fault.
    const struct {
        uint16_t io;
        uint16_t motor;
        int fault;
        const char* line;
    } cases[] = {
        {8, 10, 401, "The IO board software version is WRONG. board/Min Ver: 0.08/0.09"},
        {9, 9, 283, "The Motor board software version is WRONG. board/Min Ver: 0.09/0.10"},
        {9, 10, 0, "The Motor board software version is CORRECT. board/Min Ver: 0.10/0.10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Faults are cleared on each pass, but `log` is the fixture's capture and is kept across
        // passes. A contains check therefore also sees lines from earlier cases.
        resetFaults();
        SimInstrument instrument(true);
        ASSERT_TRUE(instrument.isOpen());
        BoardIdentity io = instrument.io.identity();
        io.swVersion = c.io;
        instrument.io.setIdentity(io);
        BoardIdentity motor = instrument.motor->identity();
        motor.swVersion = c.motor;
        instrument.motor->setIdentity(motor);
        StartedOxel started;
        EXPECT_EQ(currentFault(), c.fault);
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.line)));
        if (c.fault == 0) {
            EXPECT_TRUE(log.contains(QStringLiteral("The IO board software version is CORRECT. board/Min Ver: 0.09/0.09")));
        }
    }
}

// Versions are "%d.%02d" texts compared as numbers; a board below its minimum raises its fault.
TEST_F(StartUp, BoardSoftwareVersionsAreComparedAsNumbers)
{
    struct Case {
        uint16_t number;
        const char* minimum;
        const char* text;
        bool passes;
    };
    // An installed instance lets validateBoardSoftwareVersion be called directly, without a
    // start-up. It is given the fault to raise, and it writes the formatted version into `text`.
    OxelTestInstance installed;
    Oxel& o = installed.oxel();
    MachineInfo info(QStringLiteral("sio"));
    // The number is split as number/100 and number%100: 1005 gives "10.05", which passes the 0.10
    // minimum, and 0 gives "0.00", which fails it. Faults are cleared per case, so a failing
    // case's 401 cannot carry into the next.
    for (const Case& c : {Case{9, "0.09", "0.09", true}, Case{8, "0.09", "0.08", false}, Case{110, "0.09", "1.10", true},
                          Case{1005, "0.10", "10.05", true}, Case{0, "0.10", "0.00", false},
                          Case{100, "0.10", "1.00", true}}) {
        resetFaults();
        info.swVersion = c.number;
        QString text;
        EXPECT_EQ(o.validateBoardSoftwareVersion(QStringLiteral("IO"), &info, QString::fromLatin1(c.minimum),
                                                 e_fault(401), text),
                  c.passes)
            << c.number;
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        EXPECT_EQ(currentFault(), c.passes ? 0 : 401) << c.number;
    }
}

}  // namespace
