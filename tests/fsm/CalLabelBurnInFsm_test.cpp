// The label burn-in: its statistics and tables, and whole runs on the simulated instrument (the
// motion chip drive turning the rotor, the camera, the lid and the internal printer) that pass,
// fail on band edges that move between images, end at the lid, are bypassed or lose an image.
#include "SampleRunRig.h"

#include "Tools.h"
#include "fsm/AcquireImageFsm.h"
#include "fsm/BurnInFsm.h"
#include "fsm/CalFsm.h"
#include "fsm/CalLabelBurnInFsm.h"
#include "images/CalLabelScene.h"
#include "printout/ThermalPaper.h"
#include "scene/SceneCommands.h"
#include "support/ScopedWorkingDir.h"

#include <QDir>
#include <QRegularExpression>

#include <latch>

namespace {

using Samples = CalLabelBurnInFsm::BandSamples;
using Table = std::array<std::array<int, 3>, 6>;

// Every band of every level holds `values`.
Samples uniform(const QList<double>& values)
{
    // Filling the array puts the same list in each of its entries, so all eighteen band lists hold
    // `values`.
    Samples samples;
    samples.fill(values);
    return samples;
}

// Copies the seven interface positions into an array so two levels can be compared whole in one
// EXPECT_EQ.
std::array<float, 7> positionsOf(const CalInterfaces& level)
{
    // Value-initialised so any position left unwritten reads as zero.
    std::array<float, 7> p{};
    for (int k = 0; k < 7; ++k)
        p[k] = level.positions[k];
    return p;
}

// The band lengths of a rendered label pose: the standard label with its edges moved.
std::array<std::array<int, 6>, 3> renderedLengths(const LabelPose& pose)
{
    const CalLabelScene label;
    std::array<std::array<int, 6>, 3> lengths{};
    // A band spans interface k to k + 1, and each end carries its own shift; for example positions
    // 100 and 135 with shifts 0 and 2 give a band of 37.
    for (int l = 0; l < 3; ++l)
        for (int k = 0; k < 6; ++k)
            lengths[l][k] = label.levels[l].positions[k + 1] + pose.edgeShifts[l][k + 1]
                            - label.levels[l].positions[k] - pose.edgeShifts[l][k];
    return lengths;
}

// The tables of a label burn-in printout by title, each row B1 to B6 with the three levels.
QMap<QString, Table> tablesIn(const QStringList& transcript)
{
    // Matches a row such as "  B3:  35  71  -2", capturing the band digit and the three signed
    // values for L1 to L3.
    static const QRegularExpression row(QStringLiteral("^\\s*B(\\d):\\s+(-?\\d+)\\s+(-?\\d+)\\s+(-?\\d+)$"));
    QMap<QString, Table> tables;
    QString title;
    for (const QString& line : transcript) {
        const QRegularExpressionMatch m = row.match(line);
        // Rows seen before any title line are dropped.
        if (m.hasMatch() && !title.isEmpty()) {
            for (int l = 0; l < 3; ++l)
                tables[title][m.captured(1).toInt() - 1][l] = m.captured(l + 2).toInt();
        } else if (!line.trimmed().isEmpty() && !line.contains(QLatin1String("L1")) && !line.contains(QLatin1String("----"))) {
            // Any other non-blank line that is neither the L1 column header nor a rule becomes the
            // title. Headings that no rows follow create no entry, since a table appears only when
            // a row is stored under it.
            title = line.trimmed();
        }
    }
    return tables;
}

}  // namespace

