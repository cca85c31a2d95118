// The tube check against the simulated camera and the scene in the rotor: each class of tube, the
// bypasses, the skew repositions, the reference tube and calibration rod readings, the copies,
// and a machine torn down while its worker still analyses.
#include "TubeMachineRig.h"

#include "fsm/TubeCheckFsm.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Patch.h"
#include "support/ScopedWorkingDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <latch>
#include <memory>
#include <vector>

namespace {

using Cmd = RecordingMotor::Command;

// Fixture for the tube check. analysisRun is a static seam called on the worker thread, so a
// lambda set through it applies to every machine made afterwards in the same test.
class TubeCheck : public TubeMachineRig {
protected:
    // The worker returns `code` without analysing; the record stays as the analysis's reset left it.
    static void inject(int code)
    {
        // The analysis is skipped entirely; only the exit code shows the injected result.
        TubeCheckFsm::analysisRun = [code](FullAnalysis&) { return code; };
    }
    // The worker reports the reference tube with a patch of uniform colour `greens[k]` on its k-th
    // analysis (the last one repeats), or, for a value of 0, without a patch.
    static void injectReferencePatches(std::vector<int> greens)
    {
        // The counter is shared by every copy of the lambda and is atomic because the worker
        // increments it. For greens {899, 950, 930}, the analyses read 899, then 950, then 930 for
        // the third and all later ones.
        auto pass = std::make_shared<std::atomic<size_t>>(0);
        TubeCheckFsm::analysisRun = [greens, pass](FullAnalysis& analysis) {
            const int green = greens[std::min(pass->fetch_add(1), greens.size() - 1)];
            if (green > 0) {
                // A uniform 20×20 image, so the patch reads `green` wherever it lies.
                analysis.image.put_image(std::vector<std::vector<short>>(20, std::vector<short>(20, short(green))), 0);
                analysis.patches.push_back(std::make_unique<Patch>(4, 4, 8, 8, analysis.image, Patch::LUMOGEN));
            }
            // Reports the reference tube whether or not a patch was stored.
            return int(FullAnalysis::LUMOGEN);
        };
    }
    int run(TubeCheckFsm& machine) { return tickToEnd(machine); }
};

// Each scene in the rotor ends with its own exit code, its own copy-name ending and its own
// previouslySpun flag. Only the spun tube sets that flag.
TEST_F(TubeCheck, EachClassInTheRotorEndsWithItsCodeAndCopyName)
{
    struct Case {
        const char* tube;
        int exitCode;
        const char* ending;
        bool previouslySpun;
    };
    const Case cases[] = {
        {"spun_tube", FullAnalysis::NO_ERROR, "_prespun", true},
        {"unspun_tube", FullAnalysis::SPIN, "_unspun", false},
        {"empty_rotor", FullAnalysis::NO_TUBE, "_noTube", false},
        {"cal_rod", FullAnalysis::CALROD, "_calrod", false},
        {"reference_tube", FullAnalysis::LUMOGEN, "_lumogen", false},
    };
    configure("<camera.usb.internal value=\"true\"/>\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tube);
        // Copies are removed before each case, so rawFiles lists only this case's copy.
        QDir(PathRoot::map(Oxel::INTERNAL_USB_PATH)).removeRecursively();
        root.makeDir(QStringLiteral("/mnt/storage"));
        setTube(QLatin1String(c.tube));
        motor.commands.clear();
        auto machine = make<TubeCheckFsm>();
        EXPECT_EQ(run(*machine), c.exitCode);
        // Every class takes exactly one image: one move to the tube position with 20 as its third
        // value.
        EXPECT_EQ(motor.commands, (QList<Cmd>{{Motor::GoToPosition, RotorScene::TUBE_POSITION, 20}}));
        EXPECT_EQ(sample().imgEnvironment.previouslySpun, c.previouslySpun);
        EXPECT_EQ(sample().imgEnvironment.numberText, serial);
        // The one copy's name ends with the class's ending just before ".raw".
        EXPECT_EQ(rawFiles(Oxel::INTERNAL_USB_PATH),
                  QStringList{QStringLiteral("000000000_260304050607S-1%1.raw").arg(QLatin1String(c.ending))});
        // The working copy in /root/data is written whatever the class.
        EXPECT_TRUE(QFile::exists(PathRoot::map(QStringLiteral("/root/data/tubecheck.raw"))));
        // A window depth of 0 means the checking-sample window opened during the check has been
        // closed again.
        EXPECT_EQ(lcd.windepth, 0) << "the checking-sample window is closed";
        EXPECT_TRUE(faults.isEmpty());
    }
}

TEST_F(TubeCheck, ResultsNoImageGivesComeThroughTheAnalysisSeam)
{
    inject(FullAnalysis::BAD_CAP);
    configure("<camera.usb.external value=\"true\"/>\n");
    root.makeDir(QStringLiteral("/mnt/usbstick"));
    setTube(QStringLiteral("unspun_tube"));
    auto machine = make<TubeCheckFsm>();
    EXPECT_EQ(run(*machine), FullAnalysis::BAD_CAP);
    // The injected result still names the copy, here on the external USB path.
    EXPECT_EQ(rawFiles(Oxel::EXTERNAL_USB_PATH), QStringList{QStringLiteral("000000000_260304050607S-1_badcap.raw")});

    // A result outside the known set: fault 814 on every tick, and the machine never ends.
    inject(FullAnalysis::ANALYZE);
    faults.clear();
    machine = make<TubeCheckFsm>();
    int exitCode = -1;
    // The assertion holds unless the machine both finished ticking and produced an exit code; an
    // ending machine would fail it.
    ASSERT_FALSE(tickUntil(*machine, [&] { return faults.size() >= 3; }, exitCode) && exitCode != -1);
    EXPECT_EQ(faults, (QList<int>{814, 814, 814}));
    EXPECT_EQ(machine->currentState(), TubeCheckFsm::TUBE_CHECK_ANALYZE);
}

TEST_F(TubeCheck, BypassesAndForcedSpinning)
{
    struct Case {
        const char* name;
        const char* config;
        int exitCode;
        bool imageTaken;
        bool analysed;
    };
    // Bypassing the tube check gives SPIN at once with no image. Bypassing the analysis takes the
    // image but skips the analysis, unless forceCycle turns the result into SPIN. forceCycle alone
    // analyses once and still gives SPIN for an empty rotor.
    const Case cases[] = {
        {"tube check bypassed", "<fsm.sample.tubeCheckBypass value=\"true\"/>", FullAnalysis::SPIN, false, false},
        {"analysis bypassed", "<fsm.analysis.bypass value=\"true\"/>", TubeCheckFsm::ANALYSIS_BYPASSED, true, false},
        {"analysis bypassed, spinning forced",
         "<fsm.analysis.bypass value=\"true\"/><fsm.sample.forceCycle value=\"true\"/>", FullAnalysis::SPIN, true, false},
        {"spinning forced", "<fsm.sample.forceCycle value=\"true\"/>", FullAnalysis::SPIN, true, true},
    };
    setTube(QStringLiteral("empty_rotor"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(QByteArray(c.config) + "<camera.usb.internal value=\"true\"/>\n");
        QDir(PathRoot::map(Oxel::INTERNAL_USB_PATH)).removeRecursively();
        motor.commands.clear();
        // The counter is atomic because the worker thread increments it while this thread reads
        // it.
        std::atomic<int> analyses = 0;
        TubeCheckFsm::analysisRun = [&analyses](FullAnalysis& analysis) {
            ++analyses;
            return analysis.full();
        };
        auto machine = make<TubeCheckFsm>();
        int ticks = 0;
        int exitCode = -1;
        // Ticks by hand, sleeping 1 ms on each tick that does not end, so the worker gets real
        // time. The 100000 cap ends a machine that never exits.
        while (exitCode == -1 && ticks < 100000) {
            ++ticks;
            if (machine->fsm(NO_MSG, exitCode) != FsmBase::FSM_DONE)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(!motor.commands.isEmpty(), c.imageTaken);
        EXPECT_EQ(analyses.load(), c.analysed ? 1 : 0);
        // No case leaves a copy, even though internal USB copies are configured.
        EXPECT_TRUE(rawFiles(Oxel::INTERNAL_USB_PATH).isEmpty()) << "no copy";
        if (!c.imageTaken) {
            // Without an image the machine ends on its very first tick.
            EXPECT_EQ(ticks, 1);
        }
    }
}

TEST_F(TubeCheck, ASkewedTubeIsRepositionedUntilTheLimit)
{
    struct Case {
        const char* name;
        const char* repositions;
        bool straightenedAfterFirst;
        int exitCode;
        std::vector<int> windows;
    };
    // With a limit of 2, a tube that stays skewed passes through TRY_AGAIN with repositions()
    // equal to 1 and then 2 before STILL_SKEWED. A limit of 0 never repositions. A tube
    // straightened after the first re-index ends after one window.
    const Case cases[] = {
        {"skewed for good", "2", false, TubeCheckFsm::STILL_SKEWED, {1, 2}},
        {"no repositions allowed", "0", false, TubeCheckFsm::STILL_SKEWED, {}},
        {"straightened by the first re-index", "2", true, FullAnalysis::NO_ERROR, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(QByteArray("<err.tubeCheck.repositions value=\"") + c.repositions + "\"/>\n");
        setTube(SkewedTube::SPUN);
        // Cleared, so the check below shows that the machine itself set the flag on success.
        sample().imgEnvironment.previouslySpun = false;
        motor.commands.clear();
        auto machine = make<TubeCheckFsm>();
        std::vector<int> windows;
        int exitCode = -1;
        // Each pass records the reposition count on entering TRY_AGAIN. The loop stops at the
        // first call that does not reach TRY_AGAIN, and exitCode then holds the machine's exit.
        while (tickUntil(*machine, [&] { return machine->currentState() == TubeCheckFsm::TRY_AGAIN; }, exitCode)) {
            windows.push_back(machine->repositions());
            if (c.straightenedAfterFirst)
                setTube(QStringLiteral("spun_tube"));
            int ignored = -1;
            ASSERT_TRUE(tickUntil(*machine, [&] { return machine->currentState() != TubeCheckFsm::TRY_AGAIN; }, ignored));
        }
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(windows, c.windows);
        // Each reposition re-indexes once, so the CaptureIndex count equals the number of windows.
        EXPECT_EQ(motor.codes().count(Motor::CaptureIndex), int(c.windows.size()));
        EXPECT_EQ(sample().imgEnvironment.previouslySpun, c.exitCode == FullAnalysis::NO_ERROR);
        // The skew error is raised only when the limit is reached with the tube still skewed.
        EXPECT_EQ(errorActive(OxelResultSet::SKEW_ERROR), c.exitCode == TubeCheckFsm::STILL_SKEWED);
    }
}

TEST_F(TubeCheck, LampAndShutterStepsMoveTheGreenMeanTowardTheMiddle)
{
    const struct {
        double green;
        double divisor;
        int step;
    } cases[] = {
        {899, 60, 1}, {1000, 60, -2}, {930, 60, 0}, {910, 5, 4}, {950, 5, -4}, {929.5, 5, 1}, {930.5, 5, -1},
    };
    // The step is (middle − green) / divisor with its size rounded up and 0 only at the middle,
    // where the middle of 900..960 is 930. For example, 1000 with divisor 60 gives −70/60 = −1.17,
    // so −2. 929.5 with divisor 5 gives 0.1, so 1.
    for (const auto& c : cases)
        EXPECT_EQ(TubeCheckFsm::stepToward(900, 960, c.green, c.divisor), c.step) << c.green << " / " << c.divisor;
}

TEST_F(TubeCheck, ConfiguredWindowsAreRepairedWhenTheyDoNotNest)
{
    struct Case {
        const char* config;
        int lamp[2];
        int shutter[2];
    };
    // Defaults are lamp 900..960 and shutter 915..945. A shutter window that starts below the
    // lamp's, or one that is inverted, falls back to the shutter defaults. So does 940..960 inside
    // a lamp window of 950..980, which reverts to 915..945 even though that lies outside 950..980.
    // An empty lamp window 900..900 falls back to the lamp defaults. Fractional bounds are cut to
    // integers: 920.7..945.9 becomes 920..945.
    const Case cases[] = {
        {"", {900, 960}, {915, 945}},
        {"<ryx.lumogen.lamp.lower value=\"950\"/><ryx.lumogen.lamp.upper value=\"980\"/>"
         "<ryx.lumogen.shutter.lower value=\"940\"/><ryx.lumogen.shutter.upper value=\"960\"/>",
         {950, 980}, {915, 945}},
        {"<ryx.lumogen.lamp.lower value=\"900\"/><ryx.lumogen.lamp.upper value=\"900\"/>", {900, 960}, {915, 945}},
        {"<ryx.lumogen.shutter.lower value=\"920.7\"/><ryx.lumogen.shutter.upper value=\"945.9\"/>",
         {900, 960}, {920, 945}},
        {"<ryx.lumogen.shutter.lower value=\"890\"/>", {900, 960}, {915, 945}},
        {"<ryx.lumogen.shutter.lower value=\"940\"/><ryx.lumogen.shutter.upper value=\"930\"/>",
         {900, 960}, {915, 945}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        configure(c.config);
        auto machine = make<TubeCheckFsm>();
        EXPECT_EQ(machine->lampWindowLower(), c.lamp[0]);
        EXPECT_EQ(machine->lampWindowUpper(), c.lamp[1]);
        EXPECT_EQ(machine->shutterWindowLower(), c.shutter[0]);
        EXPECT_EQ(machine->shutterWindowUpper(), c.shutter[1]);
    }
}

TEST_F(TubeCheck, ReferenceTubeInCheckModeTestsTheShutterWindowWithOpenBounds)
{
    struct Case {
        int green;  // 0: no patch stored
        bool passed;
    };
    // Both shutter bounds are excluded: 915 and 945 fail while 916 and 930 pass. Without a patch
    // the check fails.
    const Case cases[] = {{930, true}, {915, false}, {916, true}, {945, false}, {1000, false}, {0, false}};
    setTube(QStringLiteral("reference_tube"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.green);
        // Cleared, so printed() holds only this case's printout.
        internal.bytes.clear();
        injectReferencePatches({c.green});
        auto machine = make<TubeCheckFsm>();
        EXPECT_EQ(run(*machine), FullAnalysis::LUMOGEN);
        EXPECT_TRUE(printed().contains(c.passed ? QLatin1String("Lumogen Passed") : QLatin1String("Lumogen Failed")));
        if (c.green > 0) {
            EXPECT_TRUE(printed().contains(QStringLiteral("%1").arg(c.green))) << "the reading";
        }
    }
}

TEST_F(TubeCheck, ReferenceTubeInCalibrationModeAdjustsLampThenShutter)
{
    struct Case {
        const char* name;
        int lamp;
        std::vector<int> greens;
        int exitCode;
        int lampAfter;
        int shutterStep;
        bool stored;
        int images;
    };
    // Trace of the second case: 899 lies below the lamp window, so the lamp steps +1 to 61. Then
    // 950 lies above the shutter window, so the shutter steps (930−950)/5 = −4 to 496. Then 930 is
    // within both windows and is stored, after 3 images in all. A lamp that would fall below 40
    // ends with ERROR and stores nothing. 915 passes here, unlike in check mode.
    const Case cases[] = {
        {"already within both windows", 60, {930}, FullAnalysis::LUMOGEN, 60, 0, true, 1},
        {"lamp too dark, then shutter too bright", 60, {899, 950, 930}, FullAnalysis::LUMOGEN, 61, -4, true, 3},
        {"green 915 passes the closed shutter bounds", 60, {915}, FullAnalysis::LUMOGEN, 60, 0, true, 1},
        {"the lamp would fall to 38", 40, {1000}, FullAnalysis::ERROR, 38, 0, false, 1},
        {"the lamp would fall to 39", 41, {1000}, FullAnalysis::ERROR, 39, 0, false, 1},
        {"the lamp falls to 40 and the passes go on", 42, {1000, 930}, FullAnalysis::LUMOGEN, 40, 0, true, 2},
        {"no patch stored", 60, {0}, FullAnalysis::ERROR, 60, 0, false, 1},
    };
    setTube(QStringLiteral("reference_tube"));
    oxel.oxel().calibrationAuto = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(QStringLiteral("<camera.tubeImage.lightIntensity value=\"%1\"/>"
                                 "<camera.calImage.lightIntensity value=\"1\"/>"
                                 "<camera.tube.shutter.widthLower value=\"1\"/>\n")
                      .arg(c.lamp)
                      .toUtf8());
        // Set after configure(), so the shutter step can be read as the change from 500.
        camera.setTubeShutterWidth(500);
        internal.bytes.clear();
        motor.commands.clear();
        injectReferencePatches(c.greens);
        auto machine = make<TubeCheckFsm>();
        EXPECT_EQ(run(*machine), c.exitCode);
        EXPECT_EQ(machine->lampLevel(), c.lampAfter);
        EXPECT_EQ(camera.getTubeShutterWidth(), 500 + c.shutterStep);
        EXPECT_EQ(motor.codes().count(Motor::GoToPosition), c.images);
        // Exactly one pass-or-fail line is printed per run, however many images were taken.
        EXPECT_EQ(printed().count(QLatin1String("Lumogen Passed")) + printed().count(QLatin1String("Lumogen Failed")), 1);
        EXPECT_TRUE(printed().contains(c.stored ? QLatin1String("Lumogen Passed") : QLatin1String("Lumogen Failed")));
        // Only a stored result writes the lamp level to both light-intensity keys and the shutter
        // width to widthLower; otherwise the configured values stay.
        EXPECT_EQ(config.integerValue(QStringLiteral("camera.tubeImage.lightIntensity"), 0), c.stored ? c.lampAfter : c.lamp);
        EXPECT_EQ(config.integerValue(QStringLiteral("camera.calImage.lightIntensity"), 0), c.stored ? c.lampAfter : 1);
        EXPECT_EQ(config.integerValue(QStringLiteral("camera.tube.shutter.widthLower"), 0),
                  c.stored ? 500 + c.shutterStep : 1);
    }
}

TEST_F(TubeCheck, CalibrationRodScaleIsStoredOnlyInCalibrationMode)
{
    setTube(QStringLiteral("cal_rod"));
    for (bool calibrating : {false, true}) {
        SCOPED_TRACE(calibrating);
        configure("<camera.tube.ppm value=\"1.5\"/>\n");
        oxel.oxel().calibrationAuto = calibrating;
        internal.bytes.clear();
        auto machine = make<TubeCheckFsm>();
        EXPECT_EQ(run(*machine), FullAnalysis::CALROD);
        EXPECT_FALSE(internal.bytes.isEmpty()) << "the rod's printout";
        const double stored = config.doubleValue(QStringLiteral("camera.tube.ppm"), 0);
        if (calibrating) {
            // Calibration replaces the configured 1.5 with the rod's measured scale, about 44.75.
            // Check mode leaves it unchanged, although the rod is printed in both modes.
            EXPECT_NEAR(stored, 44.75, 0.5);
        } else {
            EXPECT_EQ(stored, 1.5);
        }
    }
}

TEST_F(TubeCheck, CopyNamesTakeOnlySafeCharactersOfSerialAndSampleId)
{
    struct Case {
        const char* config;
        const char* serial;
        const char* sampleId;
        const char* file;
    };
    // Characters outside the allowed set become '_': "SN 7/8" gives "SN_7_8" and "../../etc/x"
    // gives "______etc_x". With tdStampAsSID the name is built from the sample ID alone.
    const Case cases[] = {
        {"", "SN 7/8", "../../etc/x", "SN_7_8_260304050607______etc_x_noTube.raw"},
        {"<lab.tdStampAsSID value=\"true\"/>", "SN 7/8", "260304050607 id", "260304050607_id_noTube.raw"},
    };
    setTube(QStringLiteral("empty_rotor"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        configure(QByteArray(c.config) + "<camera.usb.internal value=\"true\"/>\n");
        QDir(PathRoot::map(Oxel::INTERNAL_USB_PATH)).removeRecursively();
        root.makeDir(QStringLiteral("/mnt/storage"));
        system.serialNumber = QString::fromLatin1(c.serial);
        sample().sampleID = QString::fromLatin1(c.sampleId);
        auto machine = make<TubeCheckFsm>();
        EXPECT_EQ(run(*machine), FullAnalysis::NO_TUBE);
        EXPECT_EQ(rawFiles(Oxel::INTERNAL_USB_PATH), QStringList{QLatin1String(c.file)});
        // The replacement applies only to the file name, not to the sample record.
        EXPECT_EQ(sample().sampleID, QLatin1String(c.sampleId)) << "the record keeps its value";
    }
}

TEST_F(TubeCheck, AStoredFrameTooSmallForATubeIsAnAnalysisError)
{
    const QString file = root.makeDir(QStringLiteral("/stored")) + QStringLiteral("/small.raw");
    ImageEnvironment environment;
    RawImage small(40, 20, 0, 0, environment);
    for (int i = 0; i < 40 * 20; ++i)
        small.append(1000);
    // Sets the Bayer pattern as for a window at the origin, so the file reads back as a valid
    // frame.
    small.setBayer(RawImage::bayerForWindow(0, 0));
    ASSERT_TRUE(small.writeFile(file));
    configure("<tubeChk.useTubeImage value=\"true\"/><tubeChk.tubeImage value=\"/stored/small.raw\"/>\n");
    setTube(QStringLiteral("spun_tube"));
    auto machine = make<TubeCheckFsm>();
    // The 40×20 frame reads back but is too small to hold a tube, so the analysis ends with ERROR.
    EXPECT_EQ(run(*machine), FullAnalysis::ERROR);
    EXPECT_TRUE(QFile::exists(PathRoot::map(QStringLiteral("/root/data/tubecheck.raw")))) << "the image was taken";
}

// The stored frame is named as on the instrument: under the path root, where ".." stops at the
// root, and never as the host's file that the name reaches without the root. A relative name is
// taken from the working directory, as before.
TEST_F(TubeCheck, AStoredFrameIsReadUnderThePathRoot)
{
    // The camera's frame of a spun tube, kept as the stored frame; from then on the rotor is empty.
    setTube(QStringLiteral("spun_tube"));
    // Runs once on a spun tube to obtain a real frame. The empty rotor set afterwards means a
    // NO_ERROR result can only come from the stored frame.
    ASSERT_EQ(run(*make<TubeCheckFsm>()), FullAnalysis::NO_ERROR);
    QFile taken(PathRoot::map(QStringLiteral("/root/data/tubecheck.raw")));
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    const QByteArray frame = taken.readAll();
    setTube(QStringLiteral("empty_rotor"));
    QTemporaryDir host;
    ScopedWorkingDir workingDir;
    ASSERT_TRUE(workingDir.entered());
    const struct {
        QString configured;
        QString placed;
        int exitCode;
    } cases[] = {
        {QStringLiteral("/stored/spun.raw"), root.path() + QStringLiteral("/stored/spun.raw"), FullAnalysis::NO_ERROR},
        {QStringLiteral("/../../../../../../../../../../../../stored/spun.raw"),
         root.path() + QStringLiteral("/stored/spun.raw"), FullAnalysis::NO_ERROR},
        {QStringLiteral("/../..") + host.path() + QStringLiteral("/spun.raw"), host.path() + QStringLiteral("/spun.raw"),
         FullAnalysis::ERROR},
        {QStringLiteral("spun.raw"), workingDir.path() + QStringLiteral("/spun.raw"), FullAnalysis::NO_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured.toStdString());
        // Creates the parent directory, so each case's frame can be written wherever it is placed.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.placed).path()));
        QFile placed(c.placed);
        ASSERT_TRUE(placed.open(QIODevice::WriteOnly) && placed.write(frame) == frame.size());
        placed.close();
        configure(QStringLiteral("<tubeChk.useTubeImage value=\"true\"/><tubeChk.tubeImage value=\"%1\"/>\n")
                      .arg(c.configured)
                      .toUtf8());
        EXPECT_EQ(run(*make<TubeCheckFsm>()), c.exitCode);
        // Removed, so a later case cannot succeed by reading an earlier case's frame.
        ASSERT_TRUE(placed.remove());
    }
}

TEST_F(TubeCheck, AMachineDeletedWhileItsWorkerRunsLeavesTheAnalysisToTheCleanUpOwner)
{
    std::latch started(1);
    std::latch proceed(1);
    // `started` tells the test that the worker has entered the analysis, and `proceed` holds the
    // worker there until the test releases it.
    TubeCheckFsm::analysisRun = [&](FullAnalysis& analysis) {
        started.count_down();
        proceed.wait();
        return analysis.full();
    };
    setTube(QStringLiteral("spun_tube"));
    auto machine = make<TubeCheckFsm>();
    int exitCode = -1;
    ASSERT_TRUE(tickUntil(*machine, [&] { return machine->currentState() == TubeCheckFsm::TUBE_CHECK_ANALYZE; }, exitCode));
    // One more tick in TUBE_CHECK_ANALYZE starts the worker, which `started` then confirms.
    machine->fsm(NO_MSG, exitCode);
    started.wait();
    // The machine is destroyed while its worker is blocked, so the analysis must outlive it.
    machine.reset();
    EXPECT_EQ(DeferredRelease::shared().pending(), 1) << "the analysis is held while the worker runs";
    proceed.count_down();
    // Once released, the worker finishes, and polling lets the deferred release drop the held
    // analysis within the wait.
    EXPECT_TRUE(waitUntil([] {
        DeferredRelease::shared().poll();
        return DeferredRelease::shared().pending() == 0;
    }, BOARD_WAIT_MS));
}

}  // namespace
