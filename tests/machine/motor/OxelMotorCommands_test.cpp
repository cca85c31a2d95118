// The drive's commands: what each sends to the motor board and what it does to the drive's state.
#include "machine/motor/motorjux/OxelMotor.h"
#include "machine/motor/motorpmd/MotorController.h"
#include "machine/motor/motorjux/OxelMotorRecipient.h"

#include "boards/BoardLink.h"
#include "machine/config/Config.h"
#include "machine/link/LinkFixture.h"
#include "machine/motor/MotorTestSupport.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"
#include "support/StderrCapture.h"
#include "support/OxelTestInstance.h"
#include "support/ScopedRoot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <condition_variable>

namespace {

// A board that keeps every packet the program sends it. After each command the test sends a
// marker through the same link, so the packets before the marker are the command's.
class RecordingMotorBoard {
public:
    static constexpr uint16_t MARKER = 0x7777;

    // The constructor registers one recorder for the marker and one for each packet type the
    // commands below are expected to send. Each recorder appends under m_lock and then notifies
    // m_changed, so a waiting takeUntilMarker checks the list again.
    explicit RecordingMotorBoard(const QString& devicePath) : link(devicePath)
    {
        for (const uint16_t type : {946, 947, 949, 952, 953, int(MARKER)})
            link.respond(type, [this](const BoardPacket& packet) {
                std::lock_guard locker(m_lock);
                // The payload is copied into a QByteArray of exactly the payload's size. The
                // record therefore stays valid after the packet handed to the handler is gone.
                m_packets.append({packet.type, QByteArray(reinterpret_cast<const char*>(packet.payload.data()),
                                                          qsizetype(packet.payload.size()))});
                m_changed.notify_all();
            });
    }
    // The link is declared before m_lock, m_changed and m_packets, so it would be destroyed after
    // them. Stopping it here comes first, so a late handler cannot reach members that are already
    // destroyed.
    ~RecordingMotorBoard() { link.stop(); }

    // The packets received up to the next marker, which is taken away with them.
    QList<QPair<uint16_t, QByteArray>> takeUntilMarker()
    {
        std::unique_lock locker(m_lock);
        QList<QPair<uint16_t, QByteArray>> taken;
        // The wait is bounded by HANG_BOUND_MS. On time-out the result is the single entry {0, "no
        // marker"}, which no case expects, so the comparison fails instead of the test hanging.
        if (!m_changed.wait_for(locker, std::chrono::milliseconds(HANG_BOUND_MS), [this] {
                return std::any_of(m_packets.begin(), m_packets.end(), [](const auto& p) { return p.first == MARKER; });
            }))
            return {{0, "no marker"}};
        // The wait guaranteed a marker is present, so this loop stops before the list runs out.
        // Packets after that marker, including later markers, stay for the next call.
        while (m_packets.first().first != MARKER)
            taken.append(m_packets.takeFirst());
        m_packets.removeFirst();
        return taken;
    }

