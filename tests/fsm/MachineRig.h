// The machine singleton for machine tests: the program's devices on the simulated I/O board (the
// lid switches there too), a recording rotor drive, the machine record, and a test clock.
#pragma once

#include "RecordingMotor.h"

#include "SimInstrument.h"
#include "fsm/FsmBase.h"
#include "machine/BoardCommand.h"
#include "machine/FaultHandler.h"
#include "machine/LanguageHandler.h"
#include "machine/MachineInfo.h"
#include "machine/OxelActuator.h"
#include "machine/OxelCamera.h"
#include "machine/OxelLamp.h"
#include "machine/OxelLid.h"
#include "machine/OxelPreferences.h"
#include "machine/SystemInfo.h"
#include "machine/config/Config.h"
#include "machine/devices/DeviceFixture.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/link/LinkFixture.h"
#include "oxeldata/MachineData.h"
#include "support/FakeMachineClock.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"
#include "support/MemInfo.h"
#include "support/OxelTestInstance.h"
#include "support/ScopedRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

// Waits of tests on the simulated board: each ends when the board has done its part, on any load.
constexpr int BOARD_WAIT_MS = HANG_BOUND_MS;

class MachineRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeMemInfo();
        ASSERT_TRUE(instrument.isOpen());
        ASSERT_TRUE(io.connected);
        resetFaults();
        PacketLink* link = io.link.get();
        // Replies come at once; a query without one passes no real time.
        lcd.setSleepFunction([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
        lcd.link = link;
        lcd.init(&prefs, &lang);
        ASSERT_TRUE(referenceLink.connected);
        reference.setSleepFunction([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
        reference.link = referenceLink.link.get();
        reference.init(&prefs, &lang);
        lamp.setLink(link);
        lamp.init();
        lidLatch.link = link;
        actuator.link = link;
        actuator.state = OxelActuator::RELEASED;
        system.setLink(link);
        machineData = std::make_unique<MachineData>(Oxel::DATA_STORAGE_PATH, &config, &system, &ioInfo, nullptr);

        Oxel& o = oxel.oxel();
        o.faultHandler = FaultHandler::Instance();
        o.config = &config;
        o.preferences = &prefs;
        o.languageHandler = &lang;
        o.lcd = &lcd;
        o.lamp = &lamp;
        o.lidSwitches = &lidSwitches;
        o.lidLatch = &lidLatch;
        o.actuator = &actuator;
        o.camera = &camera;
        o.motor = &motor;
        o.machineData = machineData.get();
        o.systemInfo = &system;
        o.ioBoardInfo = &ioInfo;

        resetDoorCount();
        QList<int> identity{MachineInfo::REPLY};
        link->setHandler(&boardIdentities, &identity);
        lidSwitches.link = link;
        lidSwitches.init();
        lidSwitches.query();
        ASSERT_TRUE(lidReads(0));
    }
    void TearDown() override { resetFaults(); }

    static void resetFaults()
    {
        FaultHandler::Instance()->ignore_faults = false;
        FaultHandler::Instance()->clear_fault();
    }
    // The door-open count is shared by all machines: a poll that finds the door open (no switch
    // report yet reads as open) starts it again, whatever an earlier test left.
    void resetDoorCount()
    {
        struct Poller : FsmBase {
            using FsmBase::FsmBase;
            e_fsm_result fsm(e_msg, int&) override { return FSM_RUNNING; }
            void init() override {}
        } poller(&oxel.oxel(), nullptr);
        ASSERT_TRUE(poller.openChamberDoor());
    }
    bool lidReads(int status)
    {
        return waitUntil([&] { return lidSwitches.status.load() == status; }, BOARD_WAIT_MS);
    }
    // Opens or shuts the simulated lid and waits until the program's switches report it.
    bool setLid(bool open)
    {
        open ? instrument.lid.open() : instrument.lid.close();
        return lidReads(open ? 1 : 0);
    }
    // Each 1 s door pause lets the lid that the latch popped report itself open, as on the
    // instrument, when the latch is not stuck.
    void letLatchOpenTheLid()
    {
        clock.onSleep = [this](std::chrono::milliseconds) {
            if (!instrument.lid.latchSticks())
                lidReads(1);
        };
    }
    // Whether the program's screen and the simulated board's both show what `expected` holds.
    bool shows(const OxelLcd& expected)
    {
        if (std::memcmp(lcd.plane1->getImage(), expected.plane1->getImage(), LcdImage::PIXEL_BYTES) != 0)
            return false;
        return waitUntil([&] {
            return std::memcmp(instrument.io.lcd().screen().plane1.data(), expected.plane1->getImage(),
                               LcdImage::PIXEL_BYTES) == 0;
        }, BOARD_WAIT_MS);
    }
    // Waits until the board has carried out everything sent to it before and the program has
    // every report the board made meanwhile, the lid's status asked afresh among them: the board
    // answers an identity request after them, as it handles packets and sends frames in order. A
    // lid report cannot mark the end: one that an earlier latch pulse caused may still be on its
    // way when the query goes out, and pass for its answer while the board has yet to handle
    // what came after the pulse.
    bool boardCaughtUp()
    {
        lidSwitches.status = UNANSWERED;
        lidSwitches.query();
        const int identities = boardIdentities.count();
        BoardCommand::send(io.link.get(), MachineInfo::REQUEST);
        return waitUntil([&] { return boardIdentities.count() > identities; }, BOARD_WAIT_MS) &&
               lidSwitches.status.load() != UNANSWERED;
    }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    FakeMachineClock clock;
    Config config;
    OxelPreferences prefs{QStringLiteral("prefs")};
    LanguageHandler lang;
    OxelLcd lcd{QStringLiteral("lcd")};
    // Expected screens are drawn here, on a board of its own.
    OxelLcd reference{QStringLiteral("reference")};
    OxelLamp lamp{QStringLiteral("lamp")};
    OxelLid lidSwitches{QStringLiteral("lidSwitches")};
    OxelLid lidLatch{QStringLiteral("lidLatch")};
    OxelActuator actuator{QStringLiteral("firg")};
    OxelCamera camera{QStringLiteral("camera")};
    RecordingMotor motor;
    QString serial = QStringLiteral("000000000");
    SystemInfo system{QStringLiteral("sys"), serial};
    MachineInfo ioInfo{QStringLiteral("io")};
    std::unique_ptr<MachineData> machineData;
    OxelTestInstance oxel{&config};
    // The board's identity replies on the program's link, which boardCaughtUp() waits for.
    RecordingRecipient boardIdentities;
    SimInstrument instrument{false};
    SimIoBoard referenceBoard{QStringLiteral("/dev/ttyREF")};
    // The links go first, before the devices whose receivers they serve.
    ProgramLink referenceLink{QStringLiteral("ref"), QStringLiteral("/dev/ttyREF")};
    ProgramLink io{QStringLiteral("sio")};
    static constexpr int UNANSWERED = -1000;
};

// Ticks `machine` with `msg` until it is done or `ticks` have passed; the exit code, or -1.
inline int runToEnd(FsmBase& machine, int ticks, e_msg msg = NO_MSG)
{
    int exitCode = -1;
    for (int i = 0; i < ticks; ++i)
        if (machine.fsm(msg, exitCode) == FsmBase::FSM_DONE)
            return exitCode;
    return -1;
}
