// The image acquisition machine against the simulated camera, lamp and scene in the rotor: the
// stamp, the file, the lid, and each way the camera can end its run.
#include "CameraMachineRig.h"

#include "fsm/AcquireImageFsm.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"

#include <QFile>

#include <algorithm>
#include <latch>

namespace {

using Cmd = RecordingMotor::Command;

// Builds acquisition machines aimed at the scene's tube position, using a lamp level of 400 (the
// level seen during exposure), and records their faults.
class AcquireImage : public CameraMachineRig {
protected:
    std::unique_ptr<AcquireImageFsm> make(int type = TUBE_CHECK_IMAGE)
    {
        auto machine = std::make_unique<AcquireImageFsm>(&oxel.oxel(), RotorScene::TUBE_POSITION, type, &frame, 400, file);
        QObject::connect(machine.get(), &FsmBase::fault,
                         [this](e_fault code, const QString& info) { faults.append({int(code), info}); });
        machine->init();
        return machine;
    }
    // Codes only, as a vector, so they compare directly with the table columns.
    std::vector<int> faultCodes() const
    {
        std::vector<int> codes;
        for (const auto& f : faults)
            codes.push_back(f.first);
        return codes;
    }
    // The board reports the lamp level asynchronously, so the level is polled for up to
    // BOARD_WAIT_MS instead of being read once.
    bool lampAt(int level)
    {
        return waitUntil([&] { return instrument.ioDevices.lampLevel() == level; }, BOARD_WAIT_MS);
    }

    // The number set here must survive the reset that building a machine performs.
    ImageEnvironment environment{QStringLiteral("SN-77"), 44.0};
    // The frame is sized and placed to match the scene's tube window.
    RawImage frame{RotorScene::TUBE_WINDOW.width, RotorScene::TUBE_WINDOW.height, RotorScene::TUBE_WINDOW.firstRow,
                   RotorScene::TUBE_WINDOW.firstCol, environment};
    // The file sits in the data directory under the test's mapped root.
    QString file = root.makeDir(QStringLiteral("/root/data")) + QStringLiteral("/tubecheck.raw");
    QList<QPair<int, QString>> faults;
};

}  // namespace

TEST_F(AcquireImage, TheSceneInTheRotorIsTakenStampedAndSaved)
{
    QString error;
    // The scene is loaded as the spun tube class. On failure, error explains why.
    ASSERT_TRUE(scene.setTubeClass(QStringLiteral("spun_tube"), 7, error)) << error.toStdString();
    // 77 °F is stamped as 25.0 °C. The missing exhaust reading is stamped as 1024.0.
    tempSense.intake = 77;
    tempSense.exhaust = OxelTempSense::NO_READING;
    environment.previouslySpun = true;
    environment.fromFile = true;
    environment.analyzers << QStringLiteral("earlier");
    // Taken to the second just before make, so the test expects the stamp within the same second.
    const QString started = Platform::currentDateTime().toString(QStringLiteral("yyMMddhhmmss"));

    // Building the machine clears the spin, file and analyzer marks and stamps the date.
    auto machine = make();
    EXPECT_FALSE(environment.previouslySpun);
    EXPECT_FALSE(environment.fromFile);
    EXPECT_TRUE(environment.analyzers.isEmpty());
    EXPECT_EQ(environment.numberText, QStringLiteral("SN-77")) << "the reset keeps the number";
    EXPECT_EQ(environment.dateText, started);

    int exitCode = -1;
    // The stamping tick, then the move on the next one.
    ASSERT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_RUNNING);
    EXPECT_EQ(machine->currentState(), AcquireImageFsm::POSITION);
    EXPECT_TRUE(motor.commands.isEmpty());
    EXPECT_DOUBLE_EQ(environment.intakeCTemp, 25.0);
    EXPECT_DOUBLE_EQ(environment.exhaustCTemp, 1024.0);
    // The move is left pending so the machine can be seen waiting on it.
    motor.completeAll = false;
    machine->fsm(NO_MSG, exitCode);
    machine->fsm(NO_MSG, exitCode);
    EXPECT_EQ(motor.commands, (QList<Cmd>{{Motor::GoToPosition, RotorScene::TUBE_POSITION, 20}}));
    EXPECT_EQ(machine->currentState(), AcquireImageFsm::POSITION) << "waits for the move";
    // The lamp stays off for the whole move.
    EXPECT_EQ(instrument.ioDevices.lampLevel(), 0);
    motor.completeAll = true;

    EXPECT_EQ(tickToEnd(*machine), AcquireImageFsm::SAVE_IMAGE);
    EXPECT_TRUE(lampAt(0));
    EXPECT_TRUE(faults.isEmpty());
    EXPECT_TRUE(cameraFaults().empty());
    // The whole run sends a single drive command.
    EXPECT_EQ(motor.commands.size(), 1);

    // The file holds the scene's pixels, and its header the stamp.
    ImageEnvironment published;
    // The scene's published frame is read back as the reference for the saved pixels.
    RawImage sceneFrame(RotorScene::publishedPath(), published);
    ImageEnvironment read;
    RawImage saved(file, read);
    ASSERT_TRUE(saved.readProblem().isEmpty()) << saved.readProblem().toStdString();
    EXPECT_EQ(*saved.getPixels(), *sceneFrame.getPixels());
    EXPECT_EQ(saved.getFirstRow(), 850);
    // yyMMddhhmmss cut to 10 characters leaves yyMMddhhmm: the header drops the seconds.
    EXPECT_EQ(read.dateText, started.left(10)) << "the header keeps the date to the minute";
    EXPECT_DOUBLE_EQ(read.exhaustCTemp, 1024.0);
}