    BoardLink link;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    QList<QPair<uint16_t, QByteArray>> m_packets;
};

// The type given to wordsPacket does not matter here, because only the payload bytes are kept.
// Expected payloads are built with the same word encoding that the report tests use to deliver
// packets.
QByteArray words(std::initializer_list<int> values)
{
    const Packet packet = wordsPacket(0, values);
    return QByteArray(reinterpret_cast<const char*>(packet.payload), packet.length);
}

// The 84-byte run-sequence payload: flag, count, then the steps in ten slots of four words.
QByteArray runSequence(int flag, std::initializer_list<std::pair<int, int>> steps)
{
    // The 84 bytes are 42 words of two bytes each: 2 header words plus 10 slots of 4 words. With
    // two steps the content is 2 + 8 = 10 words (20 bytes), and 64 zero bytes then fill the unused
    // slots.
    QByteArray payload = words({flag, int(steps.size())});
    for (const auto& [seconds, rpm] : steps)
        payload += words({seconds, rpm, 0, 0});
    payload.append(84 - payload.size(), '\0');
    return payload;
}

class MotorCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the program link is not connected, the test stops here, before the drive is given
        // that link and initialised.
        ASSERT_TRUE(program.connected);
        drive.setLink(program.link.get());
        drive.init();
    }
    void TearDown() override
    {
        // The config is cleaned and Config::configFileList reset to null, so the next test starts
        // without a loaded config file list. Draining the run-step events keeps leftover events
        // from being counted by a later test.
        config.clean();
        Config::configFileList = nullptr;
        takeRunStepEvents();
    }

    // The drive in a known state: re-initialised, then indexed, disabled or busy as asked.
    void prepare(bool indexed, bool enabled, bool busy)
    {
        // Reinitialize comes first so every case starts from the same state whatever the previous
        // case left. As the state-change test shows, it clears the index flag and leaves the drive
        // enabled.
        drive.command(Motor::Reinitialize, 0, 0);
        if (indexed) {
            // Indexing is done by delivering a seek report with status 5, which the report tests
            // show sets motorIndexed. No CaptureIndex goes through the board.
            const Packet indexComplete = wordsPacket(948, {5, 1});
            drive.recipient->receive(OxelMotor::LINK_ID, &indexComplete);
        }
        if (!enabled)
            drive.command(Motor::Disable, 0, 0);
        // busy is stored directly because no board answers here. failed is set so each case can
        // see whether the command cleared it.
        drive.busy.store(busy);
        drive.failed.store(true);  // every taken command clears it
    }
    QList<QPair<uint16_t, QByteArray>> sentPackets()
    {
        // The marker follows the command on the same link, so the packets returned are exactly the
        // ones the command sent.
        program.send(RecordingMotorBoard::MARKER, {});
        return board.takeUntilMarker();
    }

    // Members are built top to bottom. The root, log capture and config exist before the test
    // instance, the recording board is set up on the device path before the program link, and the
    // drive is built last.
    ScopedRoot root;
    LogCapture log{LogLevel::ALL};
    Config config;
    OxelTestInstance oxel{&config};
    RecordingMotorBoard board{QStringLiteral("/dev/ttyACM1")};
    ProgramLink program{QStringLiteral("motor"), QStringLiteral("/dev/ttyACM1"), OxelMotor::LINK_ID};
    OxelMotor drive{QStringLiteral("motor")};
};

