// The self test's tube check against the simulated camera and the scene in the rotor: what it
// finds, the bypass, the copies, an aborted acquisition and the lid opened mid-way.
#include "TubeMachineRig.h"

#include "fsm/PostTubeCheckFsm.h"
#include "ifinder/FullAnalysis.h"

#include <QDir>

#include <functional>
#include <latch>

namespace {

using Cmd = RecordingMotor::Command;

// Tests the tube check on its own. image() is the path where the check saves its camera image.
class PostTubeCheck : public TubeMachineRig {
protected:
    QString image() const { return PathRoot::map(QStringLiteral("/root/data/postTube.raw")); }
    // Wraps the rig's tickUntil() with a condition on the machine's current state. exitCode
    // carries what the machine gave.
    static bool tickUntilState(PostTubeCheckFsm& machine, int state, int& exitCode)
    {
        return tickUntil(machine, [&] { return machine.currentState() == state; }, exitCode);
    }
};

// Of the five scenes, only the empty rotor yields NO_TUBE. Each case deletes the old image and
// clears the motor's commands, so the single move and the saved image belong to that case.
TEST_F(PostTubeCheck, OnlyAnEmptyRotorPasses)
{
    const struct {
        const char* tube;
        int exitCode;
    } cases[] = {
        {"empty_rotor", PostTubeCheckFsm::NO_TUBE},   {"spun_tube", PostTubeCheckFsm::NOT_EMPTY},
        {"unspun_tube", PostTubeCheckFsm::NOT_EMPTY}, {"reference_tube", PostTubeCheckFsm::NOT_EMPTY},
        {"cal_rod", PostTubeCheckFsm::NOT_EMPTY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tube);
        QFile::remove(image());
        setTube(QLatin1String(c.tube));
        motor.commands.clear();
        // Counting this line before and after each run shows that only the empty rotor logs it,
        // and only once.
        const auto emptyRotorLines = [&] { return log.lines().filter(QStringLiteral("PTC Result: 8")).size(); };
        const qsizetype before = emptyRotorLines();
        auto machine = make<PostTubeCheckFsm>();
        EXPECT_EQ(tickToEnd(*machine), c.exitCode);
        EXPECT_EQ(motor.commands, (QList<Cmd>{{Motor::GoToPosition, RotorScene::TUBE_POSITION, 20}}));
        EXPECT_TRUE(QFile::exists(image()));
        EXPECT_EQ(emptyRotorLines() - before, c.exitCode == PostTubeCheckFsm::NO_TUBE ? 1 : 0);
        EXPECT_TRUE(faults.isEmpty());
    }
}

// With the bypass on, the machine ends on its second tick with NO_TUBE even with a spun tube in
// the rotor. It sends no motor command and saves no image.
TEST_F(PostTubeCheck, TheBypassReportsAnEmptyRotorOnItsSecondTickWithoutAnImage)
{
    configure("<fsm.post.tubeCheck.bypass value=\"true\"/>\n");
    setTube(QStringLiteral("spun_tube"));
    auto machine = make<PostTubeCheckFsm>();
    int exitCode = -1;
    EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_RUNNING);
    EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_DONE);
    EXPECT_EQ(exitCode, PostTubeCheckFsm::NO_TUBE);
    EXPECT_TRUE(motor.commands.isEmpty());
    EXPECT_FALSE(QFile::exists(image()));
}

// Both copies are enabled, but only the internal storage's copy is expected to appear. The check
// still ends with NO_TUBE, and that copy must match the saved image byte for byte.
TEST_F(PostTubeCheck, CopiesGoToTheConfiguredStoragesAndAMissingOneDoesNotStopTheCheck)
{
    configure("<camera.usb.internal value=\"true\"/>\n<camera.usb.external value=\"true\"/>\n");
    setTube(QStringLiteral("empty_rotor"));
    root.makeDir(QStringLiteral("/mnt/storage"));
    auto machine = make<PostTubeCheckFsm>();
    EXPECT_EQ(tickToEnd(*machine), PostTubeCheckFsm::NO_TUBE);
    EXPECT_EQ(rawFiles(Oxel::INTERNAL_USB_PATH), QStringList{QStringLiteral("postTube.raw")});
    EXPECT_FALSE(QDir(PathRoot::map(Oxel::EXTERNAL_USB_PATH)).exists()) << "no stick";
    QFile copy(PathRoot::map(Oxel::INTERNAL_USB_PATH + QStringLiteral("postTube.raw")));
    QFile saved(image());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), saved.readAll());
}

