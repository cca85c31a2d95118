// The rotor capture actuator against the simulated I/O board, its time-outs in test slices.
#include "machine/OxelActuator.h"

#include "machine/devices/DeviceFixture.h"
#include "machine/link/LinkFixture.h"

#include "Oxel.h"
#include "SimInstrument.h"
#include "SimTime.h"
#include "machine/FaultHandler.h"
#include "machine/config/Config.h"
#include "support/FaultLog.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Packs a status reply as two little-endian 16-bit words, status then position; status -1 gives
// 0xFF 0xFF and position 300 (0x012C) gives 0x2C 0x01.
QByteArray statusPayload(int status, int position)
{
    const char bytes[4] = {char(status & 0xff), char((status >> 8) & 0xff), char(position & 0xff),
                           char((position >> 8) & 0xff)};
    return QByteArray(bytes, 4);
}

// The proxy on the program's link to a simulated I/O board (no motor board).
class ActuatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fault handler is a shared singleton; clearing it keeps a fault from an earlier test
        // out of this one.
        FaultHandler::Instance()->clear_fault();
        ASSERT_TRUE(program.connected);
        // The actuator sends and receives through the program's link to the simulated I/O board.
        actuator.link = program.link.get();
    }
    void TearDown() override
    {
        // Restores real time, since tests speed up the simulated board with scales of 10 and 1000.
        SimTime::setScale(1);
        FaultHandler::Instance()->clear_fault();
    }
    void initWithDefaults()
    {
        Config config;
        actuator.init(&config);
        // An empty configuration gives the defaults; the wait ends once the board holds release
        // position 650, the sign that init's positions arrived.
        ASSERT_TRUE(waitUntil([&] { return sim.actuator.releasePosition() == 650; }));
    }
    // Runs the 10 Hz slice `count` times.
    void slices(int count)
    {
        // Slices are run directly, so time-outs are counted in slices rather than waited for: 40
        // slices pass between re-sends.
        for (int i = 0; i < count; ++i)
            actuator.slice_10Hz();
    }
    // Whether the board has had `count` commands, after waiting for them to arrive.
    bool commandsReach(int count) { return waitUntil([&] { return sim.actuator.commands() >= count; }); }
    int faults417() const
    {
        int count = 0;
        // Counts the logged faults numbered 417 among the lines the log capture holds.
        for (const auto& fault : loggedFaults(log))
            count += fault.first == 417;
        return count;
    }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    SimInstrument sim{false};
    // Declared before the link, which calls its receiver until it goes.
    OxelActuator actuator{QStringLiteral("firg")};
    ProgramLink program{QStringLiteral("sio")};
};

