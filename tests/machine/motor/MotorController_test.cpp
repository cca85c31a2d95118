// The motion chip drive's configuration, PID sets, sequences, arithmetic and Motor queries.
#include "machine/motor/motorpmd/MotorController.h"
#include "machine/motor/motorpmd/PmdBatchCommand.h"
#include "machine/motor/motorpmd/PmdInitList.h"

#include "MotorTestSupport.h"
#include "PmdTestConfig.h"
#include "support/LogCapture.h"
#include "support/StderrCapture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// The opcodes of a sequence's commands, in order.
QList<int> opcodes(const PmdCmdSequence& sequence)
{
    // Byte 3 of each frame is read as the opcode. The uint8_t cast keeps opcodes such as 0xA0
    // positive instead of sign-extended from char.
    QList<int> result;
    for (PmdCommand* command : sequence.commands())
        result.append(uint8_t(command->bytes()[3]));
    return result;
}

// The data of a command's frame as hex.
QByteArray data(const PmdCommand& command)
{
    // Leaves out the first four bytes, the opcode among them, and gives the rest as lowercase hex,
    // so a 16-bit value shows as four digits.
    return command.bytes().mid(4).toHex();
}

}  // namespace

TEST(MotorController, ConfigurationDefaultsAndSpeedFactor)
{
    // Ramp times grow with speed at about 1.9546 ms per RPM: 5000 RPM gives 9.773 s, 11000 gives
    // 21.501 s and 9000 gives 17.592 s. The stop ramp is half the spin ramp. A speedFactor of 2
    // halves every speed and so every ramp time.
    const struct {
        QByteArray elements;
        float mix, spin, check, mixRamp, spinRamp, stopRamp, checkRamp;
    } cases[] = {
        {"", 5000, 11000, 5000, 9.773f, 21.501f, 10.750f, 9.773f},
        {"<motor.speedFactor value=\"2\"/>\n", 2500, 5500, 2500, 4.887f, 10.750f, 5.375f, 4.887f},
        {"<motor.spin.speed value=\"9000\"/>\n<motor.mix.holdTime value=\"20\"/>\n", 5000, 9000, 5000, 9.773f,
         17.592f, 8.796f, 9.773f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elements.constData());
        PmdTestConfig configured(c.elements);
        MotorController drive;
        drive.setConfig(&configured.config);
        drive.getConfigurationValues();
        EXPECT_FLOAT_EQ(drive.mixSpeed, c.mix);
        EXPECT_FLOAT_EQ(drive.spinSpeed, c.spin);
        EXPECT_FLOAT_EQ(drive.checkSpeed, c.check);
        EXPECT_NEAR(drive.mixRampTime, c.mixRamp, 0.001);
        EXPECT_NEAR(drive.spinRampTime, c.spinRamp, 0.001);
        EXPECT_NEAR(drive.stopRampTime, c.stopRamp, 0.001);
        EXPECT_NEAR(drive.checkRampTime, c.checkRamp, 0.001);
        // The position error limit stays 1000000 in every case.
        EXPECT_EQ(drive.positionErrorLimit, 1000000);
    }
    // A configured hold time or check delay changes only its own value. The spin hold stays 285 s,
    // the check hold 30 s and the other delays 10 s.
    PmdTestConfig configured("<motor.mix.holdTime value=\"20\"/>\n<motor.spin.checkDelay value=\"31\"/>\n");
    MotorController drive;
    drive.setConfig(&configured.config);
    drive.getConfigurationValues();
    EXPECT_FLOAT_EQ(drive.mixHoldTime, 20);
    EXPECT_FLOAT_EQ(drive.spinHoldTime, 285);
    EXPECT_FLOAT_EQ(drive.spinCheckDelay, 31);
    EXPECT_FLOAT_EQ(drive.checkHoldTime, 30);
    EXPECT_FLOAT_EQ(drive.mixCheckDelay, 10);
    EXPECT_FLOAT_EQ(drive.checkCheckDelay, 10);
}