TEST_F(AcquireImage, TheLampShinesOnlyWhileTheCameraExposes)
{
    std::latch exposing(1);
    std::latch resume(1);
    // Runs on the camera's thread. The first wait-step sleep signals exposing and then blocks
    // until resume, freezing the camera mid-exposure. try_wait makes later sleeps pass straight
    // through.
    camera.setSleep([&](int ms) {
        if (ms == OxelCamera::WAIT_STEP_MS && !exposing.try_wait()) {
            exposing.count_down();
            resume.wait();
        }
    });
    auto machine = make();
    int exitCode = -1;
    for (int tick = 0; tick < 3; ++tick)
        machine->fsm(NO_MSG, exitCode);
    ASSERT_EQ(machine->currentState(), AcquireImageFsm::ACQUIRE_IMAGE);
    // The main thread waits until the camera is frozen inside the exposure, then checks the lamp.
    exposing.wait();
    EXPECT_TRUE(lampAt(400));
    resume.count_down();
    EXPECT_EQ(tickToEnd(*machine), 4);
    EXPECT_TRUE(lampAt(0));
}

TEST_F(AcquireImage, TemperaturesAreStampedInCelsius)
{
    const struct {
        int intake, exhaust;
        double intakeC, exhaustC;
    } cases[] = {{77, 1024, 25.0, 1024.0}, {212, 32, 100.0, 0.0}, {1024, 50, 1024.0, 10.0}, {-4, 113, -20.0, 45.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intake);
        tempSense.intake = c.intake;
        tempSense.exhaust = c.exhaust;
        auto machine = make();
        int exitCode = -1;
        // One tick is enough, because the stamping happens on the first tick.
        machine->fsm(NO_MSG, exitCode);
        EXPECT_NEAR(environment.intakeCTemp, c.intakeC, 1e-9);
        EXPECT_NEAR(environment.exhaustCTemp, c.exhaustC, 1e-9);
    }
}

TEST_F(AcquireImage, EachWayTheCameraEndsGivesItsExit)
{
    const auto window = RotorScene::TUBE_WINDOW;
    struct Case {
        const char* name;
        SimFrameStore::Faults store;
        bool abortWhileExposing;
        int exitCode;
        std::vector<int> machineFaults;
        std::vector<int> cameraFaults;
        const char* logged;
    };
    SimFrameStore::Faults shortRead;
    // The row is cut short three rows into the window.
    shortRead.shortReadRow = window.firstRow + 3;
    SimFrameStore::Faults badNibble;
    badNibble.badNibbleRow = window.firstRow + 10;
    badNibble.badNibbleCol = 100;
    SimFrameStore::Faults noTransfer;
    noTransfer.openFails = true;
    const Case cases[] = {
        {"image saved", {}, false, 4, {}, {}, nullptr},
        {"abort asked while exposing", {}, true, 6, {}, {}, "IMAGE ACQUISITION ABORTED"},
        {"short row: the frame cannot be saved", shortRead, false, 4, {511}, {313}, "Saving Tube Check Image Failed"},
        {"bit-sum error after the exposure", badNibble, false, 6, {}, {315}, "IMAGE ACQUISITION ABORTED"},
        {"transfer never starts", noTransfer, false, 6, {}, {311}, "Camera run ended without saving the Tube Check Image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed so that its existence reflects only this case's run.
        QFile::remove(file);
        frameStore().faults = c.store;
        faults.clear();
        {
            // The camera's thread records its faults under this lock.
            std::lock_guard locker(cameraFaultLock);
            cameraFaultCodes.clear();
        }
        // In the abort case, the hook aborts from inside the camera's own wait step.
        camera.setSleep([&](int ms) {
            if (c.abortWhileExposing && ms == OxelCamera::WAIT_STEP_MS)
                camera.abortImageAcquisition();
        });
        auto machine = make();
        EXPECT_EQ(tickToEnd(*machine), c.exitCode);
        EXPECT_EQ(faultCodes(), c.machineFaults);
        // The camera's thread can outlive the machine's run, so it is joined before its faults are
        // read.
        camera.wait();
        EXPECT_EQ(cameraFaults(), c.cameraFaults);
        // The file exists only on exit 4 with no machine fault. The short row also ends on 4, but
        // with 511 and no file.
        EXPECT_EQ(QFile::exists(file), c.exitCode == 4 && c.machineFaults.empty());
        if (c.logged) {
            EXPECT_TRUE(log.contains(QLatin1String(c.logged)));
        }
        EXPECT_TRUE(lampAt(0));
    }
}

TEST_F(AcquireImage, AnOpenLidRaises603OnEveryTickOfTheMoveAndTheExposure)
{
    motor.completeAll = false;
    auto machine = make();
    int exitCode = -1;
    // The first tick stamps the image. The lid is opened before the move starts.
    machine->fsm(NO_MSG, exitCode);
    ASSERT_TRUE(setLid(true));
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_RUNNING);
    EXPECT_EQ(faultCodes(), (std::vector<int>{603, 603, 603}));
    // The machine keeps running in POSITION and raises 603 on every tick.
    EXPECT_EQ(machine->currentState(), AcquireImageFsm::POSITION) << "the fault handling ends the run, not the machine";
}

