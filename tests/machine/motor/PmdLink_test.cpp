// The chip's serial link against the simulated motion chip: sequences, retries, faults, stop.
#include "machine/motor/motorpmd/MotorController.h"
#include "machine/motor/motorpmd/PmdBatchCommand.h"
#include "machine/motor/motorpmd/PmdInitList.h"
#include "machine/motor/motorpmd/PmdSio.h"

#include "MotorTestSupport.h"
#include "boards/SimMotionChip.h"
#include "camera/SimGpioTree.h"
#include "machine/devices/DeviceFixture.h"
#include "support/FaultLog.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"
#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QThread>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The drive with its link started on the simulated chip, whose clock the test moves; the link
// waits on a clock that moves only while the chip has nothing left to answer.
class PmdLinkTest : public ::testing::Test {
protected:
    PmdLinkTest() { SimGpioTree::create(); }

    void startDrive()
    {
        ASSERT_TRUE(chip.isOpen());
        ASSERT_TRUE(drive.init());
    }
    // Posts `sequence` and waits for the link to finish it and the chip to have told its observer
    // of what the sequence did; true when it did not fail.
    bool run(PmdCmdSequence* sequence)
    {
        EXPECT_TRUE(drive.sio->send(sequence));
        EXPECT_TRUE(drive.sio->await(HANG_BOUND_MS));
        EXPECT_TRUE(chipSettled(chip));
        return !sequence->failed();
    }
    void advance(double seconds) { chipSeconds.store(chipSeconds.load() + seconds); }
    QList<int> faultCodes() const
    {
        QList<int> codes;
        for (const auto& fault : loggedFaults(log))
            codes.append(fault.first);
        return codes;
    }
    int framesOf(const QList<QByteArray>& frames, int opcode) const
    {
        int count = 0;
        for (const QByteArray& frame : frames)
            count += uint8_t(frame[3]) == opcode;
        return count;
    }
    QByteArray lineLevel(int pin) const
    {
        QFile file(PathRoot::map(QStringLiteral("/sys/class/gpio/gpio%1/value").arg(pin)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    ScopedRoot root;
    LogCapture log;
    std::atomic<double> chipSeconds{0};
    SimMotionChip chip{[this] { return chipSeconds.load(); }};
    // Set, the link's clock stands still: its waits end only on what they wait for, or a stop.
    std::atomic<bool> linkTimeHeld{false};
    MotorController drive{nullptr, chipLinkClock([this] { return !linkTimeHeld.load() && chip.isIdle(); })};
};

// A link whose poll of the port always fails.
class FailingPollLink : public PmdSio {
public:
    FailingPollLink() : PmdSio("MC58", "/dev/ttyS2") {}
    ~FailingPollLink() override
    {
        stop();
        wait();
    }

protected:
    int pollPort(int) override
    {
        errno = EINVAL;
        return -1;
    }
};

// The chip's initialisation list: opcode and data of each frame, in sending order.
const char* const INIT_FRAMES[] = {
    "65 00 31", "11 00 00 00 00", "90 00 00 00 00", "91 00 00 00 00", "10 00 00 00 00",
    "4d 00 00 00 00", "1a", "12 c0 00", "48 00 00 00 07", "02 00 07", "13 00 00 00 00",
    "97 00 0f 42 40", "aa 3d 09", "bc 00 05", "a8 00 00", "be 00 00", "6a 00 00 00 00", "8d 00 00",
    "da 00 00", "de 00 01 00 01", "a0 00 01", "14 00 00 00 00", "25 00 00", "26 00 00", "27 00 00",
    "9e 00 00", "95 00 00 03 e8", "9c 00 80", "2b 00 00", "93 00 00", "0f 00 00", "06 7f ff",
    "77 00 00", "dc 00 01", "eb 00 00", "2f 00 00", "a2 00 00", "e0 00 03", "d8 00 00", "75 00 01",
    "e2 00 00", "e8 00 01", "e4 00 00", "72 00 00", "e6 00 00", "d6 00 00 00 00 00 00",
    "d6 00 01 00 00 00 00", "d4 00 00 00 00", "d4 00 01 00 00", "0c 13 88", "04 00 00 00 00",
    "04 00 01 00 00", "04 00 02 00 00", "04 00 03 00 00", "04 00 04 00 00", "04 00 05 00 00",
    "04 00 06 00 00", "04 01 00 00 00", "04 01 01 00 00", "04 01 02 00 00", "04 01 03 00 00",
    "04 01 04 00 00", "04 01 05 00 00", "04 01 06 00 00", "0a 00 00", "5e 00 00 00 00",
    "5e 00 01 7f ff", "45 00 00 00 00 00 00", "48 00 01 00 08", "48 00 02 00 08", "48 00 03 00 05",
    "65 00 33", "1a", "34 fe ff",
};

// A frame as the chip takes it: 00, checksum, 00, opcode, data, all bytes summing to 0 mod 256.
QByteArray chipFrame(const char* opcodeAndData)
{
    const QByteArray body = QByteArray::fromHex(opcodeAndData);
    QByteArray frame = QByteArray(1, '\0') + QByteArray(1, '\0') + QByteArray(1, '\0') + body;
    unsigned sum = 0;
    for (const char byte : frame)
        sum += uint8_t(byte);
    frame[1] = char(uint8_t(256 - sum % 256));
    return frame;
}

}  // namespace

TEST_F(PmdLinkTest, InitialisationBatchReachesTheChipWholeAndChecksummed)
{
    startDrive();
    chip.takeFrames();
    ASSERT_TRUE(run(&drive.seqInitialize));
    const QList<QByteArray> frames = chip.takeFrames();
    ASSERT_EQ(std::size(INIT_FRAMES), 74u);
    ASSERT_EQ(frames.size(), 74);
    qsizetype written = 0;
    for (int i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].toHex(' '), chipFrame(INIT_FRAMES[i]).toHex(' ')) << "frame " << i + 1;
        written += frames[i].size();
    }
    EXPECT_EQ(written, 518);
    EXPECT_EQ(frames.first().toHex(' '), QByteArray("00 6a 00 65 00 31"));
    EXPECT_TRUE(chip.isOutputOn());
    EXPECT_EQ(lineLevel(101), "1");
    EXPECT_EQ(lineLevel(102), "1");
    EXPECT_TRUE(faultCodes().isEmpty());
}

