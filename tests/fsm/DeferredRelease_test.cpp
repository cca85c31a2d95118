// The shared clean-up owner: objects kept while a pool task or the camera may use them, released
// in their order once neither does.
#include "fsm/DeferredRelease.h"

#include "machine/devices/DeviceFixture.h"
#include "support/CameraRig.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <vector>

namespace {

// The upper bound for each waitUntil below; it only ends a hung wait.
constexpr int WAIT_MS = HANG_BOUND_MS;

// Notes its name in `released` when it goes.
struct Tracked {
    // Keeps a reference to the test's vector, which must outlive every Tracked it holds.
    Tracked(std::vector<std::string>& log, std::string tag) : released(log), name(std::move(tag)) {}
    // Appends on destruction, so the vector's order is the order of release.
    ~Tracked() { released.push_back(name); }
    std::vector<std::string>& released;
    std::string name;
};

// An analysis that draws on a pool of its creator's: the pool must outlive it.
struct Pool {
    bool alive = true;
    ~Pool() { alive = false; }
};
struct Analysis {
    explicit Analysis(Pool& p) : pool(p) {}
    // Records whether the pool was still alive when the analysis went. The test needs the analysis
    // to be released before the pool.
    ~Analysis() { poolAliveAtRelease = pool.alive; }
    Pool& pool;
    // Static, so the verdict survives the Analysis; the test sets it to false before use.
    static inline bool poolAliveAtRelease = false;
};

// A pool task that ends only when the test lets it.
std::unique_ptr<PoolTask<int>> blockedTask(std::latch& gate)
{
    // The task captures the latch by reference and returns only after the test counts it down, so
    // the latch must outlive the task.
    return std::make_unique<PoolTask<int>>(runOnPool([&gate] {
        gate.wait();
        return 1;
    }));
}

}  // namespace