TEST_F(AcquireImage, AFailedSaveRaisesTheFaultOfItsImageTypeAndStillEndsWith4)
{
    const struct {
        int type;
        int fault;
        const char* name;
    } cases[] = {
        {POST_CAL_IMAGE, 510, "POST Calibration Image"},
        {TUBE_CHECK_IMAGE, 511, "Tube Check Image"},
        {CAL_PREPROCESS_IMAGE, 512, "Calibration preprocess Image"},
        {TUBE_ANALYSIS_IMAGE, 513, "Tube Analysis Image"},
    };
    // A row cut short leaves a frame that the writer refuses.
    SimFrameStore::Faults shortRead;
    // The very first row of the window is cut short, so every image type fails to save.
    shortRead.shortReadRow = RotorScene::TUBE_WINDOW.firstRow;
    frameStore().faults = shortRead;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        faults.clear();
        auto machine = make(c.type);
        EXPECT_EQ(tickToEnd(*machine), 4);
        EXPECT_EQ(faultCodes(), std::vector<int>{c.fault});
        EXPECT_TRUE(log.contains(QStringLiteral("Saving %1 Failed").arg(QLatin1String(c.name))));
        // Joining the camera keeps one case's run from overlapping the next.
        camera.wait();
    }
}

// The camera ends its run before the machine's next look with both the exposure complete and
// the acquisition aborted (a bit-sum error in the transfer): the machine takes the complete
// exposure first and goes on to the save, which never comes, so it ends as aborted (6), not as
// saved (4): there is no image.
TEST_F(AcquireImage, AnExposureCompleteAndAbortedByTheSameLookEndsWithoutAnImage)
{
    SimFrameStore::Faults badNibble;
    badNibble.badNibbleRow = RotorScene::TUBE_WINDOW.firstRow + 10;
    badNibble.badNibbleCol = 100;
    frameStore().faults = badNibble;
    QFile::remove(file);
    auto machine = make();
    int exitCode = -1;
    for (int tick = 0; tick < 10 && machine->currentState() != AcquireImageFsm::ACQUIRE_IMAGE; ++tick)
        ASSERT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_RUNNING);
    ASSERT_EQ(machine->currentState(), AcquireImageFsm::ACQUIRE_IMAGE);
    ASSERT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_RUNNING) << "the exposure starts";
    // The camera's thread may finish the exposure before the tick that started it has looked, and
    // that tick then goes on to the save already; both roads must pass the save before the abort.
    std::vector<int> passed{machine->currentState()};
    // Joining the camera makes both flags set before the next tick looks.
    camera.wait();
    ASSERT_TRUE(camera.imageAcquisitionComplete());
    ASSERT_TRUE(camera.imageAcquisitionAborted());
    FsmBase::e_fsm_result ticked = FsmBase::FSM_RUNNING;
    // Up to 10 ticks, recording each state so the pass through SAVE_IMAGE can be found.
    for (int tick = 0; tick < 10 && ticked == FsmBase::FSM_RUNNING; ++tick) {
        ticked = machine->fsm(NO_MSG, exitCode);
        passed.push_back(machine->currentState());
    }
    ASSERT_EQ(ticked, FsmBase::FSM_DONE);
    EXPECT_NE(std::find(passed.begin(), passed.end(), int(AcquireImageFsm::SAVE_IMAGE)), passed.end())
        << "the complete exposure is seen first";
    EXPECT_EQ(exitCode, AcquireImageFsm::ABORT);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(faults.isEmpty());
    EXPECT_TRUE(lampAt(0));
}