// The line starts as a terminal would have it (cooked, echoing, 9600 baud); the program's
// opening makes it raw 57600 8N1 with reads that return on the first byte.
TEST_F(PmdLinkTest, OpeningTheLineSetsItRaw57600EightNoParityOneStop)
{
    const int fd = ::open(QFile::encodeName(PathRoot::map(QString::fromLatin1(SimMotionChip::DEVICE))).constData(),
                          O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios cooked{};
    ASSERT_EQ(::tcgetattr(fd, &cooked), 0);
    cooked.c_iflag |= INLCR | IGNCR | ICRNL | IXON | IXANY | IXOFF;
    cooked.c_oflag |= OPOST;
    cooked.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
    cooked.c_cflag = (cooked.c_cflag & ~(CSIZE | CLOCAL)) | CS7 | PARENB | CSTOPB;
    cooked.c_cc[VMIN] = 0;
    cooked.c_cc[VTIME] = 5;
    cfsetispeed(&cooked, B9600);
    cfsetospeed(&cooked, B9600);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &cooked), 0);
    ::close(fd);

    startDrive();
    ASSERT_TRUE(run(&drive.seqGetActualPosition));
    const termios line = chip.lineSettings();
    EXPECT_EQ(cfgetispeed(&line), speed_t(B57600));
    EXPECT_EQ(cfgetospeed(&line), speed_t(B57600));
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
    EXPECT_EQ(line.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
    EXPECT_EQ(line.c_iflag & (INLCR | IGNCR | ICRNL | IXON | IXANY | IXOFF), tcflag_t(0));
    EXPECT_EQ(line.c_oflag & OPOST, tcflag_t(0));
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ECHOE | ISIG), tcflag_t(0));
    EXPECT_EQ(line.c_cc[VMIN], 1);
    EXPECT_EQ(line.c_cc[VTIME], 0);
}