TEST(LabelBurnStatistics, FourStatisticsOfOneBand)
{
    struct Case {
        QList<double> values;
        bool avgOk;
        double avg;
        bool spreadOk;
        double spread;
        double min;
        double max;
    };
    // Outputs start at 99, so the empty case shows every statistic leaves its output untouched
    // when it returns false.
    constexpr double UNTOUCHED = 99;
    // The spread is the sum of squared deviations about the rounded mean divided by n - 1. For
    // {10, 10, 13} the mean is 11, the deviations square to 1, 1 and 4, and 6 / 2 gives 3.0. The
    // passing rows here reach at most 1.0, and the failing ones start at 2.0 or have a single
    // value.
    const Case cases[] = {
        {{10, 11, 12}, true, 11, true, 1.0, 10, 12},
        {{10, 10, 13}, true, 11, false, 3.0, 10, 13},
        // The spread is taken about the rounded mean 11, not 10.5.
        {{10, 11}, true, 11, true, 1.0, 10, 11},
        {{10, 12}, true, 11, false, 2.0, 10, 12},
        {{35, 35, 35, 35}, true, 35, true, 0.0, 35, 35},
        // Crossed interfaces: halves round upwards.
        {{-2, -3}, true, -2, true, 1.0, -3, -2},
        {{34.4, 35.6, 35.0}, true, 35, true, 0.36, 34.4, 35.6},
        // One value: no spread, and 0 rather than whatever the table held.
        {{36}, true, 36, false, 0.0, 36, 36},
        {{}, false, UNTOUCHED, false, 0.0, UNTOUCHED, UNTOUCHED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<double>(c.values.begin(), c.values.end())));
        double avg = UNTOUCHED, spread = UNTOUCHED, min = UNTOUCHED, max = UNTOUCHED;
        EXPECT_EQ(CalLabelBurnInFsm::getAvg(c.values, avg), c.avgOk);
        EXPECT_DOUBLE_EQ(avg, c.avg);
        EXPECT_EQ(CalLabelBurnInFsm::getStdDev(c.values, spread), c.spreadOk);
        EXPECT_NEAR(spread, c.spread, 1e-12);
        // Minimum and maximum succeed for any non-empty list, whatever its size.
        EXPECT_EQ(CalLabelBurnInFsm::getMin(c.values, min), !c.values.isEmpty());
        EXPECT_DOUBLE_EQ(min, c.min);
        EXPECT_EQ(CalLabelBurnInFsm::getMax(c.values, max), !c.values.isEmpty());
        EXPECT_DOUBLE_EQ(max, c.max);
    }
}