TEST(MotorController, DefaultPidSetsArePrinted)
{
    PmdTestConfig configured;
    MotorController drive;
    drive.setConfig(&configured.config);
    // Capture starts before getConfigurationValues so that the PID sets it prints are caught.
    StderrCapture capture;
    drive.getConfigurationValues();
    const QString printed = QString::fromUtf8(capture.take());
    EXPECT_EQ(drive.kLowSpeed.kp, 4096);
    EXPECT_EQ(drive.kHighSpeed.kp, 240);
    EXPECT_EQ(drive.kHold.kp, 240);
    EXPECT_EQ(drive.kLowSpeed.kout, 49151);
    EXPECT_EQ(drive.kLowSpeed.ilimit, 1000u);
    // The sets print as hex: kp 4096 as 1000, kout 49151 as bfff, and ilimit 1000 as the eight
    // digits 000003e8.
    EXPECT_TRUE(printed.contains(QStringLiteral(
        "MotorController::getConfigurationValues: low : kp/kd/ki/kout/kvff/kaff/ilimit/bias: 1000/07d0/001e/bfff/0000/0000/000003e8/0000\n")));
    EXPECT_TRUE(printed.contains(QStringLiteral("MotorController::getConfigurationValues: high: kp/kd/ki/kout/kvff/kaff/ilimit/bias: 00f0/")));
    EXPECT_TRUE(printed.contains(QStringLiteral("MotorController::getConfigurationValues: hold: ")));
}

TEST(KSet, ParsesEightNumbersOrKeepsItsValues)
{
    // A set takes exactly eight comma-separated numbers, with spaces around them allowed, in
    // decimal, 0x hex or leading-0 octal. kp or kaff above 0xFFFF and ilimit above 0xFFFFFFFF are
    // refused. Bias is a signed 16-bit value, so 0x8000 is refused while -32768 and -1 pass. Seven
    // numbers, an empty or non-numeric eighth, or a ninth number are refused.
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"0x10,2,3,4,5,6,7", false},
        {"0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, -1", true},
        {"0x10000,2,3,4,5,6,7,8", false},
        {"1,2,3,4,5,0x10000,7,8", false},
        {"1,2,3,4,5,6,0x100000000,8", false},
        {"1,2,3,4,5,6,7,0x8000", false},
        {"1,2,3,4,5,6,7,", false},
        {"1,2,3,4,5,6,7,8,9", false},
        {"1,2,3,4,5,6,7,x", false},
        {" 010 ,2,3,4,5,6,0xffffffff,-32768", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        KSet set;
        EXPECT_EQ(set.fromString("kLowSpeed", QString::fromLatin1(c.text)), c.ok);
        if (!c.ok) {
            // A refused string leaves a fresh set at its default values.
            EXPECT_EQ(set.toString(), KSet().toString());
        }
    }
    KSet set;
    ASSERT_TRUE(set.fromString("k", QStringLiteral("0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, -1")));
    EXPECT_EQ(set.kp, 0x10);
    EXPECT_EQ(set.kd, 0x20);
    EXPECT_EQ(set.ki, 0x30);
    EXPECT_EQ(set.kout, 0x40);
    EXPECT_EQ(set.kvff, 0x50);
    EXPECT_EQ(set.kaff, 0x60);
    EXPECT_EQ(set.ilimit, 0x70u);
    EXPECT_EQ(set.bias, -1);
    ASSERT_TRUE(set.fromString("k", QStringLiteral(" 010 ,2,3,4,5,6,0xffffffff,-32768")));
    EXPECT_EQ(set.kp, 8);  // octal
    EXPECT_EQ(set.ilimit, 0xffffffffu);
    // A failed parse keeps what the set held, here the values from the octal parse, and does not
    // reset them.
    EXPECT_FALSE(set.fromString("k", QStringLiteral("1,2")));
    EXPECT_EQ(set.kp, 8);  // a failed parse keeps the previous values
}

TEST(MotorController, UnparsablePidKeyWarnsAndLeavesTheSetZero)
{
    PmdTestConfig configured("<motor.controller.kLowSpeed value=\"0x10,2,3,4,5,6,7\"/>\n");
    MotorController drive;
    drive.setConfig(&configured.config);
    StderrCapture capture;
    // The threshold is raised to WARN only around this call and set back to TRACE right after.
    LogCapture::setThreshold(LogLevel::WARN);
    drive.getConfigurationValues();
    LogCapture::setThreshold(LogLevel::TRACE);
    const QString printed = QString::fromUtf8(capture.take());
    EXPECT_TRUE(printed.contains(QStringLiteral(": FAILED to parse KSet kLowSpeed from string: 0x10,2,3,4,5,6,7")));
    // On failure the set is a default KSet, not the built-in low-speed values with kp 4096. The
    // other sets keep their defaults.
    EXPECT_EQ(drive.kLowSpeed.toString(), KSet().toString());
    EXPECT_EQ(drive.kHighSpeed.kp, 240);
}