TEST_F(PmdLinkTest, RejectedBatchMemberFailsTheBatchAtItsIndexAfterOneRetry)
{
    startDrive();
    SimChipFaults faults;
    faults.errorOpcode = 0xDE;  // frame 20 of the list
    chip.setFaults(faults);
    chip.takeFrames();
    EXPECT_FALSE(run(&drive.seqInitialize));
    EXPECT_EQ(PmdInitList::batch().index(), 19);
    EXPECT_EQ(framesOf(chip.takeFrames(), 0xDE), 2);  // sent twice, then given up
    EXPECT_TRUE(log.contains(QStringLiteral("Attempting to resync")));
    EXPECT_TRUE(log.contains(QStringLiteral("FAILED to send motor command 2 times.")));
    EXPECT_TRUE(faultCodes().isEmpty());  // an error status raises no fault of the link
}

// The chip carries out and answers the frames after a refused one, and those replies reach the
// line only after the refusal: the link drains them before it synchronises, so that none of them
// is taken for the answer to its zero bytes, and the batch goes out again whole and in step.
TEST_F(PmdLinkTest, RefusedBatchWhoseRestIsStillAnsweredIsDrainedAndSentAgainWhole)
{
    startDrive();
    SimChipFaults faults;
    faults.errorOpcode = 0xDE;  // frame 20 of the list
    faults.errorCount = 1;
    chip.setFaults(faults);
    chip.takeFrames();
    EXPECT_TRUE(run(&drive.seqInitialize));
    const QList<QByteArray> frames = chip.takeFrames();
    ASSERT_EQ(frames.size(), 2 * 74);
    for (int i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].toHex(' '), chipFrame(INIT_FRAMES[i % 74]).toHex(' ')) << "frame " << i + 1;
    EXPECT_TRUE(log.contains(QStringLiteral("Attempting to resync")));
    EXPECT_FALSE(log.contains(QStringLiteral("FAILED to send motor command")));
    EXPECT_TRUE(drive.sio->isSynchronized());
    ASSERT_TRUE(run(&drive.seqGetActualPosition));  // the line is in step for what follows
    EXPECT_TRUE(faultCodes().isEmpty());
}

TEST_F(PmdLinkTest, ErrorStatusOnceIsRetriedAndTheSequenceGoesOn)
{
    startDrive();
    SimChipFaults faults;
    faults.errorOpcode = 0x37;
    faults.errorCount = 1;
    chip.setFaults(faults);
    ASSERT_TRUE(run(&drive.seqInitialize));
    chip.takeFrames();
    EXPECT_TRUE(run(&drive.seqGetMotionStatus));
    const QList<QByteArray> frames = chip.takeFrames();
    EXPECT_EQ(framesOf(frames, 0x37), 2);
    EXPECT_EQ(framesOf(frames, 0x99), 1);  // the command after it was sent
    EXPECT_FALSE(log.contains(QStringLiteral("FAILED to send motor command")));
}

TEST_F(PmdLinkTest, FailureSwitchesGiveTheirFaultsWithoutHanging)
{
    const struct {
        const char* what;
        SimChipFaults faults;
        QList<int> codes;
    } cases[] = {
        {"no reply", [] { SimChipFaults f; f.silent = true; return f; }(), {204, 204}},
        {"short reply", [] { SimChipFaults f; f.shortOpcode = 0xA6; return f; }(), {204, 204}},
        {"no synchronisation answer", [] { SimChipFaults f; f.silent = true; f.noSyncAnswer = true; return f; }(),
         {204, 202}},
    };
    startDrive();
    ASSERT_TRUE(run(&drive.seqInitialize));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = int(faultCodes().size());
        chip.setFaults(c.faults);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(run(&drive.seqGetMotionStatus));
        EXPECT_LT(timer.elapsed(), 3000);
        EXPECT_EQ(faultCodes().mid(before), c.codes);
        chip.setFaults({});
        ASSERT_TRUE(run(&drive.seqGetMotionStatus));  // the link recovers once the chip does
    }
}