TEST_F(MotorCommandTest, EachCommandSendsItsPacketOrIsRefusedWithoutOne)
{
    // Each row gives the starting flags, the command with its two arguments, whether command()
    // takes it, the exact packets, and busy afterwards. Seek positions are sent modulo 2048: 2100
    // goes out as 2100 - 2048 = 52, and -1 goes out as 2047. Abort while disabled is taken but
    // sends nothing and leaves busy false. GetPosition is sent even while disabled but refused
    // when unindexed. Codes 0 and 11 are refused.
    const struct {
        const char* what;
        bool indexed, enabled, busy;
        int code, a, b;
        bool taken;
        QList<QPair<uint16_t, QByteArray>> packets;
        bool busyAfter;
    } cases[] = {
        {"index", false, true, false, Motor::CaptureIndex, 0, 0, true, {{946, words({0})}}, true},
        {"index while busy", true, true, true, Motor::CaptureIndex, 0, 0, false, {}, true},
        {"index while disabled", false, false, false, Motor::CaptureIndex, 0, 0, false, {}, false},
        {"seek", true, true, false, Motor::GoToPosition, 855, 20, true, {{947, words({855, 20})}}, true},
        {"seek past a revolution", true, true, false, Motor::GoToPosition, 2100, 5, true, {{947, words({52, 5})}}, true},
        {"seek below zero", true, true, false, Motor::GoToPosition, -1, 5, true, {{947, words({2047, 5})}}, true},
        {"seek unindexed", false, true, false, Motor::GoToPosition, 855, 5, false, {}, false},
        {"seek disabled", true, false, false, Motor::GoToPosition, 855, 5, false, {}, false},
        {"seek busy", true, true, true, Motor::GoToPosition, 855, 5, false, {}, true},
        {"profile", true, true, false, Motor::RunProfile, 0, 0, true, {{949, runSequence(0, {{15, 5000}, {285, 11000}})}}, true},
        {"profile flag 7", true, true, false, Motor::RunProfile, 7, 0, true, {{949, runSequence(1, {{15, 5000}, {285, 11000}})}}, true},
        {"profile unindexed", false, true, false, Motor::RunProfile, 0, 0, false, {}, false},
        {"speed check", true, true, false, Motor::RunSpeedCheck, 0, 0, true, {{949, runSequence(0, {{30, 5000}})}}, true},
        {"speed check disabled", true, false, false, Motor::RunSpeedCheck, 0, 0, false, {}, false},
        {"speed cal", true, true, false, Motor::RunSpeedCal, 10500, 600, true, {{949, runSequence(1, {{600, 10500}})}}, true},
        {"speed cal busy", true, true, true, Motor::RunSpeedCal, 10500, 600, false, {}, true},
        {"abort", true, true, true, Motor::Abort, 0, 0, true, {{952, {}}}, true},
        {"abort disabled", true, false, false, Motor::Abort, 0, 0, true, {}, false},
        {"position", true, true, false, Motor::GetPosition, 0, 0, true, {{953, {}}}, true},
        {"position disabled", true, false, false, Motor::GetPosition, 0, 0, true, {{953, {}}}, true},
        {"position unindexed", false, true, false, Motor::GetPosition, 0, 0, false, {}, false},
        {"enable while busy", true, false, true, Motor::Enable, 0, 0, true, {}, false},
        {"disable while busy", true, true, true, Motor::Disable, 0, 0, true, {}, false},
        {"reinitialize while busy", true, false, true, Motor::Reinitialize, 0, 0, true, {}, false},
        {"code 0", true, true, false, 0, 0, 0, false, {}, false},
        {"code 11", true, true, false, 11, 0, 0, false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(c.indexed, c.enabled, c.busy);
        const bool wasFailed = drive.failed.load();
        EXPECT_EQ(drive.command(Motor::MotorCommand(c.code), c.a, c.b), c.taken);
        // lastCommand is recorded even for refused commands, including the unknown codes 0 and 11.
        EXPECT_EQ(drive.lastCommand.load(), c.code);
        EXPECT_EQ(sentPackets(), c.packets);
        EXPECT_EQ(drive.busy.load(), c.busyAfter);
        // A taken command clears the failure; a refusal changes nothing but the last command.
        EXPECT_EQ(drive.failed.load(), c.taken ? (c.code == Motor::Abort && !c.enabled) && wasFailed : wasFailed);
        // A command counts as complete only when it was taken, left the drive idle and did not
        // fail. Examples are Enable, Disable and Reinitialize while busy.
        EXPECT_EQ(drive.commandComplete(Motor::MotorCommand(c.code)), c.taken && !c.busyAfter && !drive.failed.load());
    }
}

// Each refusal logs the flags that refused it, 0 or 1, in the drive's own words.
TEST_F(MotorCommandTest, RefusalsLogTheFlagsThatRefusedThem)
{
    // The wording depends on the command. CaptureIndex reports pmdInit/mEnab/busy; GoToPosition
    // prints a FAILED line that names the drive and adds the requested position; the others report
    // mIndx/mEnab/busy. prepare's Reinitialize sets pmdInit, so CaptureIndex's first flag reads 1
    // even when unindexed.
    const struct {
        bool indexed, enabled, busy;
        int code, a;
        const char* line;
    } cases[] = {
        {true, true, true, Motor::CaptureIndex, 0, ": motor: pmdInit/mEnab/busy = 1/1/1"},
        {false, false, false, Motor::CaptureIndex, 0, ": motor: pmdInit/mEnab/busy = 1/0/0"},
        {false, true, false, Motor::GoToPosition, 855, "OxelMotor::doGoToPosition(motor): FAILED: mIndx/mEnab/busy/pos = 0/1/0/855"},
        {true, true, true, Motor::GoToPosition, 12, "OxelMotor::doGoToPosition(motor): FAILED: mIndx/mEnab/busy/pos = 1/1/1/12"},
        {true, false, false, Motor::RunProfile, 0, ": motor: mIndx/mEnab/busy = 1/0/0"},
        {false, true, false, Motor::RunSpeedCheck, 0, ": motor: mIndx/mEnab/busy = 0/1/0"},
        {true, true, true, Motor::RunSpeedCal, 10500, ": motor: mIndx/mEnab/busy = 1/1/1"},
        {false, false, false, Motor::GetPosition, 0, ": motor: mIndx/mEnab/busy = 0/0/0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        prepare(c.indexed, c.enabled, c.busy);
        // Capture begins after prepare, so only lines printed by the refused command are counted.
        // Each expected line must appear exactly once.
        StderrCapture console;
        EXPECT_FALSE(drive.command(Motor::MotorCommand(c.code), c.a, 600));
        const QByteArray printed = console.take();
        EXPECT_EQ(printed.count(QByteArray(c.line) + '\n'), 1) << printed.toStdString();
    }
}

TEST_F(MotorCommandTest, StateChangesOfTheCommandsThatNeedNoBoard)
{
    // A fresh drive is enabled and not indexed.
    EXPECT_TRUE(drive.isEnabled());
    EXPECT_FALSE(drive.isDisabled());
    EXPECT_FALSE(drive.motorIndexed.load());

    prepare(true, true, true);
    // Disable is taken while busy is set and needs no answer from the board.
    EXPECT_TRUE(drive.command(Motor::Disable, 0, 0));
    EXPECT_TRUE(drive.isDisabled());
    EXPECT_FALSE(drive.isEnabled());
    EXPECT_TRUE(drive.commandComplete(Motor::Disable));
    EXPECT_TRUE(drive.motorIndexed.load());  // bookkeeping only

    EXPECT_TRUE(drive.command(Motor::Enable, 0, 0));
    EXPECT_TRUE(drive.commandComplete(Motor::Enable));
    EXPECT_FALSE(drive.commandComplete(Motor::Disable));  // not the last command
    EXPECT_TRUE(drive.isEnabled());

    // With pmdInit cleared by hand, CaptureIndex is refused. Reinitialize sets pmdInit again,
    // clears the index flag and re-enables the drive.
    drive.pmdInit.store(false);
    EXPECT_FALSE(drive.command(Motor::CaptureIndex, 0, 0));
    EXPECT_TRUE(drive.command(Motor::Reinitialize, 0, 0));
    EXPECT_TRUE(drive.pmdInit.load());
    EXPECT_FALSE(drive.motorIndexed.load());
    EXPECT_TRUE(drive.isEnabled());
    // Neither prepare nor any command in this test sent a packet.
    EXPECT_TRUE(sentPackets().isEmpty());
}

TEST_F(MotorCommandTest, TakingACommandResetsWhatItsReportsWillSet)
{
    prepare(true, true, false);
    drive.maxHoldExcursion.store(12);
    drive.minHoldExcursion.store(-7);
    // Taking GoToPosition resets both hold extremes to 0, even though they held 12 and -7.
    ASSERT_TRUE(drive.command(Motor::GoToPosition, 100, 5));
    EXPECT_EQ(drive.maxHoldExcursion.load(), 0);
    EXPECT_EQ(drive.minHoldExcursion.load(), 0);

    for (const int code : {int(Motor::RunProfile), int(Motor::RunSpeedCheck), int(Motor::RunSpeedCal)}) {
        prepare(true, true, false);
        drive.runFailure.store(true);
        drive.speedError.store(true);
        drive.lastSpeed.store(900);
        // Each run command gets the arguments 5000 and 10. All three clear runFailure and the
        // speed-check error before any report arrives.
        ASSERT_TRUE(drive.command(Motor::MotorCommand(code), 5000, 10));
        EXPECT_FALSE(drive.runFailure.load()) << code;
        EXPECT_FALSE(drive.speedCheckError()) << code;
        // Only the profile starts from speed 0.
        EXPECT_EQ(drive.speed(), code == Motor::RunProfile ? 0 : 900) << code;
    }
    // This collects, without checking, the packets the four commands sent, taking the marker with
    // them.
    sentPackets();
}

TEST_F(MotorCommandTest, DevelopmentSpeedRunsTheSlowSequences)
{
    // A config file with motor.devSpeed set is written under the scoped root and loaded. The
    // ASSERT confirms the flag was read before the drive is commanded.
    QFile file(root.makeDir(QStringLiteral("/root/config")) + QStringLiteral("/configout.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<config>\n  <motor.devSpeed value=\"true\"/>\n</config>\n");
    file.close();
    config.init(Oxel::configFileList);
    ASSERT_TRUE(config.booleanValue(QStringLiteral("motor.devSpeed"), false));
    prepare(true, true, false);
    ASSERT_TRUE(drive.command(Motor::RunProfile, 0, 0));
    // With devSpeed set, the profile sends the steps (15 s, 1500) and (30 s, 2500) instead of (15
    // s, 5000) and (285 s, 11000), and logs the slow-speed warning.
    EXPECT_EQ(sentPackets(), (QList<QPair<uint16_t, QByteArray>>{{949, runSequence(0, {{15, 1500}, {30, 2500}})}}));
    EXPECT_TRUE(log.contains(QStringLiteral("RUNNING AT SLOW SPEED")));
    // The lines are counted here so the final check covers only what the speed check and speed
    // calibration logged.
    const qsizetype linesBefore = log.lines().size();

    prepare(true, true, false);
    ASSERT_TRUE(drive.command(Motor::RunSpeedCheck, 0, 0));
    // The speed check shrinks to one step of 15 s at 1500, in place of 30 s at 5000.
    EXPECT_EQ(sentPackets(), (QList<QPair<uint16_t, QByteArray>>{{949, runSequence(0, {{15, 1500}})}}));
    prepare(true, true, false);
    ASSERT_TRUE(drive.command(Motor::RunSpeedCal, 10500, 600));
    // Speed calibration still sends its own arguments unchanged, as it does without devSpeed.
    EXPECT_EQ(sentPackets(), (QList<QPair<uint16_t, QByteArray>>{{949, runSequence(1, {{600, 10500}})}}));
    EXPECT_TRUE(log.lines().mid(linesBefore).filter(QStringLiteral("RUNNING AT SLOW SPEED")).isEmpty());
}

TEST(MotorFactory, MakesTheChipDriveForTypeOneTheBoardDriveForTypeTwoAndNothingForUnknownTypes)
{
    // factory returns an owned pointer or null, so the results are held in unique_ptr. Types 0 and
    // 3 give null.
    std::unique_ptr<Motor> chip(Motor::factory(QStringLiteral("motor"), Motor::MotionChip));
    EXPECT_NE(dynamic_cast<MotorController*>(chip.get()), nullptr);
    std::unique_ptr<Motor> board(Motor::factory(QStringLiteral("motor"), Motor::MotorBoard));
    ASSERT_NE(dynamic_cast<OxelMotor*>(board.get()), nullptr);
    // The static_cast relies on the ASSERT above, which stopped the test if the result was not an
    // OxelMotor.
    EXPECT_EQ(static_cast<OxelMotor*>(board.get())->name, QStringLiteral("motor"));
    EXPECT_EQ(Motor::factory(QStringLiteral("motor"), Motor::type(0)), nullptr);
    EXPECT_EQ(Motor::factory(QStringLiteral("motor"), Motor::type(3)), nullptr);
}

}  // namespace