TEST(MotorController, SequencesHoldTheirCommandsInOrder)
{
    MotorController drive;
    drive.initCommandSequences();
    // The seven PID parameter commands all share opcode 0x67.
    const QList<int> loop = {0x67, 0x67, 0x67, 0x67, 0x67, 0x67, 0x67};
    ASSERT_EQ(drive.seqInitialize.commands().size(), 1);
    // The initialize sequence holds the very object cmdInitialize() returns, whose members number
    // PmdInitList::FRAMES.
    EXPECT_EQ(drive.seqInitialize.commands().first(), static_cast<PmdCommand*>(&MotorController::cmdInitialize()));
    EXPECT_EQ(opcodes(drive.seqSetActualPosition), QList<int>{0x4D});
    EXPECT_EQ(opcodes(drive.seqGetActualPosition), QList<int>{0x37});
    // Event status (was the index captured?), the capture, then the capture bit cleared.
    EXPECT_EQ(opcodes(drive.seqGetCaptureValue), (QList<int>{0x31, 0x36, 0x34}));
    EXPECT_EQ(opcodes(drive.seqSetPositionErrorLimit), QList<int>{0x97});
    EXPECT_EQ(opcodes(drive.seqEnable), (QList<int>{0x34, 0x65}));
    EXPECT_EQ(opcodes(drive.seqDisable), (QList<int>{0x34, 0x65, 0xA0, 0x11, 0x1A}));
    EXPECT_EQ(opcodes(drive.seqGetMotionStatus), (QList<int>{0xA6, 0x37, 0x99}));
    EXPECT_EQ(opcodes(drive.seqGetRunStatus), (QList<int>{0x31, 0xA6, 0x99, 0x37, 0x3E}));
    EXPECT_EQ(opcodes(drive.seqRampUp), QList<int>({0xA0, 0x34, 0x11, 0x90}) + loop + QList<int>({0x0F, 0x1A, 0x37, 0x3E}));
    EXPECT_EQ(opcodes(drive.seqRampDownToStop), QList<int>({0xD0, 0x47, 0x91}) + loop + QList<int>({0x0F, 0x1A, 0x37}));
    EXPECT_EQ(opcodes(drive.seqGotoPosition), QList<int>({0xA0, 0x90, 0x91, 0x11, 0x10}) + loop + QList<int>({0x0F, 0x1A}));
    // The loop commands are the seven distinct instances, kp first.
    EXPECT_EQ(drive.seqRampUp.commands()[4], &drive.cmdKp);
    EXPECT_EQ(drive.seqRampUp.commands()[10], &drive.cmdIlimit);
    EXPECT_EQ(MotorController::cmdInitialize().members().size(), PmdInitList::FRAMES);
}

TEST(MotorController, MotionsLoadTheirDataAndPidSet)
{
    PmdTestConfig configured("<motor.controller.kHighSpeed value=\"1,2,3,4,5,6,7,-2\"/>\n");
    MotorController drive;
    drive.setConfig(&configured.config);
    drive.getConfigurationValues();
    drive.initCommandSequences();

    // Velocity is in counts per chip cycle, scaled by 65536: 5000/60 rev/s × 2048 counts × 5.12e-5
    // s = 8.7381 counts a cycle, × 65536 = 572662. Over the 8.526667 s ramp, about 166536 cycles,
    // the acceleration comes to about 3.44 in the same unit and is loaded as 3.
    EXPECT_EQ(drive.rampUp(5000.0f / 60, 8.526667f), &drive.seqRampUp);
    EXPECT_EQ(data(drive.cmdSetProfileMode), "0001");
    EXPECT_EQ(data(drive.cmdResetEventStatus), "0000");
    EXPECT_EQ(data(drive.cmdSetVelocity), "0008bcf6");  // 572662
    EXPECT_EQ(data(drive.cmdSetAcceleration), "00000003");
    // (parameter, value): kp 0, kd 3, ki 1, kout 5, kvff 6, kaff 7, ilimit 2.
    EXPECT_EQ(data(drive.cmdKp), "000000000001");
    EXPECT_EQ(data(drive.cmdKd), "000300000002");
    EXPECT_EQ(data(drive.cmdKi), "000100000003");
    EXPECT_EQ(data(drive.cmdKout), "000500000004");
    EXPECT_EQ(data(drive.cmdKvff), "000600000005");
    EXPECT_EQ(data(drive.cmdKaff), "000700000006");
    EXPECT_EQ(data(drive.cmdIlimit), "000200000007");
    // Bias -2 is loaded as the 16-bit two's complement fffe.
    EXPECT_EQ(data(drive.cmdSetMotorBias), "fffe");

    EXPECT_EQ(drive.rampDownToStop(), &drive.seqRampDownToStop);
    EXPECT_EQ(data(drive.cmdSetStopMode), "0002");
    EXPECT_EQ(data(drive.cmdSetDeceleration), "00000006");
    // Ramping down loads the low-speed set, whose kp is 4096 = 0x1000.
    EXPECT_EQ(data(drive.cmdKp), "000000001000");  // the low-speed set

    EXPECT_EQ(drive.gotoPosition(0.5f, 8.526667f, 8.526667f, 0x1900), &drive.seqGotoPosition);
    EXPECT_EQ(data(drive.cmdSetProfileMode), "0000");
    // In position mode at 0.5 rev/s, 0.5 × 2048 × 5.12e-5 × 65536 = 3435.97, loaded as 3436 =
    // 0xd6c. The target 0x1900 is loaded unchanged.
    EXPECT_EQ(data(drive.cmdSetVelocity), "00000d6c");
    EXPECT_EQ(data(drive.cmdSetAcceleration), "00000003");
    EXPECT_EQ(data(drive.cmdSetDeceleration), "00000003");
    EXPECT_EQ(data(drive.cmdSetPosition), "00001900");

    drive.setPositionErrorScalar(2.5f);
    // The limit is the scalar times 1000000.
    EXPECT_EQ(drive.positionErrorLimit, 2500000);
}

