// The calibration-label check against the simulated label in the rotor: the preset from the
// configured widths, passing, repositioning, failing, bypass, abort, and a machine torn down
// while its worker or the camera still works.
#include "CameraMachineRig.h"

#include "fsm/AcquireImageFsm.h"
#include "fsm/BurnInFsm.h"
#include "fsm/CalFsm.h"
#include "fsm/DeferredRelease.h"
#include "images/CalLabelScene.h"
#include "images/SceneRenderer.h"
#include "support/ScopedWorkingDir.h"
#include "support/ShiftedLabel.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <latch>

namespace {

using Cmd = RecordingMotor::Command;

// Runs CalFsm against the rig's simulated rotor viewing the calibration label; each test writes a
// configuration with the label's own widths before making a machine.
class CalCheck : public CameraMachineRig {
protected:
    void SetUp() override
    {
        CameraMachineRig::SetUp();
        // The label position is also the target of the GoToPosition command the tests expect from
        // the motor.
        machineData->calLabel = RotorScene::LABEL_POSITION;
        const auto w = RotorScene::LABEL_WINDOW;
        // The rectangle copies the scene's label window, so the check looks at the same area the
        // scene draws the label into.
        machineData->calRect.set(w.firstRow, w.firstCol, w.height, w.width);
        QString error;
        ASSERT_TRUE(scene.setView(RotorScene::View::Label, error)) << error.toStdString();
        // These are statics that outlive a machine; tests set them nonzero to see that only a pass
        // resets the correction.
        BurnInFsm::encoderCorrection = 0;
        oxel.oxel().burnIn = false;
    }
    void TearDown() override
    {
        // Machines torn down mid-work leave their work with DeferredRelease; one last poll
        // releases what finished, and any entry still pending fails the test.
        DeferredRelease::shared().poll();
        EXPECT_EQ(DeferredRelease::shared().pending(), 0);
        config.clean();
        // The static list pointer is reset so no later test reads this test's configuration files.
        Config::configFileList = nullptr;
        CameraMachineRig::TearDown();
    }

