// The motor-board drive against the simulated motor board over a pseudo-terminal, in board time
// at a high time scale: a whole centrifuge profile, positions, the scene following the rotor.
#include "machine/motor/motorjux/OxelMotor.h"

#include "SimTime.h"
#include "boards/SimMotorBoard.h"
#include "ifinder/RawImage.h"
#include "machine/devices/DeviceFixture.h"
#include "machine/link/LinkFixture.h"
#include "machine/motor/MotorTestSupport.h"
#include "scene/RotorScene.h"
#include "scene/SceneFollower.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>

namespace {

constexpr double TIME_SCALE = 400;

// The drive's wall clock running at the simulator's time scale, so its countdown follows the
// board's time.
class ScaledWallClock {
public:
    time_t operator()() const
    {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        return EPOCH + time_t(elapsed * SimTime::scale());
    }

private:
    static constexpr time_t EPOCH = 1'700'000'000;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// A flat tube picture of `value`, so the published scene shows which class is in the rotor.
TubeRender flat(unsigned short value)
{
    return [value](quint32, RawImage& frame) {
        for (int i = 0; i < frame.getWidth() * frame.getHeight(); ++i)
            frame.append(value);
        frame.setBayer(RawImage::bayerForWindow(frame.getFirstRow(), frame.getFirstCol()));
    };
}

int publishedValue()
{
    if (!QFile::exists(RotorScene::publishedPath()))
        return -1;
    ImageEnvironment env;
    RawImage frame(RotorScene::publishedPath(), env);
    return frame.getPixels()->value(0, 0);
}

class SimMotorDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimTime::setScale(TIME_SCALE);
        takeRunStepEvents();
        ASSERT_TRUE(program.connected);
        drive.setLink(program.link.get());
        drive.init();
        scene.classes().addTube(QStringLiteral("unspun"), flat(100), QStringLiteral("spun"));
        scene.classes().addTube(QStringLiteral("spun"), flat(2000));
        QString error;
        ASSERT_TRUE(scene.setTubeClass(QStringLiteral("unspun"), 1, error)) << error.toStdString();
        board.rotorDrive.setObserver(SceneFollower::observer(scene, sceneLock));
    }
    void TearDown() override
    {
        SimTime::setScale(1);
        takeRunStepEvents();
    }

    bool completes(Motor::MotorCommand code)
    {
        return waitUntil([&] { return drive.commandComplete(code); });
    }
    // The value of the tube the scene holds, as the camera shows it at the tube window; the rotor
    // at rest between the windows shows the camera neither, so the view is turned there and back.
    int sceneValue()
    {
        std::lock_guard locker(sceneLock);
        QString error;
        const RotorScene::View was = scene.view();
        EXPECT_TRUE(scene.setView(RotorScene::View::Tube, error)) << error.toStdString();
        const int value = publishedValue();
        EXPECT_TRUE(scene.setView(was, error)) << error.toStdString();
        return value;
    }
    RotorScene::View sceneView()
    {
        std::lock_guard locker(sceneLock);
        return scene.view();
    }

    LogCapture log{LogLevel::INFO};
    ScopedRoot root;
    std::mutex sceneLock;
    RotorScene scene;
    SimMotorBoard board;
    ProgramLink program{QStringLiteral("motor"), QStringLiteral("/dev/ttyACM1"), OxelMotor::LINK_ID};
    ScaledWallClock clock;
    OxelMotor drive{QStringLiteral("motor"), [this] { return clock(); }};
    FaultRecorder faults{drive};
};

TEST_F(SimMotorDriveTest, CentrifugeProfileRunsAgainstTheBoardWithAnEventAtEachStep)
{
    ASSERT_TRUE(drive.command(Motor::CaptureIndex, 0, 0));
    ASSERT_TRUE(completes(Motor::CaptureIndex));
    EXPECT_TRUE(drive.motorIndexed.load());
    EXPECT_EQ(drive.position(), 1);

    ASSERT_TRUE(drive.command(Motor::RunProfile, 0, 0));
    int events = 0;
    ASSERT_TRUE(waitUntil([&] { return (events += takeRunStepEvents()) > 0; }));
    // The whole sequence: 340 s of board time, counted down on the drive's clock.
    EXPECT_GE(drive.runTimeRemaining(), 300);
    EXPECT_LE(drive.runTimeRemaining(), 340);
    EXPECT_EQ(sceneValue(), 100);
    // The spin speed, reported when the board is at speed.
    EXPECT_TRUE(waitUntil([&] { return drive.speed() == 11000; }));
    const int remainingInSpin = drive.runTimeRemaining();
    EXPECT_LE(remainingInSpin, 316);
    EXPECT_GT(remainingInSpin, 0);
    ASSERT_TRUE(completes(Motor::RunProfile));
    events += takeRunStepEvents();
    // Mix, spin and the stop step the board adds.
    EXPECT_EQ(events, 3);
    EXPECT_EQ(drive.runTimeRemaining(), 0);
    EXPECT_EQ(drive.speed(), 0);
    EXPECT_FALSE(drive.motorIndexed.load());
    EXPECT_FALSE(drive.speedCheckError());
    // The run spun the tube in the simulator's scene.
    EXPECT_TRUE(waitUntil([&] { return sceneValue() == 2000; }));
    EXPECT_TRUE(faults.faults().isEmpty());
}