TEST(DeferredRelease, NothingInUseIsReleasedAtOnceInTheOrderGiven)
{
    std::vector<std::string> released;
    DeferredRelease owner;
    auto finished = std::make_unique<PoolTask<int>>(runOnPool([] { return 2; }));
    // The task has already ended and there is no camera, so the holding can be released inside
    // release() itself.
    finished->wait();
    owner.release(DeferredRelease::Holding()
                      .afterTask(std::move(finished))
                      .afterCamera(nullptr)
                      .own(std::make_unique<Tracked>(released, "first"))
                      .own(std::unique_ptr<Tracked>())
                      .own(std::make_unique<Tracked>(released, "second")));
    EXPECT_EQ(released, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(owner.pending(), 0);
}

TEST(DeferredRelease, ARunningTaskKeepsItsObjectsUntilAPollAfterItsEnd)
{
    LogCapture log;
    std::vector<std::string> released;
    std::latch gate(1);
    DeferredRelease owner;
    auto pool = std::make_unique<Pool>();
    auto analysis = std::make_unique<Analysis>(*pool);
    Analysis::poolAliveAtRelease = false;
    owner.release(DeferredRelease::Holding()
                      .afterTask(blockedTask(gate))
                      .own(std::move(analysis))
                      .own(std::move(pool))
                      .own(std::make_unique<Tracked>(released, "frame")));
    // pending() counts holdings, not objects: four objects here make one.
    ASSERT_EQ(owner.pending(), 1);
    // Polls made while the task is blocked release nothing.
    owner.poll();
    owner.poll();
    EXPECT_TRUE(released.empty()) << "the task still runs";
    EXPECT_EQ(owner.pending(), 1);

    gate.count_down();
    // waitUntil repeats the poll until the holding is gone or WAIT_MS runs out.
    EXPECT_TRUE(waitUntil([&] {
        owner.poll();
        return owner.pending() == 0;
    }, WAIT_MS));
    // Only the Tracked writes to the log, but the analysis and the pool are released in the same
    // step.
    EXPECT_EQ(released, std::vector<std::string>{"frame"});
    EXPECT_TRUE(Analysis::poolAliveAtRelease) << "the analysis goes before the pool it draws on";
}

TEST(DeferredRelease, HoldingsAreReleasedEachOnItsOwn)
{
    std::vector<std::string> released;
    std::latch first(1);
    std::latch second(1);
    DeferredRelease owner;
    owner.release(DeferredRelease::Holding().afterTask(blockedTask(first)).own(std::make_unique<Tracked>(released, "a")));
    owner.release(DeferredRelease::Holding().afterTask(blockedTask(second)).own(std::make_unique<Tracked>(released, "b")));
    // Only the second task ends, so "b" is released while "a" still waits on its own task.
    second.count_down();
    EXPECT_TRUE(waitUntil([&] {
        owner.poll();
        return owner.pending() == 1;
    }, WAIT_MS));
    EXPECT_EQ(released, std::vector<std::string>{"b"});
    // Lets the first task end; the owner's destruction at scope end waits for it, as the next test
    // shows.
    first.count_down();
}

TEST(DeferredRelease, DestructionWaitsForTheTaskBeforeReleasing)
{
    std::vector<std::string> released;
    std::latch gate(1);
    std::atomic<bool> taskDone{false};
    {
        DeferredRelease owner;
        auto task = std::make_unique<PoolTask<int>>(runOnPool([&] {
            gate.wait();
            taskDone = true;
            return 1;
        }));
        owner.release(DeferredRelease::Holding().afterTask(std::move(task)).own(std::make_unique<Tracked>(released, "x")));
        // The gate opens before the owner is destroyed, so its destructor's wait on the task can
        // end.
        gate.count_down();
    }
    // taskDone is true only if the destructor waited for the task before releasing "x".
    EXPECT_TRUE(taskDone.load());
    EXPECT_EQ(released, std::vector<std::string>{"x"});
}

TEST(DeferredRelease, AReleasedObjectMayHandOverLeftoversOfItsOwn)
{
    std::vector<std::string> released;
    std::latch gate(1);
    std::latch inner(1);
    bool machineReleased = false;
    DeferredRelease owner;
    // An abandoned machine whose own worker still runs when the machine itself is released.
    struct Machine {
        Machine(DeferredRelease& owner, std::latch& innerGate, std::vector<std::string>& log, bool& gone)
            : owner(owner), innerGate(innerGate), log(log), gone(gone)
        {
        }
        DeferredRelease& owner;
        std::latch& innerGate;
        std::vector<std::string>& log;
        bool& gone;
        ~Machine()
        {
            gone = true;
            // Runs from inside the owner's poll: the owner must accept a new holding while it is
            // releasing an old one.
            owner.release(
                DeferredRelease::Holding().afterTask(blockedTask(innerGate)).own(std::make_unique<Tracked>(log, "inner")));
        }
    };
    owner.release(DeferredRelease::Holding()
                      .afterTask(blockedTask(gate))
                      .own(std::make_unique<Machine>(owner, inner, released, machineReleased)));
    gate.count_down();
    EXPECT_TRUE(waitUntil([&] {
        owner.poll();
        return machineReleased;
    }, WAIT_MS));
    // The new holding waits on the machine's worker, which is still blocked on `inner`.
    EXPECT_EQ(owner.pending(), 1) << "the machine's own leftovers wait for its worker";
    EXPECT_TRUE(released.empty());
    inner.count_down();
    EXPECT_TRUE(waitUntil([&] {
        owner.poll();
        return owner.pending() == 0;
    }, WAIT_MS));
    EXPECT_EQ(released, std::vector<std::string>{"inner"});
}

TEST(DeferredRelease, TheCameraKeepsTheFrameUntilItsRunHasEnded)
{
    LogCapture log(LogLevel::OFF);
    CameraRig rig;
    ASSERT_TRUE(rig.start());
    std::latch exposing(1);
    std::latch resume(1);
    // The first sleep of one wait step signals that the camera is exposing and blocks its thread
    // until `resume`. try_wait stays false until that first count-down, and later sleeps return at
    // once.
    rig.camera->setSleep([&](int ms) {
        if (ms == OxelCamera::WAIT_STEP_MS && exposing.try_wait() == false) {
            exposing.count_down();
            resume.wait();
        }
    });
    std::vector<std::string> released;
    DeferredRelease owner;
    auto frame = std::make_unique<RawImage>(CameraRig::LABEL_WIDTH, CameraRig::LABEL_HEIGHT, CameraRig::LABEL_ROW,
                                            CameraRig::LABEL_COL, rig.environment);
    rig.camera->acquireImage(rig.file, frame.get(), 2, true);
    // The camera is now held mid-run, so the holding below must wait for it.
    exposing.wait();
    owner.release(DeferredRelease::Holding()
                      .afterCamera(rig.camera.get())
                      .own(std::move(frame))
                      .own(std::make_unique<Tracked>(released, "frame")));
    owner.poll();
    EXPECT_EQ(owner.pending(), 1) << "the camera is still exposing";
    resume.count_down();
    EXPECT_TRUE(waitUntil([&] {
        owner.poll();
        return owner.pending() == 0;
    }, WAIT_MS));
    EXPECT_EQ(released, std::vector<std::string>{"frame"});
    // The camera's run completes its save only because the frame was kept until then.
    EXPECT_TRUE(rig.camera->imageSaveComplete());
}

TEST(DeferredRelease, ACameraThatIsGoneUsesNothing)
{
    std::vector<std::string> released;
    DeferredRelease owner;
    auto camera = std::make_unique<OxelCamera>(QStringLiteral("camera"));
    DeferredRelease::Holding holding;
    holding.afterCamera(camera.get()).own(std::make_unique<Tracked>(released, "frame"));
    // The camera is destroyed before release, so the holding must treat it as using nothing and
    // release "frame" at once.
    camera.reset();
    owner.release(std::move(holding));
    EXPECT_EQ(released, std::vector<std::string>{"frame"});
}