    // The configuration: the label's own widths, then `more` elements.
    void configure(const QByteArray& more = QByteArray())
    {
        QByteArray elements;
        const CalLabelScene label;
        // Levels 1 to 3 get the widths text of the simulated label itself, so an unshifted label
        // matches its own preset.
        for (int k = 0; k < 3; ++k)
            elements += QStringLiteral("<label.level%1.widths value=\"%2\"/>\n").arg(k + 1).arg(label.widthsText(k)).toUtf8();
        // `more` is appended after the widths, so a case can add options such as a bypass or a
        // tolerance.
        ASSERT_TRUE(root.writeConfiguration(elements + more));
        config.init(Oxel::configFileList);
    }
    std::unique_ptr<CalFsm> make(Cal& record)
    {
        // The caller's record is passed in and, as the tests check, receives the findings; `file`
        // is where the acquired label image is saved.
        auto machine = std::make_unique<CalFsm>(&oxel.oxel(), record, CAL_PREPROCESS_IMAGE, file);
        // Faults are recorded by code so a test can require that none was raised.
        QObject::connect(machine.get(), &FsmBase::fault, [this](e_fault code, const QString&) { faults.append(int(code)); });
        machine->init();
        return machine;
    }
    // Ticks until the machine is in `state` (true), or until it ends first (false, its exit code
    // in `exitCode`) or a generous real time has passed (false, -1).
    static bool tickUntil(CalFsm& machine, int state, int& exitCode)
    {
        QElapsedTimer timer;
        timer.start();
        exitCode = -1;
        while (machine.currentState() != state) {
            // The time limit is checked before each tick, so no tick runs after it; FSM_DONE means
            // the machine ended before reaching `state`.
            if (timer.elapsed() > BOARD_WAIT_MS || machine.fsm(NO_MSG, exitCode) == FsmBase::FSM_DONE)
                return false;
            // The sleep gives the camera and the analysis worker time to progress between ticks.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static bool tickUntil(CalFsm& machine, int state)
    {
        int exitCode = -1;
        return tickUntil(machine, state, exitCode);
    }
    // "tilt" sets a tilt of `value` degrees; any command other than "tilt" sets the label present
    // only when it is "present", absent otherwise.
    void setLabel(const QString& command, double value = 0)
    {
        QString error;
        bool ok = true;
        if (command == QLatin1String("tilt"))
            ok = scene.setLabelTilt(value, error);
        else
            ok = scene.setLabelPresent(command == QLatin1String("present"), error);
        ASSERT_TRUE(ok) << error.toStdString();
    }

    // Placed under the rig's root data directory; tests check that the label image was written
    // there.
    QString file = root.makeDir(QStringLiteral("/root/data")) + QStringLiteral("/calcheck.raw");
    QList<int> faults;
};

}  // namespace

// presetLevel sets position 0 to 0 and parses up to six comma-separated widths into positions 1 to
// 6: a leading number is taken and trailing text ignored (12.25e1mm gives 122.5, 1e gives 1, 0x10
// gives 0), text with no number gives 0, values past the sixth are dropped, and missing ones
// become -1.
TEST(CalPreset, WidthsTextsBecomePositionsAfterAnI1OfZero)
{
    const struct {
        const char* text;
        std::array<float, 7> positions;
    } cases[] = {
        {"100,160,190,220,380,461", {0, 100, 160, 190, 220, 380, 461}},
        {"1.5,2,x,,4,7,9", {0, 1.5f, 2, 0, 0, 4, 7}},
        {" 12.25e1mm, -3 ,+.5,7.,1e,0x10", {0, 122.5f, -3, 0.5f, 7, 1, 0}},
        {"-1.0,-1.0,-1.0,-1.0,-1.0,-1.0", {0, -1, -1, -1, -1, -1, -1}},
        // Fewer than six values: the missing ones are unset.
        {"3,4.5", {0, 3, 4.5f, -1, -1, -1, -1}},
        {"", {0, 0, -1, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CalInterfaces level;
        // A stray value every case must overwrite, so an unset position is reset to -1 rather than
        // left alone.
        level.positions[3] = 99;
        CalFsm::presetLevel(QString::fromLatin1(c.text), level);
        ASSERT_EQ(level.positions.size(), 7);
        for (int k = 0; k < 7; ++k)
            EXPECT_FLOAT_EQ(level.positions[k], c.positions[k]) << k;
    }
}

TEST_F(CalCheck, TheLabelPassesAgainstItsOwnWidths)
{
    configure();
    // Burn-in with a nonzero correction, so the pass can be seen to reset the correction to 0.
    oxel.oxel().burnIn = true;
    BurnInFsm::encoderCorrection = 7;
    Cal record;
    auto machine = make(record);
    const CalLabelScene label;
    const Cal& preset = machine->preset();
    const CalInterfaces* levels[3] = {&preset.level1Interfaces, &preset.level2Interfaces, &preset.level3Interfaces};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(levels[k]->positions[0], 0);
        // The preset is relative to the first interface: position 6 is the label's span, its last
        // position minus its first, and position 0 is 0.
        EXPECT_FLOAT_EQ(levels[k]->positions[6], label.levels[k].positions[6] - label.levels[k].positions[0]);
    }
    EXPECT_EQ(tickToEnd(*machine), FullCal::PASSED);
    EXPECT_EQ(machine->repositions(), 0);
    // A pass needs a single move to the label and no re-index.
    EXPECT_EQ(motor.commands, (QList<Cmd>{{Motor::GoToPosition, RotorScene::LABEL_POSITION, 20}}));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_GT(record.level1Interfaces.positions[6], 0) << "the caller's record holds the findings";
    EXPECT_EQ(BurnInFsm::encoderCorrection, 0);
    // No window of the check's own remains open after it ends.
    EXPECT_EQ(lcd.windepth, 0);
    EXPECT_TRUE(faults.isEmpty());
}

TEST_F(CalCheck, ALabelOutOfPlaceIsRetakenAfterReindexingUntilTheRepositionsRunOut)
{
    struct Case {
        const char* name;
        const char* label;
        double tilt;
        const char* afterReindex;  // what the re-index leaves, or null for no change
        int exitCode;
        int repositions;
    };
    const Case cases[] = {
        {"tilted beyond the tolerance, straightened by the re-index", "tilt", 1.2, "straight", 0, 1},
        {"absent, then present", "absent", 0, "present", 0, 1},
        {"tilted for good", "tilt", -1.2, nullptr, CalFsm::REPOSITIONS_EXHAUSTED, 3},
        {"absent for good", "absent", 0, nullptr, CalFsm::REPOSITIONS_EXHAUSTED, 3},
        {"a tilt within the tolerance passes", "tilt", 0.5, nullptr, 0, 0},
    };
    configure();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLabel(QStringLiteral("present"));
        setLabel(QStringLiteral("tilt"), 0);
        setLabel(QLatin1String(c.label), c.tilt);
        // Each case starts with empty motor and window history while keeping the same
        // configuration.
        motor.commands.clear();
        oxel.oxel().burnIn = true;
        BurnInFsm::encoderCorrection = 5;
        // A window of the caller's stays open beneath the check's own.
        lcd.open_lcdwin();
        Cal record;
        auto machine = make(record);
        std::vector<int> windows;
        int exitCode = -1;
        // Each pass of the loop is one reposition: the machine reaches CAL_REINITIALIZE, the scene
        // changes as the re-index would, and the machine must return to acquiring an image; the
        // loop ends once the machine finishes, leaving its exit code.
        while (tickUntil(*machine, CalFsm::CAL_REINITIALIZE, exitCode)) {
            windows.push_back(lcd.windepth);
            if (c.afterReindex)
                setLabel(QLatin1String(c.afterReindex == QLatin1String("straight") ? "tilt" : c.afterReindex), 0);
            ASSERT_TRUE(tickUntil(*machine, CalFsm::CAL_IMAGE_ACQUIRE));
        }
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(machine->repositions(), c.repositions);
        // One window at a time over the caller's, counting the repositions, closed at the end.
        EXPECT_EQ(windows, std::vector<int>(std::min(c.repositions, 2), 2));
        EXPECT_EQ(lcd.windepth, 1);
        lcd.close_lcdwin();
        const Cmd toLabel{Motor::GoToPosition, RotorScene::LABEL_POSITION, 20};
        QList<Cmd> expected{toLabel};
        for (int r = 0; r < std::min(c.repositions, 2); ++r)
            expected << Cmd{Motor::CaptureIndex, 0, 0} << toLabel;
        EXPECT_EQ(motor.commands, expected);
        // Only a pass clears the correction; an exhausted check leaves the caller's 5.
        EXPECT_EQ(BurnInFsm::encoderCorrection, c.exitCode == 0 ? 0 : 5);
    }
    EXPECT_TRUE(faults.isEmpty());
}

TEST_F(CalCheck, OtherOutcomes)
{
    struct Case {
        const char* name;
        QByteArray config;
        bool shiftedBands;
        SimFrameStore::Faults store;
        int exitCode;
        bool analysed;
    };
    // A bad nibble 5 rows and 5 columns inside the label window; the case using it expects
    // CalFsm::ABORT and no analysis.
    SimFrameStore::Faults badPixel;
    badPixel.badNibbleRow = RotorScene::LABEL_WINDOW.firstRow + 5;
    badPixel.badNibbleCol = RotorScene::LABEL_WINDOW.firstCol + 5;
    const Case cases[] = {
        {"bands of other lengths fail their levels", {}, true, {}, FullCal::LEVEL_FAILED, true},
        {"forced pass", "<eqc.forceCalCheckPass value=\"true\"/>\n", true, {}, FullCal::PASSED, true},
        {"analysis bypassed", "<fsm.analysis.bypass value=\"true\"/>\n", true, {}, 1, false},
        {"acquisition aborted", {}, false, badPixel, CalFsm::ABORT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before reconfiguring so one case's option does not carry into the next.
        config.clean();
        configure(c.config);
        // The shifted bands no longer match the configured widths; the standard label does.
        scene.classes().setLabel(c.shiftedBands ? LabelRender(labelWithShiftedBands) : SceneClasses::standard().label());
        QString error;
        // Publishing makes the changed label class visible to the scene the camera reads.
        ASSERT_TRUE(scene.publish(error));
        frameStore().faults = c.store;
        Cal record;
        // A marker the machine replaces only when it analyses; the bypass case ends with code 1
        // and keeps it.
        record.version = QStringLiteral("before");
        auto machine = make(record);
        EXPECT_EQ(tickToEnd(*machine), c.exitCode);
        EXPECT_EQ(record.version != QLatin1String("before"), c.analysed) << "only an analysis resets the record";
        EXPECT_EQ(machine->repositions(), 0);
        // Store faults are cleared so the next case acquires normally.
        frameStore().faults = {};
    }
}

// The stored image is named as on the instrument: under the path root, where ".." stops at the
// root, and never as the host's file that the name reaches without the root. A relative name is
// taken from the working directory, as before.
TEST_F(CalCheck, AStoredLabelImageIsAnalysedInsteadWhenConfigured)
{
    // The stored image is of the label; the rotor shows none.
    ImageEnvironment env;
    const auto w = RotorScene::LABEL_WINDOW;
    RawImage stored(w.width, w.height, w.firstRow, w.firstCol, env);
    // The stored image is the label at its default pose, sized and placed like the label window.
    SceneClasses::standard().label()(LabelPose{}, stored);
    // A directory outside the root, reached in one case only through "..", where the check must
    // not find the file.
    QTemporaryDir host;
    ScopedWorkingDir workingDir;
    ASSERT_TRUE(workingDir.entered());
    const struct {
        QString configured;
        QString placed;
        int exitCode;
    } cases[] = {
        {QStringLiteral("/stored label.raw"), root.path() + QStringLiteral("/stored label.raw"), FullCal::PASSED},
        {QStringLiteral("/../../../../../../../../../../../../stored/label.raw"),
         root.path() + QStringLiteral("/stored/label.raw"), FullCal::PASSED},
        {QStringLiteral("/../..") + host.path() + QStringLiteral("/label.raw"), host.path() + QStringLiteral("/label.raw"),
         FullCal::ANALYSIS_ERROR},
        {QStringLiteral("label.raw"), workingDir.path() + QStringLiteral("/label.raw"), FullCal::PASSED},
    };
    // Set once for every case, so a pass can come only from the configured file.
    setLabel(QStringLiteral("absent"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured.toStdString());
        // Parent directories are made since one case places the file in a subdirectory of the
        // root.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.placed).path()));
        ASSERT_TRUE(stored.writeFile(c.placed));
        // The configured name goes into the XML value as written, spaces included.
        configure("<calLabel.useImage value=\"true\"/>\n<calLabel.image value=\"" + c.configured.toUtf8() + "\"/>\n");
        Cal record;
        auto machine = make(record);
        EXPECT_EQ(tickToEnd(*machine), c.exitCode);
        EXPECT_TRUE(QFile::exists(file)) << "the label is still imaged and saved";
        // Removed so the next case cannot pass on this case's file.
        ASSERT_TRUE(QFile::remove(c.placed));
    }
}

TEST_F(CalCheck, AMachineTornDownMidWayLeavesItsWorkToTheSharedOwner)
{
    configure();
    // Opens a gate at the end of its scope, whatever failed before, and waits for the threads
    // that used it, so none waits for ever or outlives the gate.
    struct Opens {
        std::latch& gate;
        std::function<void()> waitForUsers;
        ~Opens()
        {
            // A std::latch must not be counted below zero, so the gate is opened only if it is
            // still closed.
            if (!gate.try_wait())
                gate.count_down();
            // Waiting comes after opening, so the threads blocked on the gate are released before
            // they are joined.
            waitForUsers();
        }
    };
    // The analysis: every pool thread is busy, so the worker cannot even have begun.
    {
        std::latch poolFree(1);
        std::vector<PoolTask<int>> blockers;
        Opens opens{poolFree, [&blockers] {
                        for (PoolTask<int>& blocker : blockers)
                            blocker.wait();
                    }};
        // One blocker per pool thread keeps the whole global pool waiting on poolFree.
        for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i)
            blockers.push_back(runOnPool([&poolFree] {
                poolFree.wait();
                return 0;
            }));
        auto record = std::make_unique<Cal>();
        auto machine = make(*record);
        ASSERT_TRUE(tickUntil(*machine, CalFsm::CAL_ANALYZE));
        int exitCode = -1;
        // One more tick in CAL_ANALYZE, after which the test expects a worker held by the shared
        // owner.
        machine->fsm(NO_MSG, exitCode);
        // The caller goes with its record: the worker must not write into it.
        machine.reset();
        record.reset();
        // The destroyed machine left exactly one entry with DeferredRelease.
        EXPECT_EQ(DeferredRelease::shared().pending(), 1);
        // Freeing the pool lets the queued worker run; polling until nothing is pending shows it
        // finished and was released without the machine or the record.
        poolFree.count_down();
        EXPECT_TRUE(waitUntil([] {
            DeferredRelease::shared().poll();
            return DeferredRelease::shared().pending() == 0;
        }, BOARD_WAIT_MS));
    }
    // The camera: torn down while it exposes the label into the machine's frame.
    {
        std::latch exposing(1);
        std::latch resume(1);
        // The cleanup waits for the camera and then restores a sleep that never blocks, so later
        // tests expose normally.
        Opens opens{resume, [this] {
                        camera.wait();
                        camera.setSleep([](int) {});
                    }};
        // Only the first WAIT_STEP_MS sleep blocks: it signals `exposing` and holds the camera
        // until `resume` opens; later sleeps pass, as `exposing` is already open.
        camera.setSleep([&](int ms) {
            if (ms == OxelCamera::WAIT_STEP_MS && !exposing.try_wait()) {
                exposing.count_down();
                resume.wait();
            }
        });
        Cal record;
        auto machine = make(record);
        int exitCode = -1;
        // Ticks until the camera is held inside its exposure.
        ASSERT_TRUE(waitUntil([&] {
            machine->fsm(NO_MSG, exitCode);
            return exposing.try_wait();
        }, BOARD_WAIT_MS));
        machine.reset();
        // The camera's pending exposure is the one entry left with the shared owner.
        EXPECT_EQ(DeferredRelease::shared().pending(), 1);
        // The camera resumes only after the machine is gone.
        resume.count_down();
        EXPECT_TRUE(waitUntil([] {
            DeferredRelease::shared().poll();
            return DeferredRelease::shared().pending() == 0;
        }, BOARD_WAIT_MS));
        EXPECT_TRUE(QFile::exists(file)) << "the camera finished into the kept frame";
    }
}

// The label check passes a correction up to `err.label.tolerance` counts (4 unless configured)
// and repositions for one more; `err.label.repositions` bounds the repositions. The tilts give
// corrections of 4 (0.95°) and 5 (1.10°).
TEST_F(CalCheck, TheToleranceAndTheRepositionsAreTheConfiguredOnes)
{
    struct Case {
        const char* name;
        const char* label;
        double tilt;
        QByteArray config;
        int exitCode;
        int repositions;
    };
    // With 0 repositions allowed, a failing label still counts one reposition before the check
    // ends, so the count ends one past the configured bound.
    const QByteArray once = "<err.label.repositions value=\"0\"/>\n";
    const Case cases[] = {
        {"a correction of 4 passes the default tolerance", "tilt", 0.95, once, 0, 0},
        {"a correction of 5 does not", "tilt", 1.10, once, CalFsm::REPOSITIONS_EXHAUSTED, 1},
        {"a tolerance of 5 passes 5", "tilt", 1.10, once + "<err.label.tolerance value=\"5\"/>\n", 0, 0},
        {"a tolerance of 3 does not pass 4", "tilt", 0.95, once + "<err.label.tolerance value=\"3\"/>\n",
         CalFsm::REPOSITIONS_EXHAUSTED, 1},
        {"no reposition allowed", "absent", 0, once, CalFsm::REPOSITIONS_EXHAUSTED, 1},
        {"one reposition allowed", "absent", 0, "<err.label.repositions value=\"1\"/>\n", CalFsm::REPOSITIONS_EXHAUSTED,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.clean();
        configure(c.config);
        setLabel(QStringLiteral("present"));
        setLabel(QStringLiteral("tilt"), 0);
        setLabel(QLatin1String(c.label), c.tilt);
        Cal record;
        auto machine = make(record);
        EXPECT_EQ(tickToEnd(*machine), c.exitCode);
        EXPECT_EQ(machine->repositions(), c.repositions);
        // Closes whatever windows remain so the next case starts at depth 0.
        while (lcd.windepth > 0)
            lcd.close_lcdwin();
    }
    // None of the outcomes, failing ones included, raises a fault.
    EXPECT_TRUE(faults.isEmpty());
}