TEST_F(PmdLinkTest, ReplyChecksumIsNotCheckedSoAWrongOneChangesNothing)
{
    startDrive();
    ASSERT_TRUE(run(&drive.seqInitialize));
    ASSERT_TRUE(run(drive.gotoPosition(0.5f, 8.526667f, 8.526667f, 1000)));
    advance(10);
    ASSERT_TRUE(run(&drive.seqGetMotionStatus));
    const int32_t position = drive.cmdGetActualPosition.value;
    const int32_t activity = drive.cmdGetActivityStatus.value;
    SimChipFaults faults;
    faults.badChecksum = true;
    chip.setFaults(faults);
    ASSERT_TRUE(run(&drive.seqGetMotionStatus));
    EXPECT_EQ(drive.cmdGetActualPosition.value, position);
    EXPECT_EQ(drive.cmdGetActivityStatus.value, activity);
    EXPECT_EQ(position, 1000);
    EXPECT_TRUE(faultCodes().isEmpty());
}

TEST_F(PmdLinkTest, SendWhilePendingIsRefused)
{
    startDrive();
    SimChipFaults faults;
    faults.silent = true;
    chip.setFaults(faults);
    ASSERT_TRUE(drive.sio->send(&drive.seqGetActualPosition));
    EXPECT_TRUE(drive.sio->isPending());
    EXPECT_FALSE(drive.sio->send(&drive.seqGetCaptureValue));
    EXPECT_TRUE(drive.sio->await(HANG_BOUND_MS));
    EXPECT_TRUE(drive.seqGetActualPosition.failed());
    EXPECT_FALSE(drive.sio->isPending());
    EXPECT_EQ(framesOf(chip.takeFrames(), 0x36), 0);  // the refused sequence never went out
}

// The link's time stands still here, so none of its waits ends by itself: once the chip has
// refused the command, only stop() ends the thread in the drain before the retry, and a wait that
// missed the stop would hang the test.
TEST_F(PmdLinkTest, StopEndsTheThreadPromptlyInTheMiddleOfRetries)
{
    startDrive();
    ASSERT_TRUE(run(&drive.seqInitialize));  // past the link's first synchronisation, which times out
    chip.takeFrames();
    SimChipFaults faults;
    faults.errorOpcode = 0x37;
    chip.setFaults(faults);
    linkTimeHeld.store(true);
    ASSERT_TRUE(drive.sio->send(&drive.seqGetActualPosition));
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("Attempting to resync")); }));
    drive.sio->stop();
    drive.sio->wait();
    EXPECT_TRUE(drive.seqGetActualPosition.failed());
    EXPECT_FALSE(drive.sio->isPending());
    EXPECT_EQ(framesOf(chip.takeFrames(), 0x37), 1) << "the command was sent again after the stop";
}

TEST_F(PmdLinkTest, PollErrorRaises205AndDoesNotWaitForAnOperator)
{
    FailingPollLink link;
    link.start();
    PmdGetActualPosition get;
    PmdCmdSequence sequence{&get};
    ASSERT_TRUE(link.send(&sequence));
    EXPECT_TRUE(link.await(HANG_BOUND_MS));
    EXPECT_TRUE(sequence.failed());
    EXPECT_TRUE(faultCodes().contains(205));
    EXPECT_TRUE(faultCodes().contains(202));  // the poll fails during synchronisation as well
}

TEST_F(PmdLinkTest, MissingPortRaises201Then202AndDrivesTheLinesHigh)
{
    PmdSio link("MC58", "/dev/ttyS9");
    EXPECT_EQ(faultCodes(), QList<int>{201});
    EXPECT_TRUE(loggedFaults(log).first().second.startsWith(QStringLiteral("port = MC58: ")));
    link.start();
    PmdGetActualPosition get;
    PmdCmdSequence sequence{&get};
    ASSERT_TRUE(link.send(&sequence));
    EXPECT_TRUE(link.await(HANG_BOUND_MS));
    EXPECT_TRUE(sequence.failed());
    EXPECT_EQ(faultCodes().mid(0, 2), (QList<int>{201, 202}));
    EXPECT_FALSE(link.isSynchronized());
    EXPECT_EQ(lineLevel(101), "1");
    EXPECT_EQ(lineLevel(102), "1");
}