// A bad nibble five rows and five columns into the tube window aborts the acquisition. The machine
// then stays in UNMAPPED_STATE without ending.
TEST_F(PostTubeCheck, AnAbortedAcquisitionLeavesTheMachineRaising816OnEveryTick)
{
    SimFrameStore::Faults badPixel;
    badPixel.badNibbleRow = RotorScene::TUBE_WINDOW.firstRow + 5;
    badPixel.badNibbleCol = RotorScene::TUBE_WINDOW.firstCol + 5;
    frameStore().faults = badPixel;
    setTube(QStringLiteral("empty_rotor"));
    auto machine = make<PostTubeCheckFsm>();
    int exitCode = -1;
    ASSERT_TRUE(tickUntilState(*machine, FsmBase::UNMAPPED_STATE, exitCode));
    for (int tick = 1; tick <= 3; ++tick) {
        EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_RUNNING);
        // QList<int>(tick, 816) is tick copies of 816, so each tick must add exactly one fault.
        EXPECT_EQ(faults, QList<int>(tick, 816));
    }
    EXPECT_EQ(log.lines().filter(QStringLiteral("STATE FAULT: Bad state = -99")).size(), 3);
}

TEST_F(PostTubeCheck, TheLidOpenedWhileTheCameraExposesStopsTheCameraAndTheLamp)
{
    std::latch exposing(1);
    std::latch resume(1);
    // On its first wait step, the camera's sleep hook signals exposing and blocks on resume. This
    // holds the camera mid-exposure while the lid is opened.
    camera.setSleep([&](int ms) {
        if (ms == OxelCamera::WAIT_STEP_MS && !exposing.try_wait()) {
            exposing.count_down();
            resume.wait();
        }
    });
    setTube(QStringLiteral("empty_rotor"));
    auto machine = make<PostTubeCheckFsm>();
    int exitCode = -1;
    // Ticks the machine until the camera has reached that blocked wait.
    ASSERT_TRUE(waitUntil([&] {
        machine->fsm(NO_MSG, exitCode);
        return exposing.try_wait();
    }, BOARD_WAIT_MS));
    ASSERT_TRUE(setLid(true));
    EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_DONE);
    EXPECT_EQ(exitCode, PostTubeCheckFsm::DOOR_OPEN);
    EXPECT_EQ(faults, QList<int>{603});
    // The camera is let go only after the machine has ended. The machine is then deleted and the
    // camera thread is waited for, before the aborted acquisition, the missing image and the lamp
    // at 0 are checked.
    resume.count_down();
    machine.reset();
    ASSERT_TRUE(waitUntil([&] { return !camera.isRunning(); }, BOARD_WAIT_MS));
    camera.wait();
    // A no-op hook replaces the one that captures this test's local latches by reference.
    camera.setSleep([](int) {});
    EXPECT_TRUE(camera.imageAcquisitionAborted());
    EXPECT_FALSE(QFile::exists(image())) << "no image saved after the lid opened";
    EXPECT_TRUE(boardCaughtUp());
    EXPECT_EQ(instrument.ioDevices.lampLevel(), 0);
}

TEST_F(PostTubeCheck, TheLidOpenedWhileTheWorkerClassifiesEndsAtOnceAndLeavesTheAnalysisHeld)
{
    // Every pool thread is busy, so the classification cannot have begun when the lid opens.
    std::latch poolFree(1);
    // One blocker per pool thread, each waiting on poolFree, so no new pool work can start.
    std::vector<PoolTask<int>> blockers;
    for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i)
        blockers.push_back(runOnPool([&poolFree] {
            poolFree.wait();
            return 0;
        }));
    setTube(QStringLiteral("spun_tube"));
    auto machine = make<PostTubeCheckFsm>();
    int exitCode = -1;
    const bool reached = tickUntilState(*machine, PostTubeCheckFsm::PTC_CHECK, exitCode);
    // The lid checks run only when PTC_CHECK was reached. The pool is then freed on every path
    // before the ASSERT can leave the test.
    if (reached) {
        machine->fsm(NO_MSG, exitCode);
        EXPECT_TRUE(setLid(true));
        EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_DONE);
        EXPECT_EQ(exitCode, PostTubeCheckFsm::DOOR_OPEN);
        machine.reset();
        // One release is pending: the analysis stays held until its worker, queued behind the
        // blockers, has run.
        EXPECT_EQ(DeferredRelease::shared().pending(), 1) << "the analysis waits for its worker";
    }
    poolFree.count_down();
    for (PoolTask<int>& blocker : blockers)
        blocker.wait();
    ASSERT_TRUE(reached);
    EXPECT_EQ(faults, QList<int>{603});
}

}  // namespace