TEST(MotorController, TargetAndStallArithmetic)
{
    const struct {
        // Each target is the first position strictly ahead of the actual one whose low 11 bits
        // match desired's. From 0x1234 the match 0x1100 lies behind, so the target is 0x1900. From
        // 0x1000 with desired 0, the current spot gives a full turn to 0x1800. From -1 the next
        // match is 0.
        int actual, desired, target;
    } targets[] = {
        {0x1234, 0x100, 0x1900}, {0x1000, 0, 0x1800}, {0x0FFF, 0x7FF, 0x17FF}, {0x0FFF, 0x800 | 0x7FE, 0x0FFE + 0x800},
        {0, 5, 5}, {-1, 0, 0},
    };
    MotorController drive;
    for (const auto& t : targets) {
        drive.actualPosition.store(t.actual);
        EXPECT_EQ(drive.calculateTargetPosition(t.desired), t.target) << t.actual << " " << t.desired;
    }
    drive.actualPosition.store(100);
    MCState state;
    state.elapsed = 1.0f;
    EXPECT_FLOAT_EQ(drive.calculateStalledTime(&state, 100 + 2048), 6.0f);
    state.elapsed = 0.5f;
    EXPECT_FLOAT_EQ(drive.calculateStalledTime(&state, 100 - 1024), 4.5f);
    state.elapsed = 0.0f;
    EXPECT_FLOAT_EQ(drive.calculateStalledTime(&state, 100), 3.0f);
}

TEST(MotorController, MotorQueries)
{
    std::atomic<time_t> clock{1000};
    // The clock is injected, so the remaining run time can be checked against chosen seconds.
    MotorController drive([&clock] { return clock.load(); });
    drive.actualPosition.store(-1);
    // Position is the actual count reduced to 0 to 2047: -1 gives 2047 and 4101 gives 5.
    EXPECT_EQ(drive.position(), 2047);
    drive.actualPosition.store(4096 + 5);
    EXPECT_EQ(drive.position(), 5);
    // With no end time set, the remaining time is 0. With an end of 1030 at clock 1000 it is 30,
    // and past the end it stays 0 instead of going negative.
    EXPECT_EQ(drive.runTimeRemaining(), 0);
    drive.endTime.store(1030);
    EXPECT_EQ(drive.runTimeRemaining(), 30);
    clock.store(1031);
    EXPECT_EQ(drive.runTimeRemaining(), 0);

    drive.motorEnabled.store(true);
    EXPECT_TRUE(drive.isEnabled());
    EXPECT_FALSE(drive.isDisabled());
    drive.enableInProgress.store(true);
    // While an enable is in progress, the drive counts as neither enabled nor disabled.
    EXPECT_FALSE(drive.isEnabled());
    EXPECT_FALSE(drive.isDisabled());

    for (int result = 0; result <= 6; ++result) {
        drive.speedCheckResult.store(result);
        // Only speed check results 1 and 2 count as an error.
        EXPECT_EQ(drive.speedCheckError(), result == 1 || result == 2) << result;
    }
}