// The link is handed openers that only record the files it would open (and fail), so a root
// check gone wrong opens nothing of the host's: under the test's own root they see the port and
// each control line's export file, under the host's "/" nothing.
TEST_F(PmdLinkTest, ASimulatedRunWithoutARootOpensNoPortOfTheHost)
{
    ASSERT_FALSE(Platform::isBoard());
    QStringList opened;
    const PmdSio::Openers recorders{[&opened](const char* device, int) {
                                        opened.append(QString::fromLocal8Bit(device));
                                        errno = ENOENT;
                                        return -1;
                                    },
                                    [&opened](const char* file, const char*) -> FILE* {
                                        opened.append(QString::fromLocal8Bit(file));
                                        errno = ENOENT;
                                        return nullptr;
                                    }};
    {
        PmdSio underItsRoot(MotorController::LINK_NAME, MotorController::PORT, nullptr, recorders);
    }
    const QString exportFile = root.path() + QStringLiteral("/sys/class/gpio/export");
    const QString port = root.path() + QLatin1String(MotorController::PORT);
    EXPECT_EQ(opened.join(QLatin1Char('\n')).toStdString(),
              (exportFile + QLatin1Char('\n') + exportFile + QLatin1Char('\n') + port).toStdString());
    opened.clear();
    const qsizetype faultsBefore = faultCodes().size();

    PathRoot::setRoot(QStringLiteral("/"));
    PmdSio link(MotorController::LINK_NAME, MotorController::PORT, nullptr, recorders);
    PathRoot::setRoot(root.path());
    EXPECT_EQ(opened.join(QLatin1Char('\n')).toStdString(), "");
    // The two control lines have no files either (306 each), then the port fails.
    EXPECT_EQ(faultCodes().mid(faultsBefore), (QList<int>{306, 306, 201}));
    EXPECT_TRUE(log.contains(QStringLiteral("MC58: no device for /dev/ttyS2: a simulated run opens devices only under "
                                            "OXEL_ROOT")));
    link.start();
    PmdGetActualPosition get;
    PmdCmdSequence sequence{&get};
    ASSERT_TRUE(link.send(&sequence));
    EXPECT_TRUE(link.await(HANG_BOUND_MS));
    EXPECT_TRUE(sequence.failed());
    EXPECT_EQ(opened.join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PmdLinkTest, SpeedCheckOnTheChipsSamplesFindsTheSpeedOffset)
{
    const struct {
        double offsetRpm;
        int verdict;
    } cases[] = {{0, MotorSpeedCheck::OK}, {150, MotorSpeedCheck::OVERSPEED}, {-150, MotorSpeedCheck::UNDERSPEED}};
    startDrive();
    ASSERT_TRUE(run(&drive.seqInitialize));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offsetRpm);
        SimChipFaults faults;
        faults.speedOffsetRpm = c.offsetRpm;
        chip.setFaults(faults);
        ASSERT_TRUE(run(drive.rampUp(5000.0f / 60, 8.526667f)));
        drive.speedCheck.init("-", 5000.0f / 60, 50, nullptr);
        drive.speedCheck.initPositionAndTime(drive.cmdGetActualPosition.value, unsigned(drive.cmdGetTime.value));
        advance(12);  // ramp of 9.77 s, then a hold
        ASSERT_TRUE(run(&drive.seqGetRunStatus));
        drive.speedCheck.initPositionAndTime(drive.cmdGetActualPosition.value, unsigned(drive.cmdGetTime.value));
        drive.speedCheck.startChecking();
        int verdict = MotorSpeedCheck::OK;
        for (int i = 0; i < 150 && verdict == MotorSpeedCheck::OK; ++i) {
            advance(0.5);
            ASSERT_TRUE(run(&drive.seqGetRunStatus));
            const int result = drive.speedCheck.monitorSpeed(drive.cmdGetActualPosition.value,
                                                             unsigned(drive.cmdGetTime.value));
            if (result == MotorSpeedCheck::OVERSPEED || result == MotorSpeedCheck::UNDERSPEED)
                verdict = result;
        }
        EXPECT_EQ(verdict, c.verdict);
        EXPECT_NEAR(drive.speedCheck.latestSpeed(), 5000 + c.offsetRpm, 2);
        EXPECT_NE(drive.cmdGetActivityStatus.value & 0x0002, 0);  // at speed
        ASSERT_TRUE(run(drive.rampDownToStop()));
        advance(20);
        ASSERT_TRUE(run(&drive.seqGetMotionStatus));
        EXPECT_NE(drive.cmdGetActivityStatus.value & 0x0080, 0);
    }
}

