// The start-up, machine start and initialisation machines, each through its roads in test time.
#include "MachineRig.h"

#include "fsm/InitFsm.h"
#include "fsm/MachineStartFsm.h"
#include "fsm/StartupFsm.h"
#include "printer/OxelPrinter.h"
#include "support/Mounts.h"

#include <QFile>
#include <QSignalSpy>

namespace {

// Fixture for the start-up, machine start and initialisation tests. Each test calls configure()
// before a machine's init(), because the flags the tests check are read from the configuration
// loaded at that point.
class StartUpMachines : public MachineRig {
protected:
    // Starts from an empty configuration, makes /root/data under the path root, writes `elements`
    // as the configuration file and loads it through Oxel::configFileList. An empty `elements`
    // leaves every key at its default; the first start-up case relies on that for its all-false
    // flags.
    void configure(const QByteArray& elements)
    {
        config.clean();
        root.makeDir(QStringLiteral("/root/data"));
        // A fatal assertion here returns only from this helper, not from the calling test, which
        // then goes on with whatever configuration was loaded before.
        ASSERT_TRUE(root.writeConfiguration(elements));
        config.init(Oxel::configFileList);
    }
    void TearDown() override
    {
        config.clean();
        // The file list is a static shared by every test, so it is cleared before the base
        // teardown; later tests start with no list left over from this one.
        Config::configFileList = nullptr;
        MachineRig::TearDown();
    }
    // Turns an instrument path into the host file under this test's path root.
    static QString mapped(const QString& path) { return PathRoot::map(path); }
};

TEST_F(StartUpMachines, StartUpTakesTenTicksAndSetsTheFlagsFromTheConfiguration)
{
    struct Case {
        QByteArray elements;
        bool burnIn;
        bool calibrationAuto;
        bool burnLabel;
    };
    // The second case writes "true", "T" and "t". Each of them is read as true, so the
    // configuration accepts all three spellings of a true boolean.
    for (const Case& c : {Case{"", false, false, false},
                          Case{"<fsm.burnIn value=\"true\"/><ryx.calibration.auto value=\"T\"/>"
                               "<ryx.burn.label value=\"t\"/>",
                               true, true, true}}) {
        configure(c.elements);
        // The file is removed first, so the check at the end of the loop shows that the machine
        // created it.
        QFile::remove(mapped(QStringLiteral("/root/data/postdata.xml")));
        StartupFsm machine(&oxel.oxel());
        machine.init();
        EXPECT_EQ(oxel.oxel().burnIn, c.burnIn);
        EXPECT_EQ(oxel.oxel().calibrationAuto, c.calibrationAuto);
        EXPECT_EQ(oxel.oxel().burnLabel, c.burnLabel);
        // The burn-in banner is logged only when burnIn is set.
        EXPECT_EQ(log.contains(QStringLiteral("  ---- CENTRIFUGE BURN IN BEING PERFORMED ---- ")), c.burnIn);
        // Nine ticks with the run button leave the machine running (-1). The tenth ends it even
        // under ESCAPE, so neither key shortens the ten ticks.
        EXPECT_EQ(runToEnd(machine, 9, RUN_BUTTON), -1) << "nine ticks are not enough";
        EXPECT_EQ(runToEnd(machine, 1, ESCAPE), StartupFsm::EXIT_CODE);
        EXPECT_TRUE(QFile::exists(mapped(QStringLiteral("/root/data/postdata.xml")))) << "created when missing";
    }
}

TEST_F(StartUpMachines, StartUpConnectsTheDrivesAndTheCamerasFaultsToTheRegistry)
{
    configure("");
    StartupFsm machine(&oxel.oxel());
    machine.init();
    // One tick gives the machine time to connect the drive's and the camera's fault signals before
    // they are emitted.
    runToEnd(machine, 1);
    emit motor.fault(e_fault(209), QStringLiteral("drive"));
    // The motor's fault is in the registry as soon as emit returns.
    EXPECT_EQ(int(FaultHandler::Instance()->get_last_fault_code()), 209);
    // Cleared so that has_faulted() below can only reflect the camera's fault.
    resetFaults();
    emit camera.fault(e_fault(417), QStringLiteral("camera"));
    // The camera's fault reaches the handler only once the event loop runs.
    QCoreApplication::processEvents();
    EXPECT_TRUE(FaultHandler::Instance()->has_faulted());
}

TEST_F(StartUpMachines, AnUnknownLogLevelGivesTraceAndErrorHidesTheEntryLines)
{
    // Level 182 stays enabled in both cases. Level 64, which carries the entry lines, is enabled
    // only under the unknown name "NOISY", which falls back to trace.
    for (const auto& [level, threshold] : {std::pair{"ERROR", 182}, std::pair{"NOISY", 64}}) {
        configure("<log.logLevel value=\"" + QByteArray(level) + "\"/>");
        StartupFsm machine(&oxel.oxel());
        machine.init();
        EXPECT_EQ(Log::Instance()->enabled(182), true);
        EXPECT_EQ(Log::Instance()->enabled(64), threshold == 64) << level;
    }
}

TEST_F(StartUpMachines, MachineStartWritesTheRecordAndPassesTheSerialNumberOn)
{
    struct Case {
        QByteArray elements;
        bool burnLabel;
        bool internal;
        int exit;
    };
    // Provides the storage that the internal-USB case copies machinedata.xml to.
    setUpStorage();
    for (const Case& c : {Case{"", false, false, MachineStartFsm::EXIT_POST},
                          Case{"<xml.usb.internal value=\"true\"/><xml.usb.external value=\"true\"/>", true, true,
                               MachineStartFsm::EXIT_LABEL_BURN}}) {
        configure(c.elements);
        QFile::remove(mapped(QStringLiteral("/mnt/storage/machinedata.xml")));
        // Set on the Oxel directly, because this case's flag must come from the Oxel rather than
        // from the configuration.
        oxel.oxel().burnLabel = c.burnLabel;
        MachineStartFsm machine(&oxel.oxel());
        machine.init();
        // One tick is enough to end: EXIT_POST without label burning, EXIT_LABEL_BURN with it.
        EXPECT_EQ(runToEnd(machine, 1), c.exit);
        EXPECT_FALSE(machineData->serialNumber.isEmpty());
        EXPECT_EQ(lcd.serialNumber, machineData->serialNumber);
        // The serial number is passed to the LCD and to the printer's static field.
        EXPECT_EQ(OxelPrinter::serialNumber, machineData->serialNumber);
        EXPECT_TRUE(QFile::exists(mapped(QStringLiteral("/root/data/machinedata.xml"))));
        EXPECT_EQ(QFile::exists(mapped(QStringLiteral("/mnt/storage/machinedata.xml"))), c.internal);
    }
    // The external-USB case has no stick mounted: the failed open is only logged, and the run
    // still ends with its exit code.
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot open XML file"))) << "no USB stick: only logged";
}

TEST_F(StartUpMachines, InitialisationHomesCapturesOpensTheLidAndDisables)
{
    letLatchOpenTheLid();
    // With completeAll off, a motor command completes only once its code is added to `completed`.
    // This lets the test hold each step open.
    motor.completeAll = false;
    // This value reappears as the GoToPosition target in the recorded commands.
    machineData->home = 1950;
    InitFsm machine(&oxel.oxel());
    machine.init();
    const int capturesBefore = instrument.actuator.commands();
    // Each command waits for its completion, however long.
    for (const auto& [code, next] : {std::pair{Motor::Enable, InitFsm::REINDEX}, std::pair{Motor::CaptureIndex, InitFsm::GO_HOME},
                                     std::pair{Motor::GoToPosition, InitFsm::RECAPTURE}}) {
        // Three ticks, even with the run button, do not pass an uncompleted command.
        EXPECT_EQ(runToEnd(machine, 3, RUN_BUTTON), -1);
        // Completing the command lets the next single tick move the machine to the step that
        // follows it.
        motor.completed.insert(code);
        EXPECT_EQ(runToEnd(machine, 1), -1);
        EXPECT_EQ(machine.currentState(), next);
    }
    EXPECT_EQ(runToEnd(machine, 3), -1) << "the capture is waited for";
    // The capture step advances only once the actuator reports CAPTURED.
    actuator.state = OxelActuator::CAPTURED;
    EXPECT_EQ(runToEnd(machine, 1), -1);
    EXPECT_EQ(machine.currentState(), InitFsm::DID_DOOR_OPEN);
    EXPECT_EQ(runToEnd(machine, 3), InitFsm::EXIT_CODE);
    EXPECT_EQ(motor.commands, (QList<RecordingMotor::Command>{{Motor::Enable, 0, 0}, {Motor::CaptureIndex, 0, 0},
                                                              {Motor::GoToPosition, 1950, Oxel::DEFAULT_HOME_HOLD_TIME},
                                                              {Motor::Disable, 0, 0}}));
    // The board-side counts below are read only after the board has processed everything sent to
    // it.
    ASSERT_TRUE(boardCaughtUp());
    // One capture is made on entry and one at home, hence two.
    EXPECT_EQ(instrument.actuator.commands() - capturesBefore, 2) << "captured at home and again on entry";
    EXPECT_EQ(instrument.ioDevices.latchPulses(), 1);
}

TEST_F(StartUpMachines, BadStatesRaiseEachMachinesFault)
{
    // Each subclass exposes the protected `state`, so an out-of-range state can be forced after
    // init().
    struct BrokenStartup : StartupFsm {
        using StartupFsm::StartupFsm;
        void breakState(int s) { state = s; }
    } startup(&oxel.oxel());
    struct BrokenInit : InitFsm {
        using InitFsm::InitFsm;
        void breakState(int s) { state = s; }
    } initialisation(&oxel.oxel());
    struct BrokenStart : MachineStartFsm {
        using MachineStartFsm::MachineStartFsm;
        void breakState(int s) { state = s; }
    } machineStart(&oxel.oxel());
    configure("");
    startup.init();
    // After two ticks in a broken state the machine is still running (-1) and has raised its own
    // fault: 804 here, 803 for initialisation and 812 for machine start.
    startup.breakState(5);
    EXPECT_EQ(runToEnd(startup, 2), -1);
    EXPECT_EQ(int(FaultHandler::Instance()->get_last_fault_code()), 804);
    // Cleared between machines, so each last-fault check belongs to one machine only.
    resetFaults();
    initialisation.init();
    initialisation.breakState(8);
    EXPECT_EQ(runToEnd(initialisation, 2), -1);
    EXPECT_EQ(int(FaultHandler::Instance()->get_last_fault_code()), 803);
    resetFaults();
    machineStart.init();
    machineStart.breakState(2);
    EXPECT_EQ(runToEnd(machineStart, 2), -1);
    EXPECT_EQ(int(FaultHandler::Instance()->get_last_fault_code()), 812);
}

}  // namespace