// A tick of the machine starts a newly set mode: the calls on which it does are the ticks.
TEST(MotorController, ModeMachineRunsOnEveryFifthSlice)
{
    MotorController drive;
    std::vector<int> ticks;
    drive.mcstate.setMode(MCState::IDLE);
    // Setting IDLE again after each tick re-arms newMode, so the following tick shows as well.
    for (int call = 1; call <= 15; ++call) {
        drive.motorSlice_20Hz();
        if (!drive.mcstate.newMode) {
            ticks.push_back(call);
            drive.mcstate.setMode(MCState::IDLE);
        }
    }
    EXPECT_EQ(ticks, (std::vector<int>{5, 10, 15}));
}

// Each refusal logs at ERROR the flags that refused it, 0 or 1, and a move its position.
TEST(MotorController, RefusalsLogTheFlagsThatRefusedThem)
{
    LogCapture log;
    // Refused commands return false. Enable when already enabled and Disable when already disabled
    // return true, yet still log their flags.
    const struct {
        bool pmdInit, indexed, enabled, busy;
        int code, a;
        bool taken;
        const char* line;
    } cases[] = {
        {true, false, false, true, Motor::CaptureIndex, 0, false, "pmdInit/mEnab/busy = 1/0/1"},
        {false, false, true, false, Motor::CaptureIndex, 0, false, "pmdInit/mEnab/busy = 0/1/0"},
        {true, true, false, true, Motor::Enable, 0, false, "busy = 1"},
        {true, true, true, true, Motor::Disable, 0, false, "busy = 1"},
        {true, true, true, false, Motor::Enable, 0, true, "ALREADY ENABLED: motorEnabled = 1"},
        {true, true, false, false, Motor::Disable, 0, true, "ALREADY DISABLED: motorEnabled = 0"},
        {true, true, false, false, Motor::GoToPosition, 3000, false, "motorIndexed/motorEnabled/busy/position = 1/0/0/3000"},
        {true, false, true, true, Motor::GoToPosition, 7, false, "motorIndexed/motorEnabled/busy/position = 0/1/1/7"},
        {true, false, true, false, Motor::RunProfile, 0, false, "motorIndexed/motorEnabled/busy = 0/1/0"},
        {true, true, false, false, Motor::RunSpeedCheck, 0, false, "motorIndexed/motorEnabled/busy = 1/0/0"},
        {true, true, true, true, Motor::RunSpeedCal, 10500, false, "motorIndexed/motorEnabled/busy = 1/1/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        MotorController drive;
        drive.pmdInit.store(c.pmdInit);
        drive.motorIndexed.store(c.indexed);
        drive.motorEnabled.store(c.enabled);
        drive.busy.store(c.busy);
        // Counting the lines first keeps earlier cases' lines out. The pattern needs the flags
        // text at the start of exactly one line, followed by " :".
        const qsizetype before = log.lines().size();
        EXPECT_EQ(drive.command(Motor::MotorCommand(c.code), c.a, 600), c.taken);
        const QStringList logged = log.lines().mid(before);
        EXPECT_EQ(logged.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(QLatin1String(c.line))
                                                   + QStringLiteral(" :"))).size(), 1) << logged.join(QLatin1Char('\n')).toStdString();
        // None of these sets a mode, whether taken or refused.
        EXPECT_FALSE(drive.mcstate.newMode);
    }
}

TEST(MotorController, InvalidCommandIsRefusedAndCompletionChecksTheLastCommand)
{
    LogCapture log;
    MotorController drive;
    FaultRecorder faults(drive);
    // Command 11 is refused, yet lastCommand records it, so completion is judged against it.
    EXPECT_FALSE(drive.command(Motor::MotorCommand(11), 0, 0));
    EXPECT_EQ(drive.lastCommand.load(), 11);
    EXPECT_TRUE(drive.commandComplete(Motor::MotorCommand(11)));
    drive.failed.store(true);
    // A failed command is not complete, but no fault is recorded for it.
    EXPECT_FALSE(drive.commandComplete(Motor::MotorCommand(11)));
    EXPECT_TRUE(faults.codes().isEmpty());
    // Asking about a command other than the last gives false, records fault 800 and logs both
    // commands.
    EXPECT_FALSE(drive.commandComplete(Motor::Enable));
    EXPECT_EQ(faults.codes(), QList<int>{800});
    EXPECT_TRUE(log.contains(QStringLiteral(": wrong command: expected/is: 11/2")));
}