TEST_F(PmdLinkTest, EventBitsStallAndLostIndexShowInTheReplies)
{
    startDrive();
    ASSERT_TRUE(run(&drive.seqInitialize));
    SimChipFaults faults;
    faults.eventBits = 0x0200;
    chip.setFaults(faults);
    ASSERT_TRUE(run(&drive.seqGetRunStatus));
    EXPECT_EQ(drive.cmdGetEventStatus.value & 0x1F32, 0x0200);

    // The bit stays once its condition is gone, until a reset; a standing one comes back as soon as
    // chip time passes.
    chip.setFaults({});
    ASSERT_TRUE(run(&drive.seqGetRunStatus));
    EXPECT_EQ(drive.cmdGetEventStatus.value & 0x0200, 0x0200);
    PmdCmdSequence resetAll{&drive.cmdResetEventStatus};
    drive.cmdResetEventStatus.set(0xFFFF);
    ASSERT_TRUE(run(&resetAll));
    advance(1);
    ASSERT_TRUE(run(&drive.seqGetRunStatus));
    EXPECT_EQ(drive.cmdGetEventStatus.value & 0x0200, 0);
    chip.setFaults(faults);
    ASSERT_TRUE(run(&resetAll));
    ASSERT_TRUE(run(&drive.seqGetRunStatus));
    EXPECT_EQ(drive.cmdGetEventStatus.value & 0x0200, 0);  // no time has passed since the reset
    advance(1);
    ASSERT_TRUE(run(&drive.seqGetRunStatus));
    EXPECT_EQ(drive.cmdGetEventStatus.value & 0x0200, 0x0200);

    // The capture, armed from the start, takes the first pass of the index (at 700 counts of the
    // rotor) and keeps it through the second until it is read.
    chip.setFaults({});
    std::atomic<int> reached{-1};
    chip.setObserver({[&reached](int counts) { reached.store(counts); }, nullptr});
    ASSERT_TRUE(run(drive.gotoPosition(0.5f, 8.526667f, 8.526667f, 4096)));
    advance(10);
    ASSERT_TRUE(run(&drive.seqGetMotionStatus));
    ASSERT_TRUE(run(&drive.seqGetCaptureValue));
    EXPECT_EQ(drive.cmdGetActualPosition.value, 4096);
    EXPECT_EQ(drive.cmdGetCaptureValue.value, 700);
    EXPECT_EQ(reached.load(), 4096 - 700 - 2048);
    // Read, it captures again: the first pass on the way to 6000.
    ASSERT_TRUE(run(drive.gotoPosition(0.5f, 8.526667f, 8.526667f, 6000)));
    advance(10);
    ASSERT_TRUE(run(&drive.seqGetCaptureValue));
    EXPECT_EQ(drive.cmdGetCaptureValue.value, 700 + 2 * 2048);
    EXPECT_NE(drive.cmdGetEventStatus.value & 0x0008, 0);

    faults = {};
    faults.indexLost = true;
    chip.setFaults(faults);
    ASSERT_TRUE(run(drive.gotoPosition(0.5f, 8.526667f, 8.526667f, 8192)));
    advance(10);
    ASSERT_TRUE(run(&drive.seqGetCaptureValue));
    EXPECT_EQ(drive.cmdGetCaptureValue.value, 700 + 2 * 2048);  // no new capture
    EXPECT_EQ(drive.cmdGetEventStatus.value & 0x0008, 0);

    faults = {};
    faults.stall = true;
    chip.setFaults(faults);
    ASSERT_TRUE(run(drive.gotoPosition(0.5f, 8.526667f, 8.526667f, 9000)));
    advance(30);
    ASSERT_TRUE(run(&drive.seqGetMotionStatus));
    EXPECT_EQ(drive.cmdGetActivityStatus.value & 0x0080, 0);
    EXPECT_EQ(drive.cmdGetActualPosition.value, 8192);
    EXPECT_EQ(drive.cmdGetPositionError.value, 9000 - 8192);
}

