// The burn-in machine's rules: settings, batch ends, the wait and its single shot, the lid and
// run-button rule, the aborts with their sequences, skew retries and a refused serial number.
#include "BurnInRig.h"

#include "fsm/AbortFsm.h"
#include "fsm/DeferredRelease.h"
#include "ifinder/FullAnalysis.h"
#include "platform/PathRoot.h"
#include "support/FaultLog.h"

#include <QDirIterator>

#include <algorithm>
#include <atomic>

namespace {

// Adds to the burn-in rig a recording drive, readers for the fault log and the log file, a search
// for stray image files and the test clock. The tests below use these to check what each abort,
// retry or refusal leaves behind on the drive, in the logs and on disk.
class BurnIn : public BurnInRig {
protected:
    // What the run button's abort prints.
    static inline const QString CYCLE_ABORTED_BLOCK = QStringLiteral(" -----------------------------------\n"
                                                                     "            Cycle Aborted\n"
                                                                     "{date}\n"
                                                                     " -----------------------------------\n");

    // The rotor drive that completes every command at once and records it; the rotor stays
    // with the tube in view.
    void useRecordingMotor()
    {
        // The machine's drive pointer now points at the rig's motor, so each command the machine
        // sends lands in motor.commands and motor.codes(), which commandsSince slices from a count
        // taken earlier.
        oxel.oxel().motor = &motor;
        motor.enabled = true;
        // The scene's view is changed under sceneLock, which stays held until the function
        // returns; a failed ASSERT_TRUE returns early, and the guard still releases the lock.
        std::lock_guard locker(sceneLock);
        QString error;
        // With the tube in view and a drive that moves nothing, every image the camera takes shows
        // the tube, whichever position the machine commands.
        ASSERT_TRUE(scene.setView(RotorScene::View::Tube, error)) << error.toStdString();
    }
    // The codes of the drive commands from the `from`th on.
    QList<int> commandsSince(qsizetype from) const { return motor.codes().mid(from); }
    // Keeps only the code (the pair's first member) of each logged fault, in log order, and leaves
    // out full-queue entries. Tests take the list's length before a step and compare only the part
    // added after it.
    QList<int> loggedFaultCodes() const
    {
        QList<int> codes;
        for (const auto& fault : loggedFaultsBesidesFullQueues(log))
            codes.append(fault.first);
        return codes;
    }
    // The files under the path root named like the burn-in's images.
    QStringList burnImagesAnywhere() const
    {
        QStringList found;
        // Searches every folder under the path root, not only the burn folder. An image written
        // outside it, which a serial such as "../B1234" could lead to, is still found.
        QDirIterator it(root.path(), {QStringLiteral("burn*")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        return found;
    }
    // The rig's test clock, not wall time. The difference between two readings measures machine
    // time, as the wait test does with its 7-second delay.
    std::chrono::nanoseconds now() const { return clock.elapsed(); }
    // The log file's lines that begin with `start` and hold `text`.
    qsizetype logLines(const QString& start, const QString& text) const
    {
        const QStringList lines = log.lines();
        // Counts lines, not occurrences, so a line is counted once however often `text` appears in
        // it. An empty `text` is contained in every string, so it matches every line with the
        // right start; this is how the tests count entry lines on their own.
        return std::count_if(lines.begin(), lines.end(),
                             [&](const QString& line) { return line.startsWith(start) && line.contains(text); });
    }
};

}  // namespace

// Traced cases: {3,4} sums to 7, and 7/2 = 3; {-3,-4} sums to -7, and -7/2 = -3, not -4, so the
// division truncates toward zero; {1,1,2} gives 4/3 = 1; {-1,0,0} gives -1/3 = 0. The empty list
// gives 0 and divides by nothing.
TEST(BurnInArithmetic, ListAvgIsTheMeanTruncatedTowardZero)
{
    const struct {
        QList<int> list;
        int avg;
    } cases[] = {{{}, 0}, {{3, 4}, 3}, {{-3, -4}, -3}, {{5}, 5}, {{1, 1, 2}, 1}, {{-1, 0, 0}, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(BurnInFsm::listAvg(c.list), c.avg) << c.list.size();
}

// The expected values follow from adding one turn of 2048 and taking C++'s truncating remainder.
// 2040+20 = 2060 gives 12. 10−20 = −10, plus 2048, gives 2038. 0−3000+2048 = −952 stays negative.
// 32000+2000 overflows a qint16 to −31536; plus 2048 that is −29488, whose remainder is −816.
TEST(BurnInArithmetic, APositionCorrectedAtABatchEndWrapsAtOneTurnWithTheSignOfItsValue)
{
    const struct {
        qint16 position;
        int correction;
        qint16 corrected;
    } cases[] = {
        {2040, 20, 12},      // past one turn
        {855, 0, 855},       // no correction: only the modulo
        {10, -20, 2038},     // below zero, brought back by the added turn
        {0, -3000, -952},    // still negative: the remainder keeps the sign
        {32000, 2000, -816}, // the 16-bit sum wraps first
    };
    for (const auto& c : cases)
        EXPECT_EQ(BurnInFsm::correctedPosition(c.position, c.correction), c.corrected) << c.position << " " << c.correction;
}

// With a last cycle of 30 and batches of 10, the cycles left are 30−cycle. That is 20, 10 and 0 at
// cycles 10, 20 and 30. At 40 and 50 it is −10 and −20, whose remainders are still 0, while cycle
// 35 leaves −5 % 10 = −5 and ends nothing.
TEST(BurnInArithmetic, ABatchEndsWhereTheCyclesLeftAreAMultipleOfTheBatch)
{
    QList<int> ends;
    for (int cycle = 1; cycle <= 50; ++cycle)
        if (BurnInFsm::batchEnds(30, cycle, 10))
            ends.append(cycle);
    // Past the last cycle the truncating remainder still ends a batch every tenth cycle.
    EXPECT_EQ(ends, (QList<int>{10, 20, 30, 40, 50}));
}

// General format: 1.5 stays as it is, -1.0 loses its fraction, 123.4567 is cut to six significant
// digits and rounds to 123.457, and 0.0 prints as 0. Items are joined by commas, and an empty list
// gives an empty string.
TEST(BurnInArithmetic, LabelPositionsAreJoinedInTheGeneralFormat)
{
    EXPECT_EQ(BurnInFsm::floatListToString({}), QString());
    EXPECT_EQ(BurnInFsm::floatListToString({1.5f, -1.0f, 123.4567f, 0.0f}), QStringLiteral("1.5,-1,123.457,0"));
}

// Each case maps burns × times to the batch length and the last cycle number, where last = batch ×
// times. A burns value of 0 or −2 becomes 10, and a times value of 0 or −1 becomes 3 (for example
// 2×3 = 6 and 4×3 = 12). A setting of exactly 1 is kept, so 1 × 1 gives 1.
TEST_F(BurnIn, BatchSettingsBelowOneAreReplacedAtInit)
{
    const struct {
        int burns, times;
        int batch, last;
    } cases[] = {{10, 3, 10, 30}, {0, 3, 10, 30}, {-2, 2, 10, 20}, {2, 0, 2, 6}, {4, -1, 4, 12}, {1, 1, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.burns).arg(c.times).toStdString());
        configureBurnIn(QStringLiteral("<burnIn.fullCycle.burnsUntilLatchPops value=\"%1\"/>\n"
                                       "<burnIn.fullCycle.timesToPopLatch value=\"%2\"/>\n")
                            .arg(c.burns)
                            .arg(c.times)
                            .toUtf8());
        // start() replaces the previous case's machine, so each case begins from init with only
        // the configuration just written.
        BurnInFsm& burnIn = start();
        EXPECT_EQ(burnIn.batchLength(), c.batch);
        EXPECT_EQ(burnIn.lastCycleNumber(), c.last);
    }
}

// With 2 × 2 the last cycle is 4. A stored count of 3 leaves one cycle, so the latch pops and the
// machine waits in B_IDLE. A count of 4 or 7 goes from B_POP_LATCH straight to B_EXIT. In every
// case cycle() starts at the stored count.
TEST_F(BurnIn, AStoredCountAtOrPastTheLastCycleEndsTheRunWithoutACycle)
{
    const struct {
        int stored;
        int after;
    } cases[] = {{3, BurnInFsm::B_IDLE}, {4, BurnInFsm::B_EXIT}, {7, BurnInFsm::B_EXIT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        configureBurnIn(QStringLiteral("<burnIn.fullCycle.burnsUntilLatchPops value=\"2\"/>\n"
                                       "<burnIn.fullCycle.timesToPopLatch value=\"2\"/>\n"
                                       "<burnIn.fullCycle.count value=\"%1\"/>\n")
                            .arg(c.stored)
                            .toUtf8());
        start();
        // Collects states until the machine has left both the entry state and the latch state, so
        // the list's last entry is the first state after them.
        const QList<int> states = statesUntil([&] { return machine->currentState() != BurnInFsm::B_POP_LATCH &&
                                                           machine->currentState() != BurnInFsm::B_ENTRY; });
        EXPECT_EQ(states, (QList<int>{BurnInFsm::B_ENTRY, BurnInFsm::B_POP_LATCH, c.after}));
        EXPECT_EQ(machine->cycle(), c.stored);
    }
}

TEST_F(BurnIn, TheIdleStateStartsACycleOnlyWithTheLidShut)
{
    start();
    ASSERT_TRUE(tickToState(BurnInFsm::B_IDLE));
    // The entry's latch pulse popped the lid, so the first part of the test runs with the lid up.
    ASSERT_TRUE(lidReads(1)) << "the latch popped the lid";
    // With the lid up, neither the run button nor the bumper bar leaves B_IDLE.
    for (e_msg key : {RUN_BUTTON, BUMPER_BAR}) {
        tick(key);
        EXPECT_EQ(machine->currentState(), BurnInFsm::B_IDLE) << key;
    }
    tick(ESCAPE);
    EXPECT_EQ(machine->currentState(), BurnInFsm::B_MENU) << "the menus whatever the lid";

    // The lid is shut and the machine started afresh because the menu state left B_IDLE; the new
    // machine's latch pulse pops the lid again.
    ASSERT_TRUE(setLid(false));
    start();
    ASSERT_TRUE(tickToState(BurnInFsm::B_IDLE));
    // The latch pulse has only reached the board once the board answers a later query, so the lid
    // is read after that.
    ASSERT_TRUE(boardCaughtUp());
    ASSERT_TRUE(lidReads(1));
    ASSERT_TRUE(setLid(false));
    // With the lid shut, the bumper bar in B_IDLE pops it again instead of starting a cycle.
    tick(BUMPER_BAR);
    EXPECT_TRUE(lidReads(1)) << "the bumper bar pops the shut lid";
    ASSERT_TRUE(setLid(false));
    tick(RUN_BUTTON);
    EXPECT_EQ(machine->currentState(), BurnInFsm::RELEASE_ROTOR);
    EXPECT_EQ(machine->cycle(), 0) << "the cycle number rises when the cycle starts";
}

TEST_F(BurnIn, InsideABatchTheNextCycleStartsTheDelayAfterTheWaitOnTheMachineClock)
{
    // Both checks are bypassed to keep the cycle short; the 7-second delay is what the test
    // measures.
    configureBurnIn("<fsm.sample.tubeCheckBypass value=\"true\"/>\n"
                    "<fsm.sample.calCheckBypass value=\"true\"/>\n"
                    "<fsm.burnIn.delay value=\"7\"/>\n");
    start();
    ASSERT_TRUE(operatorStartsBatch());
    ASSERT_TRUE(tickIntoState(BurnInFsm::B_WAIT));
    // A cycle without a tube check goes home at once: it records its start and the home position.
    EXPECT_EQ(machine->record().keys(),
              (QStringList{QStringLiteral("HomePos"), QStringLiteral("StartExhaust"), QStringLiteral("StartIntake"),
                           QStringLiteral("StartTDS")}));
    // The count stored in the configuration has already risen to 1 when the wait is entered.
    EXPECT_EQ(config.integerValue(QStringLiteral("burnIn.fullCycle.count"), -1), 1);
    // Inside a batch the next start is armed in B_WAIT by itself; no run button is needed.
    EXPECT_TRUE(machine->startPending());
    // Measured from the entry tick of B_WAIT, which tickIntoState has just run.
    const auto waitEntered = now();
    ASSERT_TRUE(tickToState(BurnInFsm::RELEASE_ROTOR));
    // At least the 7 s delay on the test clock, and at most 100 ms more for the ticks in between.
    EXPECT_GE(now() - waitEntered, std::chrono::seconds(7));
    EXPECT_LE(now() - waitEntered, std::chrono::milliseconds(7100));
    EXPECT_FALSE(machine->startPending());
    ASSERT_TRUE(tickToState(BurnInFsm::B_WAIT));
    EXPECT_EQ(machine->cycle(), 2);
}

// The power fails right after a cycle was recorded, before any slice of the configuration's
// write-back: the restarted machine reads its count from the file and goes on with the next
// cycle, so the recorded cycle keeps its values.
TEST_F(BurnIn, ARestartRightAfterACycleIsRecordedGoesOnWithTheNextCycle)
{
    configureBurnIn("<fsm.sample.tubeCheckBypass value=\"true\"/>\n"
                    "<fsm.sample.calCheckBypass value=\"true\"/>\n");
    start();
    ASSERT_TRUE(operatorStartsBatch());
    ASSERT_TRUE(tickIntoState(BurnInFsm::B_WAIT));
    // The record as the first cycle left it, ending with its closing tag, is kept to compare with
    // the file after the restart.
    const QByteArray recorded = recordText();
    ASSERT_TRUE(recorded.contains("<Cycle1>"));
    ASSERT_TRUE(recorded.endsWith("</burnin>\n"));

    // Only the files outlive the program.
    machine.reset();
    // Cleaning the configuration and reading it again from its files stands for a restart: only
    // what was written to disk carries over.
    config.clean();
    config.init(Oxel::configFileList);
    start();
    // The restarted machine takes its cycle number, 1, from the stored count.
    EXPECT_EQ(machine->cycle(), 1);
    ASSERT_TRUE(operatorStartsBatch());
    ASSERT_TRUE(tickIntoState(BurnInFsm::B_WAIT));
    EXPECT_EQ(machine->cycle(), 2);
    const QByteArray after = recordText();
    // chopped drops the closing tag (sizeof counts the terminating null, hence −1). The new file
    // must therefore begin with cycle 1's node exactly as it was written, with cycle 2 appended
    // after it.
    EXPECT_TRUE(after.startsWith(recorded.chopped(qsizetype(sizeof("</burnin>\n") - 1))))
        << "cycle 1 as it was recorded:\n" << recorded.toStdString() << "now:\n" << after.toStdString();
    // Each cycle's node appears once, so the restart wrote no second copy of cycle 1.
    EXPECT_EQ(after.count("<Cycle1>"), 1);
    EXPECT_EQ(after.count("<Cycle2>"), 1);
}

TEST_F(BurnIn, TheRunButtonInTheWaitAbortsTheCycleAndThePendingStartOnlyClearsItsMark)
{
    configureBurnIn("<fsm.sample.tubeCheckBypass value=\"true\"/>\n"
                    "<fsm.sample.calCheckBypass value=\"true\"/>\n");
    start();
    ASSERT_TRUE(operatorStartsBatch());
    ASSERT_TRUE(tickIntoState(BurnInFsm::B_WAIT));
    // The run button in B_WAIT aborts the cycle instead of starting the next one early.
    tick(RUN_BUTTON);
    EXPECT_EQ(machine->currentState(), BurnInFsm::B_ABORT);
    EXPECT_TRUE(machine->isCycleAborted());
    // The abort sequence pops the lid; the aborted cycle's number runs again.
    ASSERT_TRUE(tickToState(BurnInFsm::B_IDLE));
    // The aborted cycle gave its number back: cycle() is 0 again, so the repeat runs as cycle 1.
    EXPECT_EQ(machine->cycle(), 0);
    EXPECT_FALSE(machine->isCycleAborted());
    // The start armed in B_WAIT outlives the abort; the test only waits for it to fire.
    ASSERT_TRUE(machine->startPending());
    ASSERT_TRUE(tickUntil([&] { return !machine->startPending(); }));
    tick();
    // When it fires, it only clears its mark: the next tick still finds B_IDLE.
    EXPECT_EQ(machine->currentState(), BurnInFsm::B_IDLE) << "the pending start began no cycle";
}

TEST_F(BurnIn, TheLidOpenedInTheWaitRaises603AndCancelsThePendingStart)
{
    configureBurnIn("<fsm.sample.tubeCheckBypass value=\"true\"/>\n"
                    "<fsm.sample.calCheckBypass value=\"true\"/>\n"
                    "<fsm.burnIn.delay value=\"5\"/>\n");
    start();
    ASSERT_TRUE(operatorStartsBatch());
    ASSERT_TRUE(tickIntoState(BurnInFsm::B_WAIT));
    // The lid opens while the delayed start is pending.
    ASSERT_TRUE(setLid(true));
    tick();
    EXPECT_EQ(machine->currentState(), BurnInFsm::B_DOOR_OPEN);
    EXPECT_EQ(raised, QList<int>{603});
    EXPECT_FALSE(machine->startPending());
    // At the 20 ticks per second that the pre-burn test counts, 200 ticks are 10 s, twice the 5 s
    // delay. Even so, no cycle starts and 603 is not raised a second time.
    for (int i = 0; i < 200; ++i)
        tick();
    EXPECT_EQ(machine->currentState(), BurnInFsm::B_DOOR_OPEN) << "no cycle starts with the lid open";
    EXPECT_EQ(raised, QList<int>{603});
}

TEST_F(BurnIn, TheLidOpenedWhileTheTubeCheckIsAnalysedLeavesTheAnalysisToTheCleanUpOwner)
{
    useRecordingMotor();
    setTube(QStringLiteral("spun_tube"), 5);
    std::atomic<bool> release{false};
    // The analysis hook holds the worker until `release` is set, so the lid can be opened while
    // the tube check is still being analysed. TearDown resets the hook to null.
    BurnInFsm::analysisRun = [&](FullAnalysis& analysis) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return analysis.full();
    };
    start();
    ASSERT_TRUE(operatorStartsBatch());
    ASSERT_TRUE(tickIntoState(BurnInFsm::B_TUBE_CHECK_ANALYZE));
    ASSERT_TRUE(setLid(true));
    tick();
    EXPECT_EQ(machine->currentState(), BurnInFsm::B_DOOR_OPEN);
    EXPECT_EQ(raised, QList<int>{603});
    // The worker still analyses the frame: both wait with the clean-up owner until it ends.
    DeferredRelease::shared().poll();
    EXPECT_GE(DeferredRelease::shared().pending(), 1);
    // Releasing the worker lets the analysis end, after which polling empties the clean-up owner's
    // list within the board's wait time.
    release = true;
    EXPECT_TRUE(waitUntil([] {
        DeferredRelease::shared().poll();
        return DeferredRelease::shared().pending() == 0;
    }, BOARD_WAIT_MS));
}

TEST_F(BurnIn, EachAbortRunsItsSequenceAndRepeatsTheCycle)
{
    struct Case {
        const char* name;
        int abortState;
        QList<int> faults;
        // The sequence stops the camera and the lamp first.
        bool cameraStep;
        // The ABORTING screen comes up as the sequence starts.
        bool abortingScreen;
    };
    // Every sequence stops the drive and brings the rotor home and captured; the camera step of
    // the image and run-button aborts leaves the drive alone.
    const QList<int> sequence{Motor::Abort, Motor::Enable, Motor::CaptureIndex, Motor::GoToPosition, Motor::Disable};
    // Speed and alignment faults are logged by the sequence; the image and run-button aborts log
    // none.
    const Case cases[] = {
        {"speed error in the spin", BurnInFsm::B_ERROR_SPEED, {207}, false, true},
        {"tube-check image not taken", BurnInFsm::B_ABORT_IMAGE, {}, true, true},
        {"run button during the tube-check image", BurnInFsm::B_ABORT, {}, true, true},
        {"still skewed after two repositions", BurnInFsm::B_POOR_ALIGNMENT, {605}, false, false},
    };
    // The reference display is drawn once with the ABORTING screen, so shows(reference) can tell
    // whether the machine put that screen up.
    reference.reinitialize();
    reference.display_ABORTING(3);
    reference.update();
    useRecordingMotor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the alignment case needs a skewed tube, which fails the tube check's skew on each
        // retake.
        setTube(c.abortState == BurnInFsm::B_POOR_ALIGNMENT ? SkewedTube::SPUN : QStringLiteral("unspun_tube"), 2);
        // A frame fault placed ten rows into the tube window makes the tube-check image fail, but
        // only in the image-abort case; the other cases get no faults.
        SimFrameStore::Faults badNibble;
        badNibble.badNibbleRow = RotorScene::TUBE_WINDOW.firstRow + 10;
        badNibble.badNibbleCol = 100;
        frameStore().faults = c.abortState == BurnInFsm::B_ABORT_IMAGE ? badNibble : SimFrameStore::Faults{};
        // Only the spin case's drive reports a speed error.
        motor.speedError = c.abortState == BurnInFsm::B_ERROR_SPEED;
        configureBurnIn();
        start();
        ASSERT_TRUE(operatorStartsBatch());
        // Entry lines are counted before the abort, so the difference afterwards gives this case's
        // camera steps alone.
        const qsizetype cameraStepsBefore = logLines(QStringLiteral("ABORT_CAMERA: on entry"), QString());
        qsizetype printedBefore = 0;
        if (c.abortState == BurnInFsm::B_ABORT) {
            ASSERT_TRUE(tickIntoState(BurnInFsm::B_TUBE_CHECK_IMAGE));
            ASSERT_TRUE(boardCaughtUp());
            // The printer output so far is measured after the board has caught up, so only the
            // abort's own print is compared.
            printedBefore = printedLog().size();
            // The run button leads to the abort state, whose entry tick follows at once.
            tick(RUN_BUTTON);
        } else {
            // The spin's steps reach the machine as the drive's step messages.
            ASSERT_TRUE(tickToState(c.abortState, MOTOR_STEP));
            ASSERT_TRUE(boardCaughtUp());
            printedBefore = printedLog().size();
            tick();
        }
        ASSERT_EQ(machine->currentState(), c.abortState);
        // Only the spin, image and run-button aborts put up the ABORTING screen.
        EXPECT_EQ(shows(reference), c.abortingScreen);
        ASSERT_TRUE(boardCaughtUp());
        // Only the run button's abort prints its block.
        EXPECT_TRUE(matchesPattern(printedLog().mid(printedBefore),
                                   c.abortState == BurnInFsm::B_ABORT ? CYCLE_ABORTED_BLOCK : QString()));
        // Frame faults are cleared before the sequence runs, so only the abort itself saw the
        // faulty frame.
        frameStore().faults = {};
        // Baselines for the fault log and the drive, so each case checks only what its own
        // sequence added.
        const qsizetype faultsBefore = loggedFaultCodes().size();
        const qsizetype commandsBefore = motor.commands.size();
        ASSERT_TRUE(tickToState(BurnInFsm::B_CAPTURE_ROTOR));
        // The drive commands since the abort state, up to B_CAPTURE_ROTOR, match the sequence in
        // every case.
        EXPECT_EQ(commandsSince(commandsBefore), sequence);
        EXPECT_EQ(loggedFaultCodes().mid(faultsBefore), c.faults);
        // The bool counts as 1 or 0: exactly one camera step for the image and run-button aborts,
        // and none for the others.
        EXPECT_EQ(logLines(QStringLiteral("ABORT_CAMERA: on entry"), QString()) - cameraStepsBefore, int(c.cameraStep));
        ASSERT_TRUE(tickToState(BurnInFsm::B_IDLE));
        EXPECT_EQ(machine->cycle(), 0) << "the aborted cycle runs again under its number";
        // An image child left running by the run button is freed too, once the camera has stopped.
        EXPECT_EQ(logLines(QStringLiteral("End"), QStringLiteral("~AcquireImageFsm")),
                  logLines(QStringLiteral("AcquireImageFsm: on Entry"), QString()));
        // The aborted cycle records a home position of "0" and never reaches the real one.
        EXPECT_EQ(machine->record().value(QStringLiteral("HomePos")), QStringLiteral("0"));
        EXPECT_EQ(recordText().count("<Cycle1>"), 1) << "the aborted cycle is recorded";
        EXPECT_EQ(config.integerValue(QStringLiteral("burnIn.fullCycle.count"), -1), 0) << "and not counted";
        // The record file is reset so the next case's check for a single Cycle1 node starts from
        // an empty record.
        writeRecord(EMPTY_RECORD);
    }
}

TEST_F(BurnIn, ASkewedTubeIsImagedAgainUnderNumberedNamesUntilTheRepositionsAreUsedUp)
{
    useRecordingMotor();
    setTube(SkewedTube::SPUN, 2);
    configureBurnIn();
    start();
    ASSERT_TRUE(operatorStartsBatch());
    ASSERT_TRUE(tickToState(BurnInFsm::B_POOR_ALIGNMENT));
    // Two repositions are recorded and no third one, so the tube was imaged three times before
    // B_POOR_ALIGNMENT.
    EXPECT_EQ(machine->record().value(QStringLiteral("TubeCheck1")), QStringLiteral("Reposition"));
    EXPECT_EQ(machine->record().value(QStringLiteral("TubeCheck2")), QStringLiteral("Reposition"));
    EXPECT_FALSE(machine->record().contains(QStringLiteral("TubeCheck3")));
    // The first image has the plain name, and the retakes add _2 and _3. The files are waited for
    // instead of checked at once.
    for (const char* name : {"burnTubeCheck_1.raw", "burnTubeCheck_1_2.raw", "burnTubeCheck_1_3.raw"})
        EXPECT_TRUE(waitUntil([&] { return QFile::exists(burnFolder + QLatin1Char('/') + QLatin1String(name)); },
                              BOARD_WAIT_MS))
            << name;
    // Each prespun result added its zero correction.
    EXPECT_EQ(machine->tubeCorrectionList(), (QList<int>{0, 0, 0}));
}

TEST_F(BurnIn, ATubeCheckThatFindsNoTubeSendsTheCycleHome)
{
    useRecordingMotor();
    setTube(QStringLiteral("empty_rotor"));
    configureBurnIn("<fsm.sample.calCheckBypass value=\"true\"/>\n");
    start();
    ASSERT_TRUE(operatorStartsBatch());
    const QList<int> states = statesUntil([&] { return machine->currentState() == BurnInFsm::B_WAIT; });
    // From the tube analysis on, the cycle goes home, captures the rotor and waits, with no
    // calibration read or analysis in between.
    EXPECT_EQ(states.mid(states.indexOf(BurnInFsm::B_TUBE_CHECK_ANALYZE)),
              (QList<int>{BurnInFsm::B_TUBE_CHECK_ANALYZE, BurnInFsm::B_GO_HOME, BurnInFsm::B_CAPTURE_ROTOR,
                          BurnInFsm::B_WAIT}));
    // keys() of a QMap come back sorted, so the expected list is alphabetical, not in the order
    // the machine recorded them.
    EXPECT_EQ(machine->record().keys(),
              (QStringList{QStringLiteral("HomePos"), QStringLiteral("StartExhaust"), QStringLiteral("StartIntake"),
                           QStringLiteral("StartTDS"), QStringLiteral("TubeType"), QStringLiteral("tubecheckCenterline"),
                           QStringLiteral("tubecheckSkew")}));
    EXPECT_EQ(machine->record().value(QStringLiteral("TubeType")), QStringLiteral("No Tube"));
    EXPECT_TRUE(machine->tubeCorrectionList().isEmpty());
}

TEST_F(BurnIn, AFailedLabelCheckRecordsEachLevelAndTheCycleIsNotCounted)
{
    const struct {
        const char* name;
        QByteArray settings;
        QStringList levels;
    } cases[] = {
        {"level 2's widths far from the label's own",
         "<label.level2.widths value=\"10.0,20.0,30.0,40.0,50.0,60.0\"/>\n",
         {QStringLiteral("Passed"), QStringLiteral("Failed"), QStringLiteral("Passed")}},
        // A check whose label analysis failed names no failed level: it passed none of them.
        {"label analysis in error",
         "<calLabel.useImage value=\"true\"/>\n<calLabel.image value=\"no-such-label.raw\"/>\n",
         {QStringLiteral("Failed"), QStringLiteral("Failed"), QStringLiteral("Failed")}},
    };
    // The same tube serves both cases, and the spin is bypassed, so only the label check differs.
    setTube(QStringLiteral("spun_tube"), 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configureBurnIn("<fsm.sample.spinBypass value=\"true\"/>\n" + c.settings);
        // raised is cleared because the rig is shared between the cases of this loop.
        raised.clear();
        start();
        ASSERT_TRUE(operatorStartsBatch());
        ASSERT_TRUE(tickToState(BurnInFsm::B_ANALYSIS_BYPASS));
        EXPECT_EQ(raised, QList<int>{709});
        const QMap<QString, QString>& record = machine->record();
        EXPECT_EQ((QStringList{record.value(QStringLiteral("EQC1")), record.value(QStringLiteral("EQC2")),
                               record.value(QStringLiteral("EQC3"))}),
                  c.levels);
        // A failed check records no overall EQC key, only the three levels.
        EXPECT_FALSE(record.contains(QStringLiteral("EQC")));
        // The failed cycle's label correction is held until B_IDLE and dropped there, as the check
        // at the end of the loop shows.
        EXPECT_EQ(machine->labelCorrectionList(), QList<int>{0});
        ASSERT_TRUE(tickToState(BurnInFsm::B_IDLE));
        EXPECT_EQ(machine->cycle(), 1) << "the next cycle takes the next number";
        // The number moved on, yet the stored count stayed at 0, so a restart would repeat the
        // failed cycle's number.
        EXPECT_EQ(config.integerValue(QStringLiteral("burnIn.fullCycle.count"), -1), 0) << "but the count is not stored";
        EXPECT_TRUE(machine->labelCorrectionList().isEmpty());
    }
}

TEST_F(BurnIn, ACyclePrintsItsLogOnTheInternalPrinter)
{
    setTube(QStringLiteral("spun_tube"), 5);
    configureBurnIn("<fsm.sample.spinBypass value=\"true\"/>\n");
    ASSERT_TRUE(boardCaughtUp());
    // The printer's output is measured after the board has caught up, so output from the rig's
    // set-up falls outside the compared part.
    const qsizetype before = printedLog().size();
    start();
    ASSERT_TRUE(operatorStartsBatch());
    ASSERT_TRUE(tickIntoState(BurnInFsm::B_WAIT));
    ASSERT_TRUE(boardCaughtUp());
    // Each line after a blank, centred texts after as many blanks again as half the 35
    // columns they leave free.
    EXPECT_TRUE(matchesPattern(printedLog().mid(before), QStringLiteral("\n -----------------------------------\n\n\n"
                                                                        " -----------------------------------\n"
                                                                        "          Lid Latch opened\n"
                                                                        " -----------------------------------\n"
                                                                        "               Cycle 1\n"
                                                                        "            Tube Captured\n"
                                                                        "{date}\n"
                                                                        "           Intake Temp: 80\n"
                                                                        "          Exhaust Temp: 95\n"
                                                                        "            Prespun Tube\n"
                                                                        "{pad}tubecheckCenterline: {number}\n"
                                                                        "{pad}tubecheckSkew: {number}\n"
                                                                        "{date}\n"
                                                                        "{pad}{number}\n"
                                                                        "             EQC Passed\n"
                                                                        "           Intake Temp: 80\n"
                                                                        "          Exhaust Temp: 95\n"
                                                                        "          Analysis complete\n"
                                                                        "{pad}{number}\n"
                                                                        "{pad}analysisCenterline: {number}\n"
                                                                        "{pad}analysisSkew: {number}\n"
                                                                        "            Tube Released\n"
                                                                        "{date}\n")));
}

TEST_F(BurnIn, WithTheAnalysisBypassedTheLabelCheckFailsWithoutAFailedLevelAndTheCycleCounts)
{
    setTube(QStringLiteral("spun_tube"), 5);
    configureBurnIn("<fsm.sample.spinBypass value=\"true\"/>\n<fsm.analysis.bypass value=\"true\"/>\n");
    start();
    ASSERT_TRUE(operatorStartsBatch());
    ASSERT_TRUE(tickToState(BurnInFsm::B_ANALYSIS_BYPASS));
    // With the analysis bypassed the levels all pass, yet 709 is still raised.
    EXPECT_EQ(raised, QList<int>{709}) << "the check still ends as failed";
    const QMap<QString, QString>& record = machine->record();
    EXPECT_EQ((QStringList{record.value(QStringLiteral("EQC1")), record.value(QStringLiteral("EQC2")),
                           record.value(QStringLiteral("EQC3"))}),
              (QStringList{QStringLiteral("Passed"), QStringLiteral("Passed"), QStringLiteral("Passed")}));
    ASSERT_TRUE(tickToState(BurnInFsm::B_WAIT));
    EXPECT_EQ(machine->cycle(), 1);
    EXPECT_EQ(config.integerValue(QStringLiteral("burnIn.fullCycle.count"), -1), 1) << "the cycle is counted";
    // Here the correction is kept, since the cycle counts and the batch goes on.
    EXPECT_EQ(machine->labelCorrectionList(), QList<int>{0}) << "inside its batch";
}

TEST_F(BurnIn, ASerialNumberThatIsNoSafeFileNameWritesNoBurnInFileAndTheRunEndsAsABadBurn)
{
    useRecordingMotor();
    setTube(QStringLiteral("spun_tube"), 5);
    ASSERT_TRUE(SimStorage::stickIn());
    // A parent reference, a path separator, the parent name alone and an empty serial, none of
    // which can be used as a file name.
    for (const QString& serial : {QStringLiteral("../B1234"), QStringLiteral("B1/234"), QStringLiteral(".."),
                                  QStringLiteral("")}) {
        SCOPED_TRACE(serial.toStdString());
        machineData->serialNumber = serial;
        configureBurnIn("<fsm.sample.spinBypass value=\"true\"/>\n"
                        "<fsm.sample.calCheckBypass value=\"true\"/>\n"
                        "<burnIn.fullCycle.burnsUntilLatchPops value=\"1\"/>\n"
                        "<burnIn.fullCycle.timesToPopLatch value=\"1\"/>\n");
        start();
        // An unusable serial leaves the burn path empty from the first tick.
        EXPECT_TRUE(BurnInFsm::BURN_PATH.isEmpty());
        ASSERT_TRUE(operatorStartsBatch());
        ASSERT_TRUE(tickToState(BurnInFsm::B_CAPTURE_ROTOR));
        ASSERT_TRUE(tickToState(BurnInFsm::B_EXIT));
        // tickUntil with a condition that is never true runs until one of its stop states or its
        // time limit. The machine must settle in B_BAD_BURN.
        tickUntil([] { return false; });
        EXPECT_EQ(machine->currentState(), BurnInFsm::B_BAD_BURN);
        // No image, record change or stick archive was written for any refused serial.
        EXPECT_EQ(burnImagesAnywhere(), QStringList());
        EXPECT_EQ(recordText(), EMPTY_RECORD);
        EXPECT_EQ(QDir(PathRoot::map(QStringLiteral("/mnt/usbstick"))).entryList(QDir::Files), QStringList());
    }
}

TEST_F(BurnIn, ThePreBurnSpinLeadsIntoTheCycleOrBackToIdleWhenStopped)
{
    const struct {
        const char* name;
        int seconds;
        e_msg key;
        int after;
        int cycle;
    } cases[] = {
        {"spun its time", 2, NO_MSG, BurnInFsm::B_ENABLE_CENTRIFUGE, 1},
        {"stopped with the run button", 600, RUN_BUTTON, BurnInFsm::B_IDLE, 0},
    };
    useRecordingMotor();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A pre-burn spin of 2 s ends by itself; 600 s leaves time for the run button to stop it.
        configureBurnIn(QStringLiteral("<burnIn.pre value=\"true\"/>\n<burnIn.pre.time value=\"%1\"/>\n")
                            .arg(c.seconds)
                            .toUtf8());
        start();
        ASSERT_TRUE(operatorStartsBatch());
        ASSERT_TRUE(tickIntoState(BurnInFsm::B_PRE_BURN));
        // One second into the spin.
        for (int i = 0; i < 20; ++i)
            tick();
        // NO_MSG lets the short spin run out, while the run button stops the long one.
        tick(c.key);
        ASSERT_TRUE(tickUntil([&] { return machine->currentState() != BurnInFsm::B_PRE_BURN; }));
        EXPECT_EQ(machine->currentState(), c.after);
        tick();
        // The cycle number rises only on the way into a cycle; a stopped pre-burn returns to
        // B_IDLE with it unchanged.
        EXPECT_EQ(machine->cycle(), c.cycle);
    }
}