TEST_F(ActuatorTest, InitSendsThePositionsOfTheConfiguration)
{
    QFile file(root.makeDir(QStringLiteral("/root/config")) + QStringLiteral("/configout.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Keys take the actuator's name as their prefix, so firg.capture and firg.release set its two
    // positions.
    file.write("<config>\n  <firg.capture value=\"120\"/>\n  <firg.release value=\"-700\"/>\n</config>\n");
    file.close();
    Config config;
    config.init(Oxel::configFileList);
    actuator.init(&config);
    EXPECT_TRUE(waitUntil([&] { return sim.actuator.releasePosition() == -700; }));
    EXPECT_EQ(sim.actuator.capturePosition(), 120);
    EXPECT_EQ(actuator.state.load(), OxelActuator::POSITIONS_SENT);
    // Clears the configuration and its static file list so no later test starts from this test's
    // file.
    config.clean();
    Config::configFileList = nullptr;
}

TEST_F(ActuatorTest, CapturesAndReleasesAsTheBoardReports)
{
    initWithDefaults();
    // The default capture position is 150, the default release position 650.
    EXPECT_EQ(actuator.capturePosition.load(), 150);
    SimTime::setScale(1000);
    // The board starts captured: the first capture is answered at once.
    actuator.capture();
    ASSERT_TRUE(waitUntil([&] { return actuator.state.load() == OxelActuator::CAPTURED; }));
    EXPECT_EQ(actuator.action.load(), OxelActuator::NONE);
    actuator.release();
    ASSERT_TRUE(waitUntil([&] { return actuator.state.load() == OxelActuator::RELEASED; }));
    EXPECT_EQ(actuator.position.load(), 650);
    actuator.capture();
    ASSERT_TRUE(waitUntil([&] { return actuator.state.load() == OxelActuator::CAPTURED; }));
    EXPECT_EQ(actuator.position.load(), 150);
    // Three moves, three commands: the first capture, the release and the second capture.
    EXPECT_EQ(sim.actuator.commands(), 3);

    // Already there: nothing is sent, the signal tells at once.
    int signalled = 0;
    QObject::connect(&actuator, &OxelActuator::captured, [&] { ++signalled; });
    actuator.capture();
    // The signal comes inside capture() itself, with no command sent and no wait on the board.
    EXPECT_EQ(signalled, 1);
    slices(200);
    // 200 slices with nothing outstanding send nothing and raise no fault.
    EXPECT_EQ(sim.actuator.commands(), 3);
    EXPECT_EQ(faults417(), 0);
}

TEST_F(ActuatorTest, AMoveTakesTheBoardsTimeAtTheSimulatorsScale)
{
    initWithDefaults();
    // 1.5 s of board time at a scale of 10.
    SimTime::setScale(10);
    QElapsedTimer timer;
    timer.start();
    actuator.release();
    ASSERT_TRUE(waitUntil([&] { return actuator.state.load() == OxelActuator::RELEASED; }));
    const qint64 elapsed = timer.elapsed();
    EXPECT_GE(elapsed, 140);
    EXPECT_LT(elapsed, 1500);
    EXPECT_TRUE(log.lines().filter(QStringLiteral("Fault Number")).isEmpty());
}

TEST_F(ActuatorTest, WithoutRepliesTheCommandGoesThreeTimesThenFault417)
{
    initWithDefaults();
    // A silent board receives commands and never replies, so only the actuator's re-send logic
    // acts.
    sim.actuator.setFaults({.silent = true});
    actuator.capture();
    ASSERT_TRUE(commandsReach(1));
    // Each re-send follows 40 slices: after 39 the actuator is still waiting, the 40th sends
    // again, and triesLeft falls to 2 after the second send and to 1 after the third.
    for (int send = 2; send <= 3; ++send) {
        slices(39);
        EXPECT_EQ(actuator.replyWait.load(), 1);
        slices(1);
        EXPECT_TRUE(commandsReach(send)) << send;
        EXPECT_EQ(actuator.triesLeft.load(), 4 - send);
    }
    slices(39);
    EXPECT_EQ(faults417(), 0);
    // After the third send goes unanswered for 40 slices, fault 417 is raised once, the state
    // stays MOVING and the actuator stops waiting.
    slices(1);
    EXPECT_EQ(faults417(), 1);
    EXPECT_EQ(actuator.state.load(), OxelActuator::MOVING);
    EXPECT_EQ(actuator.replyWait.load(), 0);
    slices(200);
    EXPECT_EQ(faults417(), 1);
    // No fourth command arrives within 100 ms after the fault.
    EXPECT_FALSE(waitUntil([&] { return sim.actuator.commands() > 3; }, 100));
}

TEST_F(ActuatorTest, RepliesSetTheStateWhateverTheCommandAsked)
{
    initWithDefaults();
    // The silent board lets the test inject each status reply itself and see what that reply alone
    // does.
    sim.actuator.setFaults({.silent = true});
    const struct {
        const char* what;
        int status;
        int position;
        int state;
        int action;
        int faults;
    } cases[] = {
        {"moving stops the re-sends", -1, 300, OxelActuator::MOVING, OxelActuator::CAPTURE, 0},
        {"released while capturing", 0, 640, OxelActuator::RELEASED, OxelActuator::NONE, 0},
        {"elsewhere", 5, -20, OxelActuator::ELSEWHERE, OxelActuator::NONE, 1},
        {"captured", 1, 151, OxelActuator::CAPTURED, OxelActuator::NONE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int faultsBefore = faults417();
        const int sendsBefore = sim.actuator.commands();
        actuator.capture();
        ASSERT_TRUE(commandsReach(sendsBefore + 1));
        sim.io.link().send(918, statusPayload(c.status, c.position));
        // Each case sends a different position, so its arrival shows this reply has been handled.
        ASSERT_TRUE(waitUntil([&] { return actuator.position.load() == c.position; }));
        EXPECT_EQ(actuator.state.load(), c.state);
        EXPECT_EQ(actuator.action.load(), c.action);
        EXPECT_EQ(actuator.replyWait.load(), 0);
        slices(200);
        EXPECT_EQ(faults417() - faultsBefore, c.faults);
        // A reply of any status leaves no re-send: the board sees exactly the one command.
        EXPECT_EQ(sim.actuator.commands(), sendsBefore + 1);
    }
}

TEST_F(ActuatorTest, AShortStatusIsDroppedWithALogLine)
{
    initWithDefaults();
    // A three-byte status, one short of the four needed, is dropped with a log line.
    sim.io.link().send(918, QByteArray("\xff\xff\x10", 3));
    EXPECT_TRUE(waitUntil([&] {
        return log.contains(QStringLiteral("firg: short packet dropped: type = 918, length = 3, needs 4"));
    }));
    // The dropped packet changes neither the state left by init nor the zero position.
    EXPECT_EQ(actuator.state.load(), OxelActuator::POSITIONS_SENT);
    EXPECT_EQ(actuator.position.load(), 0);
}

}  // namespace