// A stalled rotor falls behind its profile; the motion-error event comes once the position error
// passes the limit the drive sent, comes back after a reset while the error stands, and stays away
// once the error is cleared.
TEST_F(PmdLinkTest, PositionErrorPastTheSentLimitRaisesTheMotionErrorEvent)
{
    startDrive();
    ASSERT_TRUE(run(&drive.seqInitialize));
    PmdCmdSequence setLimit{&drive.cmdSetPositionErrorLimit};
    drive.cmdSetPositionErrorLimit.set(2000);
    ASSERT_TRUE(run(&setLimit));
    SimChipFaults faults;
    faults.stall = true;
    chip.setFaults(faults);
    ASSERT_TRUE(run(drive.rampUp(10, 8.526667f)));
    // The profile runs 0.5 x 8.53 rev/s^2 x t^2 ahead of the rotor: 1397 counts at 0.4 s, 4278 at 0.7 s.
    advance(0.4);
    ASSERT_TRUE(run(&drive.seqGetRunStatus));
    EXPECT_NEAR(drive.cmdGetPositionError.value, 1397, 20);
    EXPECT_EQ(drive.cmdGetEventStatus.value & 0x0010, 0);
    advance(0.3);
    ASSERT_TRUE(run(&drive.seqGetRunStatus));
    EXPECT_NEAR(drive.cmdGetPositionError.value, 4278, 20);
    EXPECT_EQ(drive.cmdGetEventStatus.value & 0x0010, 0x0010);
    EXPECT_EQ(drive.cmdGetActualPosition.value, 0);
    PmdCmdSequence resetAll{&drive.cmdResetEventStatus};
    drive.cmdResetEventStatus.set(0xFFFF);
    ASSERT_TRUE(run(&resetAll));
    advance(0.1);
    ASSERT_TRUE(run(&drive.seqGetRunStatus));
    EXPECT_EQ(drive.cmdGetEventStatus.value & 0x0010, 0x0010);
    // Freed, the rotor catches up with its profile; reset, the event stays away.
    chip.setFaults({});
    advance(0.1);
    ASSERT_TRUE(run(&resetAll));
    advance(1);
    ASSERT_TRUE(run(&drive.seqGetRunStatus));
    EXPECT_EQ(drive.cmdGetEventStatus.value & 0x0010, 0);
    EXPECT_EQ(drive.cmdGetPositionError.value, 0);
    EXPECT_GT(drive.cmdGetActualPosition.value, 4278);
}