TEST_F(SimMotorDriveTest, PositionsReachTheBoardAndTheSceneFacesWhereTheRotorStops)
{
    ASSERT_TRUE(drive.command(Motor::CaptureIndex, 0, 0));
    ASSERT_TRUE(completes(Motor::CaptureIndex));
    ASSERT_TRUE(drive.command(Motor::GoToPosition, RotorScene::LABEL_POSITION, 5));
    ASSERT_TRUE(completes(Motor::GoToPosition));
    EXPECT_EQ(drive.position(), RotorScene::LABEL_POSITION);
    EXPECT_EQ(board.rotorDrive.position(), RotorScene::LABEL_POSITION);
    EXPECT_EQ(sceneView(), RotorScene::View::Label);

    ASSERT_TRUE(drive.command(Motor::GetPosition, 0, 0));
    ASSERT_TRUE(completes(Motor::GetPosition));
    EXPECT_EQ(drive.position(), RotorScene::LABEL_POSITION);
    EXPECT_TRUE(drive.motorIndexed.load());

    ASSERT_TRUE(drive.command(Motor::GoToPosition, RotorScene::TUBE_POSITION, 20));
    ASSERT_TRUE(completes(Motor::GoToPosition));
    EXPECT_EQ(sceneView(), RotorScene::View::Tube);

    ASSERT_TRUE(drive.command(Motor::Abort, 0, 0));
    ASSERT_TRUE(completes(Motor::Abort));
    EXPECT_TRUE(drive.isEnabled());
    EXPECT_TRUE(faults.faults().isEmpty());
}

TEST_F(SimMotorDriveTest, TheBoardRefusesASequenceItCannotRun)
{
    ASSERT_TRUE(drive.command(Motor::CaptureIndex, 0, 0));
    ASSERT_TRUE(completes(Motor::CaptureIndex));
    ASSERT_TRUE(drive.command(Motor::RunSpeedCal, 12101, 60));
    ASSERT_TRUE(waitUntil([&] { return !drive.busy.load(); }));
    EXPECT_TRUE(drive.failed.load());
    EXPECT_FALSE(drive.commandComplete(Motor::RunSpeedCal));
    // The fault follows the report that released the drive.
    EXPECT_TRUE(waitUntil([&] { return !faults.codes().isEmpty(); }));
    EXPECT_EQ(faults.codes(), QList<int>{252});
    EXPECT_EQ(sceneValue(), 100);
}

TEST_F(SimMotorDriveTest, ShortReportsFromTheBoardAreLoggedAndIgnored)
{
    const struct {
        uint16_t type;
        QByteArray payload;
        int needs;
    } cases[] = {
        {948, bytesOf({1, 0}), 4}, {950, bytesOf({1, 0, 0, 0}), 6}, {951, bytesOf({7}), 2},
        {952, bytesOf({4}), 2},    {953, bytesOf({5, 0, 1}), 4},
    };
    for (const auto& c : cases) {
        board.link().send(c.type, c.payload);
        const QString line = QStringLiteral("motor: short packet dropped: type = %1, length = %2, needs %3")
                                 .arg(c.type)
                                 .arg(c.payload.size())
                                 .arg(c.needs);
        EXPECT_TRUE(waitUntil([&] { return log.contains(line); })) << line.toStdString();
    }
    EXPECT_EQ(drive.position(), 0);
    EXPECT_EQ(drive.speed(), 0);
    EXPECT_FALSE(drive.failed.load());
    EXPECT_FALSE(drive.motorIndexed.load());
    EXPECT_EQ(takeRunStepEvents(), 0);
    // The link goes on carrying whole reports.
    ASSERT_TRUE(drive.command(Motor::CaptureIndex, 0, 0));
    ASSERT_TRUE(completes(Motor::CaptureIndex));
    EXPECT_EQ(drive.position(), 1);
    EXPECT_TRUE(faults.faults().isEmpty());
}

}  // namespace