// Each band of each level gets one sample per call, stored band-major at index (band - 1) * 3 +
// (level - 1), so index 2 is B1 of L3 and index 17 is B6 of L3.
TEST(LabelBurnStatistics, BandsAreCollectedBandMajorAndTablesAreRunningSumsFromZero)
{
    Cal found;
    // Level 1 bands come out as 35, 36, 32, 37, 38, 36, and level 2 bands as 9.5, 10, 10, 10, 10,
    // 10.25.
    found.level1Interfaces.positions = {100, 135, 171, 203, 240, 278, 314};
    found.level2Interfaces.positions = {50.5f, 60, 70, 80, 90, 100, 110.25f};
    // Level 3 not found: every position -1, every band 0.
    Samples samples;
    CalLabelBurnInFsm::collectBands(found, samples);
    // A second collection appends a second, equal sample to every band list.
    CalLabelBurnInFsm::collectBands(found, samples);
    EXPECT_EQ(samples[0], (QList<double>{35, 35})) << "B1 of L1";
    EXPECT_EQ(samples[1], (QList<double>{9.5, 9.5})) << "B1 of L2";
    // The unset level 3 positions are all -1, so each difference is 0.
    EXPECT_EQ(samples[2], (QList<double>{0, 0})) << "B1 of L3";
    EXPECT_EQ(samples[CalLabelBurnInFsm::sampleList(6, 1)], (QList<double>{36, 36})) << "B6 of L1";
    EXPECT_EQ(samples[17], (QList<double>{0, 0})) << "B6 of L3";
    EXPECT_EQ(samples[CalLabelBurnInFsm::sampleList(6, 2)], (QList<double>{10.25, 10.25}));

    // Averages 35, 36, 32, 37, 38, 36 give the widths text 35,71,103,140,178,214.
    Cal table;
    // Each level's table is a running sum of the band statistic starting from 0. With averages 35
    // and 36, position 2 is 0 + 35 + 36 = 71. The average succeeds for any non-empty list, so
    // every level passes.
    const auto passed = CalLabelBurnInFsm::buildTable(table, samples, CalLabelBurnInFsm::getAvg);
    EXPECT_EQ(passed, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(positionsOf(table.level1Interfaces), (std::array<float, 7>{0, 35, 71, 103, 140, 178, 214}));
    // The text leaves out the leading 0 and lists the six positions after it.
    EXPECT_EQ(CalLabelBurnInFsm::widthsText(table.level1Interfaces), QStringLiteral("35,71,103,140,178,214"));
    EXPECT_EQ(CalLabelBurnInFsm::widthsText(table.level3Interfaces), QStringLiteral("0,0,0,0,0,0"));

    // One band of level 2 spreads too far: level 2 alone fails; the table shows every spread.
    Samples spread = uniform({35, 35.5, 34.5});
    // B4 of L2 gets a mean of 32 and a spread of (4 + 0 + 4) / 2 = 4, while every other band gets
    // (0.25 + 0 + 0.25) / 2 = 0.25.
    spread[CalLabelBurnInFsm::sampleList(4, 2)] = {30, 34, 32};
    const auto steady = CalLabelBurnInFsm::buildTable(table, spread, CalLabelBurnInFsm::getStdDev);
    EXPECT_EQ(steady, (std::array<bool, 3>{true, false, true}));
    // The running sum of the spreads 0.25, 0.25, 0.25, 4, 0.25 and 0.25 gives these positions, so
    // a failed level still records its spreads.
    EXPECT_EQ(positionsOf(table.level2Interfaces), (std::array<float, 7>{0, 0.25f, 0.5f, 0.75f, 4.75f, 5, 5.25f}));

    // A single image: every spread 0, every level fails.
    const auto single = CalLabelBurnInFsm::buildTable(table, uniform({35}), CalLabelBurnInFsm::getStdDev);
    // A single value gives a spread of 0 and false, so each band fails and each level's running
    // sum stays at 0.
    EXPECT_EQ(single, (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(positionsOf(table.level3Interfaces), (std::array<float, 7>{}));
}

namespace {

// Runs the burn on the simulated instrument, recording the label pose each time the rotor rests at
// the label position.
class LabelBurnRun : public SampleRunRig {
protected:
    // The home position in motor counts, written to the machine data and used as a start point for
    // the drive.
    static constexpr int HOME = 600;

    void SetUp() override
    {
        SampleRunRig::SetUp();
        // Aims the burn at the position where the scene draws the label, and points the
        // calibration rectangle at the scene's label window.
        machineData->calLabel = RotorScene::LABEL_POSITION;
        machineData->home = HOME;
        const auto w = RotorScene::LABEL_WINDOW;
        machineData->calRect.set(w.firstRow, w.firstCol, w.height, w.width);
        machineData->serialNumber = QStringLiteral("SN42");
        // Creates the storage and internal USB folders under the test root, so the burn's image
        // copies have somewhere to land.
        root.makeDir(Oxel::IMAGE_STORAGE_PATH);
        root.makeDir(Oxel::INTERNAL_USB_PATH);
        // Outside burn-in mode the copies go to the internal USB folder. The burn path is static,
        // so SetUp and TearDown both clear it to stop it leaking between tests.
        oxel.oxel().burnIn = false;
        BurnInFsm::BURN_PATH.clear();
        // The label's pose at every rest of the rotor at the label position, where each image
        // is taken.
        SimMotorDrive::Observer follower = SceneFollower::observer(scene, sceneLock);
        // Wraps the scene follower: the scene moves first, then, under the scene lock, the pose at
        // a label-position rest is appended. The follower is captured by value because the
        // callback outlives this scope.
        SimMotorDrive::Observer recorder = follower;
        recorder.positionReached = [this, follower](int counts) {
            follower.positionReached(counts);
            // The drive calls this from the chip's thread, while the test reads restPoses from its
            // own thread.
            std::lock_guard locker(sceneLock);
            if (counts == RotorScene::LABEL_POSITION)
                restPoses.append(scene.labelPose());
        };
        chip->setObserver(recorder);
    }
    void TearDown() override
    {
        BurnInFsm::BURN_PATH.clear();
        oxel.oxel().burnIn = false;
        SampleRunRig::TearDown();
    }

    // A configuration holding the label burn's keys, the widths unset, and `more`.
    void configureBurn(int images, const QByteArray& more = QByteArray())
    {
        // Only the count changes between tests, and extra keys such as the bypass flag arrive
        // through `more`.
        QByteArray elements = "<ryx.burn.label value=\"true\"/>\n<ryx.burn.label.count value=\""
                              + QByteArray::number(images) + "\"/>\n" + more;
        for (int k = 1; k <= 3; ++k)
            elements += "<label.level" + QByteArray::number(k) + ".widths value=\"-1.0,-1.0,-1.0,-1.0,-1.0,-1.0\"/>\n";
        configure(elements);
    }
    void sceneCommand(const QString& line)
    {
        // The scene is also read by the chip's thread through the follower, so commands change it
        // under the same lock.
        std::lock_guard locker(sceneLock);
        QString error;
        SceneCommands commands(scene);
        ASSERT_TRUE(commands.handle(line, error));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    std::unique_ptr<CalLabelBurnInFsm> make()
    {
        auto machine = std::make_unique<CalLabelBurnInFsm>(&oxel.oxel());
        // Fault codes are kept in the order they are raised, so a test can count repeats.
        QObject::connect(machine.get(), &FsmBase::fault, [this](e_fault code, const QString&) { faults.append(int(code)); });
        // The machine must be initialised before its first tick.
        machine->init();
        return machine;
    }
    // Ticks until `until` holds (true) or the machine ends (false, its exit code in `exitCode`),
    // or a generous real time has passed (false, -1).
    bool tickUntil(CalLabelBurnInFsm& machine, const std::function<bool()>& until, int& exitCode)
    {
        QElapsedTimer timer;
        timer.start();
        exitCode = -1;
        while (!until()) {
            // Each pass checks the condition and then drives one tick. It gives up after four
            // board waits of real time, or when the machine reports FSM_DONE, which also sets the
            // exit code.
            if (timer.elapsed() > 4 * BOARD_WAIT_MS || machine.fsm(serviceTick(), exitCode) == FsmBase::FSM_DONE)
                return false;
        }
        return true;
    }
    int tickToEnd(CalLabelBurnInFsm& machine)
    {
        int exitCode = -1;
        // A condition that never holds runs the machine to its end, and yields -1 if time runs out
        // first.
        tickUntil(machine, [] { return false; }, exitCode);
        return exitCode;
    }
    QString configValue(const char* key) { return config.stringValue(QLatin1String(key), QStringLiteral("absent")); }
    QStringList transcript()
    {
        const QList<QByteArray> jobs = printing.printouts(1);
        // Decodes only the last printed job, so a test that prints several times sees the latest
        // one.
        return jobs.isEmpty() ? QStringList() : ThermalPaper::decode(jobs.last()).transcript;
    }

    // The poses recorded so far.
    QList<LabelPose> poses()
    {
        // The copy is taken under the lock because the chip thread may still be appending.
        std::lock_guard locker(sceneLock);
        return restPoses;
    }

    QList<LabelPose> restPoses;  // written on the chip's thread, under the scene lock
    // Filled through the fault signal connected in make().
    QList<int> faults;
};

// The pose with the edges of level `level` (1 to 3) alone moved; all moved for 0.
LabelPose movingOnly(LabelPose pose, int level)
{
    // The pose is taken by value. With level 0 nothing is cleared, and otherwise only the chosen
    // level keeps its edge shifts.
    for (int l = 1; l <= 3; ++l)
        if (level != 0 && l != level)
            pose.edgeShifts[l - 1] = {};
    return pose;
}

// The statistics of the rendered labels' band lengths, one table per statistic.
QMap<QString, Table> expectedTables(const QList<LabelPose>& poses)
{
    // Rebuilds the samples from the rendered band lengths in the same band-major order the burn
    // uses.
    Samples samples;
    for (const LabelPose& pose : poses) {
        const auto lengths = renderedLengths(pose);
        for (int l = 0; l < 3; ++l)
            for (int k = 0; k < 6; ++k)
                samples[CalLabelBurnInFsm::sampleList(k + 1, l + 1)].append(lengths[l][k]);
    }
    const QMap<QString, CalLabelBurnInFsm::Statistic> statistics = {
        {QStringLiteral("Deviations"), CalLabelBurnInFsm::getStdDev},
        {QStringLiteral("Minimums"), CalLabelBurnInFsm::getMin},
        {QStringLiteral("Maximums"), CalLabelBurnInFsm::getMax},
        {QStringLiteral("Averages"), CalLabelBurnInFsm::getAvg}};
    QMap<QString, Table> tables;
    for (auto it = statistics.cbegin(); it != statistics.cend(); ++it)
        for (int l = 0; l < 3; ++l)
            for (int k = 0; k < 6; ++k) {
                // Starts at 0 so a statistic that returns false, such as the spread of one image,
                // still prints 0. The return value is ignored on purpose.
                double value = 0;
                it.value()(samples[CalLabelBurnInFsm::sampleList(k + 1, l + 1)], value);
                // Rounded to the nearest integer to match the whole numbers on the printout.
                tables[it.key()][k][l] = int(std::lround(value));
            }
    // One further table per image, titled from "Burn # 1" on, holds that image's raw band lengths.
    for (int i = 0; i < poses.size(); ++i) {
        const auto lengths = renderedLengths(poses[i]);
        for (int l = 0; l < 3; ++l)
            for (int k = 0; k < 6; ++k)
                tables[QStringLiteral("Burn # %1").arg(i + 1)][k][l] = lengths[l][k];
    }
    return tables;
}

}  // namespace

TEST_F(LabelBurnRun, ASteadyLabelPassesAndTheLearnedWidthsPassTheLabelCheck)
{
    configureBurn(3);
    auto machine = make();
    EXPECT_EQ(tickToEnd(*machine), CalLabelBurnInFsm::CAL_BURN_PASS);
    EXPECT_EQ(machine->imagesAnalysed(), 3);
    EXPECT_EQ(machine->levelsPassed(), (std::array<bool, 3>{true, true, true}));
    const QList<LabelPose> rests = poses();
    // Three rests show the burn took exactly one image per rest at the label position.
    ASSERT_EQ(rests.size(), 3) << "one label image at each of three rests at the label position";

    const QStringList paper = transcript();
    const QMap<QString, Table> tables = tablesIn(paper);
    const QMap<QString, Table> expected = expectedTables(rests);
    // Equal titles mean the printout holds the four statistics and one table per image, and
    // nothing else.
    EXPECT_EQ(tables.keys(), expected.keys());
    for (const QString& title : expected.keys())
        EXPECT_EQ(tables.value(title), expected.value(title)) << title.toStdString();
    EXPECT_TRUE(paper.join(u'\n').contains(QStringLiteral("Cal Label Burn")));
    EXPECT_TRUE(paper.join(u'\n').contains(QStringLiteral("OXEL Analytical QC: Passed")));

    // The widths are the label's own, and the check of that label against them passes.
    const CalLabelScene label;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(config.stringValue(QStringLiteral("label.level%1.widths").arg(k + 1), QString()), label.widthsText(k));
    // The default of true means a missing key would also fail, so this proves the flag was written
    // back as false.
    EXPECT_FALSE(config.booleanValue(QStringLiteral("ryx.burn.label"), true));
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(QFile::exists(PathRoot::map(Oxel::INTERNAL_USB_PATH + QStringLiteral("cal%1.raw").arg(n)))) << n;
    // Besides the numbered copies, the last image is kept as cal.raw in image storage.
    EXPECT_TRUE(QFile::exists(PathRoot::map(Oxel::IMAGE_STORAGE_PATH + QStringLiteral("cal.raw"))));
    EXPECT_TRUE(faults.isEmpty());

    // The burn machine is released before a calibration machine runs on the same instrument.
    machine.reset();
    Cal record;
    CalFsm check(&oxel.oxel(), record, CAL_PREPROCESS_IMAGE, PathRoot::map(QStringLiteral("/root/data/check.raw")));
    check.init();
    QElapsedTimer timer;
    timer.start();
    int exitCode = -1;
    while (check.fsm(serviceTick(), exitCode) != FsmBase::FSM_DONE && timer.elapsed() < 4 * BOARD_WAIT_MS) {
    }
    // The calibration, with the learned widths, passes.
    EXPECT_EQ(exitCode, FullCal::PASSED);
}

TEST_F(LabelBurnRun, BandEdgesMovingBetweenImagesFailTheirLevelsAndKeepTheFlag)
{
    struct Case {
        const char* name;
        int movingLevel;  // 1 to 3, or 0 for all
        std::array<bool, 3> passed;
    };
    const Case cases[] = {
        {"every level's edges move", 0, {false, false, false}},
        {"only level 1's edges move", 1, {false, true, true}},
        {"only level 2's edges move", 2, {true, false, true}},
        {"only level 3's edges move", 3, {true, true, false}},
    };
    // The standard renderer is captured once, so each case wraps the same one.
    const LabelRender standard = SceneClasses::standard().label();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configureBurn(4);
        {
            std::lock_guard locker(sceneLock);
            // Poses from the previous case are dropped under the lock the chip thread writes with.
            restPoses.clear();
            // The label drawn with one level's edges alone moved, as the recorded poses then say.
            scene.classes().setLabel([standard, c](const LabelPose& pose, RawImage& frame) {
                // The rendered label has only the chosen level's edges moved, while the recorded
                // pose keeps every shift.
                standard(movingOnly(pose, c.movingLevel), frame);
            });
        }
        sceneCommand(QStringLiteral("label edges 4 --seed 7"));
        // Clears old jobs so the transcript holds this case's printout only.
        printing.clear();
        // From home, as the instrument starts, the index capture ends away from the label.
        ASSERT_TRUE(drive->command(Motor::GoToPosition, HOME, Oxel::DEFAULT_HOME_HOLD_TIME));
        // Waits until the move home completes before the burn starts from there.
        ASSERT_TRUE(serviceWhile([&] { return !drive->commandComplete(Motor::GoToPosition); }, 30));
        auto machine = make();
        EXPECT_EQ(tickToEnd(*machine), CalLabelBurnInFsm::CAL_BURN_FAIL);
        EXPECT_EQ(machine->imagesAnalysed(), 4);
        QList<LabelPose> rests = poses();
        ASSERT_EQ(rests.size(), 4);
        EXPECT_NE(rests[0].edgeShifts, rests[1].edgeShifts) << "each image sees edges drawn anew";
        // Reduces each recorded pose to what was actually drawn, so the expected tables match the
        // printout.
        for (LabelPose& pose : rests)
            pose = movingOnly(pose, c.movingLevel);

        const QStringList paper = transcript();
        const QMap<QString, Table> expected = expectedTables(rests);
        const QMap<QString, Table> tables = tablesIn(paper);
        EXPECT_EQ(tables.keys(), expected.keys());
        for (const QString& title : expected.keys())
            EXPECT_EQ(tables.value(title), expected.value(title)) << title.toStdString();
        EXPECT_EQ(machine->levelsPassed(), c.passed);
        // The closing lines name the failed levels.
        QStringList verdict;
        // Collects the lines starting with "Level" that come after the last "QC: Failed" line.
        for (const QString& line : paper.mid(paper.lastIndexOf(QRegularExpression(QStringLiteral(".*QC: Failed")))))
            if (line.trimmed().startsWith(QLatin1String("Level")))
                verdict << line.trimmed();
        QStringList failed;
        for (int l = 0; l < 3; ++l)
            if (!c.passed[l])
                failed << QStringLiteral("Level %1").arg(l + 1);
        EXPECT_EQ(verdict, failed);

        // After a failure the burn flag stays set and the widths keep their unset value.
        EXPECT_TRUE(config.booleanValue(QStringLiteral("ryx.burn.label"), false));
        EXPECT_EQ(config.stringValue(QStringLiteral("label.level1.widths"), QString()),
                  QStringLiteral("-1.0,-1.0,-1.0,-1.0,-1.0,-1.0"));
        EXPECT_TRUE(faults.isEmpty());
    }
}

TEST_F(LabelBurnRun, OneImageFailsEveryLevelWithSpreadsOfZero)
{
    configureBurn(1);
    auto machine = make();
    EXPECT_EQ(tickToEnd(*machine), CalLabelBurnInFsm::CAL_BURN_FAIL);
    ASSERT_EQ(poses().size(), 1);
    const QMap<QString, Table> tables = tablesIn(transcript());
    // A single image gives a spread of zero in every band.
    EXPECT_EQ(tables.value(QStringLiteral("Deviations")), Table{});
    // With one sample, the minimum of each band is that image's own length.
    EXPECT_EQ(tables.value(QStringLiteral("Minimums")), tables.value(QStringLiteral("Burn # 1")));
    EXPECT_EQ(tables.value(QStringLiteral("Averages")), expectedTables(poses()).value(QStringLiteral("Averages")));
    EXPECT_TRUE(config.booleanValue(QStringLiteral("ryx.burn.label"), false));
}

TEST_F(LabelBurnRun, InBurnInModeTheCopiesGoToTheFolderOfASafeSerialNumberOnly)
{
    struct Case {
        const char* serial;
        bool folderExists;
        const char* copy;  // where the copy lands under the root, or null for nowhere
    };
    const Case cases[] = {
        {"SN42", true, "/mnt/storage/SN42_VJ/cal1.raw"},
        // The folder is not created: the failed write is logged.
        {"SN43", false, nullptr},
        {"../SN44", true, nullptr},
        {"", true, nullptr},
    };
    // The working directory is switched for the test's duration, so a copy written relative to it
    // would show up in the listing below.
    const ScopedWorkingDir here;
    ASSERT_TRUE(here.entered());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        configureBurn(1);
        oxel.oxel().burnIn = true;
        machineData->serialNumber = QString::fromUtf8(c.serial);
        const QString folder = QStringLiteral("/mnt/storage/%1_VJ").arg(QString::fromUtf8(c.serial));
        // A folder is made only for a serial that the file-name filter leaves unchanged, so
        // "../SN44" gets none.
        if (c.folderExists && Tools::safeFileName(machineData->serialNumber) == machineData->serialNumber)
            root.makeDir(folder);
        // Snapshots taken before the run show afterwards that no folder or file was added.
        const QStringList storageBefore = QDir(PathRoot::map(Oxel::INTERNAL_USB_PATH)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QStringList hereBefore = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        auto machine = make();
        // One image always fails, so the run ends with the copy step done.
        EXPECT_EQ(tickToEnd(*machine), CalLabelBurnInFsm::CAL_BURN_FAIL);
        if (c.copy) {
            EXPECT_TRUE(QFile::exists(PathRoot::map(QLatin1String(c.copy))));
        }
        // In burn-in mode nothing goes to the internal USB folder, whatever the serial.
        EXPECT_FALSE(QFile::exists(PathRoot::map(Oxel::INTERNAL_USB_PATH + QStringLiteral("cal1.raw"))));
        EXPECT_EQ(QDir(PathRoot::map(Oxel::INTERNAL_USB_PATH)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  storageBefore) << "no folder is made";
        EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), hereBefore)
            << "nothing lands in the working directory";
        // The folder with the copy is removed so the next case starts without it.
        if (c.folderExists && c.copy)
            QDir(PathRoot::map(folder)).removeRecursively();
    }
}

TEST_F(LabelBurnRun, BypassedTheBurnEndsPassedAfterOneImageAndStoresNothing)
{
    // The analysis bypass key is added to the configuration.
    configureBurn(3, "<fsm.analysis.bypass value=\"true\"/>\n");
    auto machine = make();
    EXPECT_EQ(tickToEnd(*machine), CalLabelBurnInFsm::CAL_BURN_PASS);
    // With the bypass the burn takes one image, analyses none and leaves widths and flag as they
    // were.
    EXPECT_EQ(poses().size(), 1);
    EXPECT_EQ(machine->imagesAnalysed(), 0);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(config.stringValue(QStringLiteral("label.level%1.widths").arg(k), QString()),
                  QStringLiteral("-1.0,-1.0,-1.0,-1.0,-1.0,-1.0")) << k;
    EXPECT_TRUE(config.booleanValue(QStringLiteral("ryx.burn.label"), false));
    const QStringList paper = transcript();
    EXPECT_TRUE(tablesIn(paper).isEmpty());
    // The printout has no tables and reports a failed check, although the exit code is a pass.
    EXPECT_TRUE(paper.join(u'\n').contains(QStringLiteral("OXEL Analytical QC: Failed")));
}

TEST_F(LabelBurnRun, AnImageLostRaisesTheBadStateFaultOnEveryTick)
{
    configureBurn(3);
    SimFrameStore::Faults badPixel;
    // A bad pixel inside the label window makes the frame store fault the image taken there.
    badPixel.badNibbleRow = RotorScene::LABEL_WINDOW.firstRow + 5;
    badPixel.badNibbleCol = RotorScene::LABEL_WINDOW.firstCol + 5;
    frameStore().faults = badPixel;
    auto machine = make();
    int exitCode = -1;
    // Ticks until the first fault is raised.
    EXPECT_TRUE(tickUntil(*machine, [&] { return !faults.isEmpty(); }, exitCode));
    for (int i = 0; i < 3; ++i)
        machine->fsm(serviceTick(), exitCode);
    // Each of the three further ticks raises the same code once more, four in all.
    EXPECT_EQ(faults, QList<int>(4, 817));
    EXPECT_EQ(machine->imagesAnalysed(), 0);
}

TEST_F(LabelBurnRun, TheLidEndsTheBurnAtOnceExceptWhileItWaitsForTheLidAtStart)
{
    configureBurn(3);
    // The lid is opened before the machine starts, so it begins by waiting for it.
    ASSERT_TRUE(setLid(true));
    auto machine = make();
    EXPECT_EQ(machine->currentState(), CalLabelBurnInFsm::CAL_BURN_DOOR);
    int exitCode = -1;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(machine->fsm(serviceTick(), exitCode), FsmBase::FSM_RUNNING);
    EXPECT_EQ(machine->currentState(), CalLabelBurnInFsm::CAL_BURN_DOOR);
    // While it waits, one window is open on the display, and none once the lid closes.
    EXPECT_EQ(lcd.windepth, 1) << "the close-door window";
    EXPECT_TRUE(faults.isEmpty());
    ASSERT_TRUE(setLid(false));
    ASSERT_TRUE(tickUntil(*machine, [&] { return machine->currentState() == CalLabelBurnInFsm::CAL_BURN_BYPASS; },
                          exitCode));
    EXPECT_EQ(lcd.windepth, 0);

    // The lid opens while the label analysis waits for a pool thread: every one is busy. The
    // guard frees them whatever fails below.
    std::latch poolFree(1);
    std::vector<PoolTask<int>> blockers;
    // Frees the pool threads even when an ASSERT returns early, so the pool never stays blocked
    // past this test.
    struct FreesPool {
        std::latch& gate;
        std::vector<PoolTask<int>>& blockers;
        ~FreesPool()
        {
            // Counting down a latch already at zero breaks its precondition, so it counts down
            // only if the test has not yet done so.
            if (!gate.try_wait())
                gate.count_down();
            for (PoolTask<int>& blocker : blockers)
                blocker.wait();
        }
    } freesPool{poolFree, blockers};
    // One blocker per pool thread keeps every thread busy, so the analysis task cannot start.
    for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i)
        blockers.push_back(runOnPool([&poolFree] {
            poolFree.wait();
            return 0;
        }));
    ASSERT_TRUE(tickUntil(*machine, [&] { return machine->currentState() == CalLabelBurnInFsm::CAL_BURN_ANALYZE; },
                          exitCode));
    // One tick inside the analysis state before the lid opens.
    machine->fsm(serviceTick(), exitCode);
    ASSERT_TRUE(setLid(true));
    // A tick with no message is enough for an open lid to end the run with the door exit code and
    // one fault.
    EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_DONE);
    EXPECT_EQ(exitCode, CalLabelBurnInFsm::CAL_BURN_DOOR_EXIT);
    EXPECT_EQ(faults, QList<int>{603});
    // The worker has not begun; it must find its frame and record alive when it does.
    machine.reset();
    // The machine is gone while its task is still queued, so one release is held back until that
    // task runs.
    EXPECT_EQ(DeferredRelease::shared().pending(), 1);
    poolFree.count_down();
    // Once the pool is free, polling runs the deferred release until none is left, within one
    // board wait.
    EXPECT_TRUE(waitUntil([] {
        DeferredRelease::shared().poll();
        return DeferredRelease::shared().pending() == 0;
    }, BOARD_WAIT_MS));
    // No statistics, nothing stored.
    EXPECT_TRUE(printing.printouts().isEmpty()) << "the printout was never ended";
    EXPECT_TRUE(config.booleanValue(QStringLiteral("ryx.burn.label"), false));
    EXPECT_EQ(config.stringValue(QStringLiteral("label.level2.widths"), QString()),
              QStringLiteral("-1.0,-1.0,-1.0,-1.0,-1.0,-1.0"));
}