// With the motor output off the rotor stops at once, and a profile loaded then does not move it.
TEST_F(PmdLinkTest, MotorOutputOffStopsTheRotorAndKeepsItStill)
{
    startDrive();
    ASSERT_TRUE(run(&drive.seqInitialize));
    ASSERT_TRUE(run(drive.rampUp(50, 8.526667f)));
    advance(10);
    ASSERT_TRUE(run(&drive.seqGetMotionStatus));
    ASSERT_NEAR(chip.rpm(), 3000, 1);
    PmdCmdSequence output{&drive.cmdSetOperatingMode};
    drive.cmdSetOperatingMode.set(false);
    ASSERT_TRUE(run(&output));
    EXPECT_EQ(chip.rpm(), 0);
    ASSERT_TRUE(run(&drive.seqGetMotionStatus));
    const int stopped = drive.cmdGetActualPosition.value;
    EXPECT_NE(drive.cmdGetActivityStatus.value & 0x0080, 0);
    EXPECT_EQ(drive.cmdGetPositionError.value, 0);
    ASSERT_TRUE(run(drive.gotoPosition(0.5f, 8.526667f, 8.526667f, stopped + 1000)));
    advance(10);
    ASSERT_TRUE(run(&drive.seqGetMotionStatus));
    EXPECT_EQ(drive.cmdGetActualPosition.value, stopped);
    EXPECT_NE(drive.cmdGetActivityStatus.value & 0x0080, 0);
    // On again, the next move goes.
    drive.cmdSetOperatingMode.set(true);
    ASSERT_TRUE(run(&output));
    ASSERT_TRUE(run(drive.gotoPosition(0.5f, 8.526667f, 8.526667f, stopped + 1000)));
    advance(10);
    ASSERT_TRUE(run(&drive.seqGetMotionStatus));
    EXPECT_EQ(drive.cmdGetActualPosition.value, stopped + 1000);
}

// The observer renders the camera's scene, which can take longer than the link waits for a reply:
// the chip answers all the same, and the move reads as still running until the observer returns.
TEST_F(PmdLinkTest, ASlowObserverHoldsUpNoReplyAndTheMoveEndsOnceItReturns)
{
    startDrive();
    ASSERT_TRUE(run(&drive.seqInitialize));
    // Opened at the end of the test whatever happens, so the chip's destructor is not left waiting.
    auto open = std::make_shared<std::atomic<bool>>(false);
    const std::unique_ptr<void, std::function<void(void*)>> opener(open.get(), [open](void*) { open->store(true); });
    std::atomic<int> reached{-1};
    chip.setObserver({[open, &reached](int counts) {
                          while (!open->load())
                              QThread::msleep(1);
                          reached.store(counts);
                      },
                      nullptr});
    ASSERT_TRUE(run(drive.gotoPosition(0.5f, 8.526667f, 8.526667f, 4096)));
    advance(10);

    ASSERT_TRUE(drive.sio->send(&drive.seqGetMotionStatus));
    ASSERT_TRUE(drive.sio->await(HANG_BOUND_MS));
    ASSERT_FALSE(drive.seqGetMotionStatus.failed());
    EXPECT_EQ(drive.cmdGetActualPosition.value, 4096);
    EXPECT_EQ(drive.cmdGetActivityStatus.value & 0x0080, 0);
    EXPECT_FALSE(chip.isIdle());
    EXPECT_EQ(reached.load(), -1);

    open->store(true);
    ASSERT_TRUE(chipSettled(chip));
    ASSERT_TRUE(run(&drive.seqGetMotionStatus));
    EXPECT_NE(drive.cmdGetActivityStatus.value & 0x0080, 0);
    EXPECT_GE(reached.load(), 0);
}

TEST_F(PmdLinkTest, SpinThatComesToRestIsReportedToTheScene)
{
    startDrive();
    ASSERT_TRUE(run(&drive.seqInitialize));
    std::atomic<int> spins{0};
    chip.setObserver({nullptr, [&spins] { ++spins; }});
    ASSERT_TRUE(run(drive.rampUp(3000.0f / 60, 8.526667f)));
    advance(10);
    ASSERT_TRUE(run(drive.rampDownToStop()));
    advance(10);
    ASSERT_TRUE(run(&drive.seqGetMotionStatus));
    EXPECT_EQ(spins.load(), 0);  // a slow run is no spin
    ASSERT_TRUE(run(drive.rampUp(11000.0f / 60, 8.526667f)));
    advance(30);
    ASSERT_TRUE(run(drive.rampDownToStop()));
    advance(15);
    ASSERT_TRUE(run(&drive.seqGetMotionStatus));
    EXPECT_EQ(spins.load(), 1);
}
