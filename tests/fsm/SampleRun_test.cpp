// Whole sample runs, one per road, from the run button to the next sample.
#include "SampleRunRig.h"

#include "images/CalLabelScene.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using Exits = QList<RunChain::Exit>;
// The object names that RunChain records in each exit, compared against `exits` below.
const QString RUN_SAMPLE = QStringLiteral("RunSampleFsm");
const QString ANALYSIS = QStringLiteral("AnalysisFsm");
const QString RESULTS = QStringLiteral("ResultsFsm");

class SampleRun : public SampleRunRig {
protected:
    // The result set that the analysis tool finds in `raw`, in the form resultsIn() reads.
    QStringList toolResults(const QString& raw)
    {
        // Runs the analysis tool from the tools directory beside the test binary on `raw`,
        // allowing it 120 s; the XML goes into a temporary directory that is removed on return,
        // after resultsIn() has read it.
        QTemporaryDir dir;
        const QString xml = dir.filePath(QStringLiteral("tool.xml"));
        QProcess tool;
        tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/oxelanalyze"),
                   {raw, QStringLiteral("--xml"), xml});
        EXPECT_TRUE(tool.waitForFinished(120000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return resultsIn(xml);
    }
    QString dataFile(const QString& name) const { return PathRoot::map(Oxel::DATA_STORAGE_PATH + name); }
};

}  // namespace

// An unspun tube, seed 3, taken through the whole chain: run sample exits 121 into the analysis,
// the analysis exits 104 into the results, and the run stops where the results machine waits for a
// key.
TEST_F(SampleRun, AnUnspunTubeIsSpunCountedShownStoredAndPrinted)
{
    setTube(QStringLiteral("unspun_tube"), 3);
    const uint16_t runsBefore = system.runCount;
    startRun();
    ASSERT_TRUE(runToResults());
    EXPECT_EQ(chain->exits, (Exits{{RUN_SAMPLE, 121}, {ANALYSIS, 104}}));
    // Only the spin adds to the run count, so an unspun tube adds exactly one.
    EXPECT_EQ(system.runCount, runsBefore + 1) << "one spin";

    const SampleData& sample = oxel.oxel().sampleData;
    EXPECT_GT(sample.cbcResults.getResult(OxelResultSet::HCT)->get(), 0);
    EXPECT_FALSE(sample.cbcResults.errorFlag()) << sample.resErrorText().toStdString();
    EXPECT_TRUE(showsResults());
    // Any printout other than this one makes the size check fail.
    const QList<QByteArray> printed = printing.printouts(1);
    ASSERT_EQ(printed.size(), 1);
    // The printout carries HCT with one decimal, so a value of 42.34 must show as "42.3".
    EXPECT_TRUE(printed.first().contains(
        QString::number(sample.cbcResults.getResult(OxelResultSet::HCT)->get(), 'f', 1).toLatin1()));

    // The stored count is the one the analysis tool finds in the run's analysis image.
    const QStringList stored = resultsIn(dataFile(QStringLiteral("sampledata.xml")));
    ASSERT_EQ(stored.size(), 9);
    EXPECT_EQ(stored, toolResults(dataFile(QStringLiteral("analysis.raw"))));

    // The bumper bar makes the results machine exit 14, which the chain maps to a new sample; the
    // lid is then no longer closed.
    EXPECT_EQ(press(BUMPER_BAR), RunChain::NEW_SAMPLE);
    EXPECT_EQ(chain->exits.last(), (RunChain::Exit{RESULTS, 14}));
    EXPECT_FALSE(instrument.lid.closed());
}

// A prespun tube, seed 5: run sample exits 115 straight into the results machine, with no spin and
// no analysis machine, and the operator's key then decides whether its results are kept.
TEST_F(SampleRun, APrespunTubesResultsAreKeptWithTheRunButtonOrSkippedWithTheBumperBar)
{
    struct Case {
        e_msg key;
        bool kept;
    };
    setTube(QStringLiteral("spun_tube"), 5);
    for (const Case c : {Case{RUN_BUTTON, true}, Case{BUMPER_BAR, false}}) {
        SCOPED_TRACE(c.key);
        // Each case starts with the lid shut, no printouts and no stored record.
        ASSERT_TRUE(setLid(false));
        printing.clear();
        QFile::remove(dataFile(QStringLiteral("sampledata.xml")));
        // A placeholder image shows whether the run overwrote analysis.raw: the skipped road must
        // leave it as written.
        QFile earlier(dataFile(QStringLiteral("analysis.raw")));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier run's image");
        earlier.close();
        const uint16_t runsBefore = system.runCount;

        startRun();
        ASSERT_TRUE(runUntil([&] {
            const ResultsFsm* results = chain->machine<ResultsFsm>();
            return results && results->currentState() == ResultsFsm::ASSERT_PRESPUN;
        }));
        // One more tick so the results machine draws its rescan screen before it is compared.
        chain->tick(serviceTick());
        reference.display_RESCAN_SAMPLE();
        reference.update();
        EXPECT_TRUE(shows(reference));
        EXPECT_EQ(chain->exits, (Exits{{RUN_SAMPLE, 115}})) << "no analysis machine";
        EXPECT_EQ(system.runCount, runsBefore) << "no spin";

        QFile image(dataFile(QStringLiteral("analysis.raw")));
        if (c.kept) {
            // Keeping the results writes the tube check's image as the analysis image byte for
            // byte, then shows, prints and stores the results.
            chain->tick(serviceTick(c.key));
            ASSERT_TRUE(runToResults());
            QFile check(dataFile(QStringLiteral("tubecheck.raw")));
            ASSERT_TRUE(image.open(QIODevice::ReadOnly) && check.open(QIODevice::ReadOnly));
            EXPECT_EQ(image.readAll(), check.readAll());
            EXPECT_TRUE(showsResults());
            EXPECT_EQ(printing.printouts(1).size(), 1);
            EXPECT_EQ(resultsIn(dataFile(QStringLiteral("sampledata.xml"))).size(), 9);
            EXPECT_EQ(press(BUMPER_BAR), RunChain::NEW_SAMPLE);
        } else {
            // Skipping ends the run with no printout and no stored record, and leaves the
            // placeholder image untouched.
            EXPECT_EQ(press(c.key), RunChain::NEW_SAMPLE);
            ASSERT_TRUE(image.open(QIODevice::ReadOnly));
            EXPECT_EQ(image.readAll(), "an earlier run's image");
            EXPECT_TRUE(printing.printouts().isEmpty());
            EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("sampledata.xml"))));
        }
        EXPECT_EQ(chain->exits.last(), (RunChain::Exit{RESULTS, 14}));
        EXPECT_FALSE(instrument.lid.closed());
    }
}

TEST_F(SampleRun, NoTubeACapNotSeatedOrAnAnalysisErrorReHomeTheRotorAndWaitForTheBumperBar)
{
    struct Case {
        const char* name;
        QString tube;
        QByteArray config;
        int injected;  // the tube check's analysis result, or -1 for the analysis's own
        int tubeCheckExit;
        void (OxelLcd::*screen)();
    };
    // A 40 by 20 frame of uniform value 1000, stored for the third case's tube check to load in
    // place of a camera frame.
    const QString stored = root.makeDir(QStringLiteral("/stored")) + QStringLiteral("/small.raw");
    ImageEnvironment environment;
    RawImage small(40, 20, 0, 0, environment);
    for (int i = 0; i < 40 * 20; ++i)
        small.append(1000);
    small.setBayer(RawImage::bayerForWindow(0, 0));
    ASSERT_TRUE(small.writeFile(stored));
    const Case cases[] = {
        {"no tube", QStringLiteral("empty_rotor"), "", -1, FullAnalysis::NO_TUBE, &OxelLcd::display_NO_TUBE_OR_CAP},
        {"cap not seated", QStringLiteral("unspun_tube"), "", FullAnalysis::BAD_CAP, FullAnalysis::BAD_CAP,
         &OxelLcd::display_CAP_NOT_SEATED},
        {"a stored frame too small for a tube", QStringLiteral("spun_tube"),
         "<tubeChk.useTubeImage value=\"true\"/><tubeChk.tubeImage value=\"/stored/small.raw\"/>\n", -1,
         FullAnalysis::ERROR, &OxelLcd::display_NO_TUBE_OR_CAP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setLid(false));
        configure(c.config);
        setTube(c.tube);
        // Cleared on every case so that an injected result does not carry over into a case that
        // wants the real analysis.
        TubeCheckFsm::analysisRun = nullptr;
        // The lambda replaces the tube check's analysis and returns the case's code without
        // looking at the frame.
        if (c.injected >= 0)
            TubeCheckFsm::analysisRun = [code = c.injected](FullAnalysis&) { return code; };
        const uint16_t runsBefore = system.runCount;
        const int commandsBefore = instrument.actuator.commands();
        // The child protocol logs each exit code it maps.
        const QString exitLine = QStringLiteral("The state passed in is : %1 ").arg(c.tubeCheckExit);
        const auto exitsLogged = [&] { return log.lines().filter(exitLine).size(); };
        const qsizetype exitsBefore = exitsLogged();
        startRun();
        // Runs until the run sample machine waits for the bumper bar, whatever else the chain was
        // doing.
        ASSERT_TRUE(runUntil([&] {
            const RunSampleFsm* run = chain->machine<RunSampleFsm>();
            return run && run->currentState() == RunSampleFsm::BUMPER_TO_EXIT;
        }));
        // Waits on its screen, the lid shut, whatever else is pressed.
        for (const e_msg key : {NO_MSG, RUN_BUTTON, ESCAPE})
            chain->tick(serviceTick(key));
        EXPECT_EQ(chain->machine<RunSampleFsm>()->currentState(), RunSampleFsm::BUMPER_TO_EXIT);
        EXPECT_TRUE(instrument.lid.closed());
        (reference.*c.screen)();
        reference.update();
        EXPECT_TRUE(shows(reference));
        // At least two more actuator commands: the rotor was released and then captured again
        // before the wait.
        EXPECT_GT(instrument.actuator.commands(), commandsBefore + 1) << "released, then captured again";
        EXPECT_EQ(actuator.state.load(), OxelActuator::CAPTURED);
        EXPECT_EQ(exitsLogged() - exitsBefore, 1) << "the tube check's exit";

        // The bumper bar ends the run with exit 119, which the chain maps to a new sample, and
        // opens the lid.
        EXPECT_EQ(press(BUMPER_BAR), RunChain::NEW_SAMPLE);
        EXPECT_EQ(chain->exits, (Exits{{RUN_SAMPLE, 119}}));
        EXPECT_FALSE(instrument.lid.closed());
        EXPECT_EQ(system.runCount, runsBefore) << "nothing was spun";
    }
}

TEST_F(SampleRun, AReferenceArticleIsReportedAndTheInstrumentReinitialised)
{
    // Both articles end the run sample machine with exit 120, which the chain maps to a
    // re-initialisation after one printed report.
    for (const QString& tube : {QStringLiteral("reference_tube"), QStringLiteral("cal_rod")}) {
        SCOPED_TRACE(tube.toStdString());
        printing.clear();
        setTube(tube);
        startRun();
        EXPECT_EQ(runToEnd(), RunChain::REINITIALISE);
        EXPECT_EQ(chain->exits, (Exits{{RUN_SAMPLE, 120}}));
        EXPECT_EQ(printing.printouts(1).size(), 1) << "its report";
    }
}

TEST_F(SampleRun, TheLidOpenedDuringTheSpinEndsTheRunWithTheDoorFault)
{
    setTube(QStringLiteral("unspun_tube"));
    startRun();
    ASSERT_TRUE(runUntil([&] {
        const RunSampleFsm* run = chain->machine<RunSampleFsm>();
        // Waits until the chip turns the rotor above 1000 rpm, so the lid opens while the tube is
        // actually spinning.
        return run && run->currentState() == RunSampleFsm::SPIN && chip->rpm() > 1000;
    }));
    ASSERT_TRUE(setLid(true));
    // In this one tick the machine exits 126 and the chain enters a new sample, but the registry
    // is faulted, so the same tick drops the machine and moves to the fault handling.
    chain->tick(serviceTick());
    EXPECT_EQ(chain->exits, (Exits{{RUN_SAMPLE, 126}}));
    EXPECT_EQ(chain->stage(), RunChain::FAULT_HANDLING);
    EXPECT_EQ(FaultHandler::Instance()->get_last_fault_code(), e_fault(603));
}

TEST_F(SampleRun, ASkewedTubeIsRepositionedAndEndsWithItsSkewErrorKeptUnlessItStraightens)
{
    struct Case {
        const char* name;
        bool straightened;
        int repositions;
    };
    // The still-skewed tube is repositioned twice; the one that straightens after its first
    // reposition needs only one.
    for (const Case c : {Case{"still skewed", false, 2}, Case{"straightened after the first reposition", true, 1}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setLid(false));
        setTube(SkewedTube::UNSPUN, 2);
        // Counts the analysis machine's TRY_AGAIN entries in the log, one per reposition.
        const auto tries = [&] { return log.lines().filter(QStringLiteral("TRY_AGAIN: on entry")).size(); };
        const auto alignmentFaults = [&] {
            int count = 0;
            for (const auto& raised : loggedFaults(log))
                count += raised.first == 605;
            return count;
        };
        const qsizetype triesBefore = tries();
        const int faultsBefore = alignmentFaults();
        startRun();
        // When the analysis first enters TRY_AGAIN, the tube is swapped for a straight one under
        // the same seed, so the next look finds it straight.
        if (c.straightened) {
            ASSERT_TRUE(runUntil([&] {
                const AnalysisFsm* analysis = chain->machine<AnalysisFsm>();
                return analysis && analysis->currentState() == AnalysisFsm::TRY_AGAIN;
            }));
            setTube(QStringLiteral("spun_tube"), 2);
        }
        ASSERT_TRUE(runToResults());
        EXPECT_EQ(chain->exits, (Exits{{RUN_SAMPLE, 121}, {ANALYSIS, 104}}));
        EXPECT_EQ(tries() - triesBefore, c.repositions);
        // The skew error and its one 605 fault remain only for the tube that never straightened.
        EXPECT_EQ(errorActive(OxelResultSet::SKEW_ERROR), !c.straightened);
        EXPECT_EQ(alignmentFaults() - faultsBefore, c.straightened ? 0 : 1);
        EXPECT_EQ(printing.printouts(1).size(), 1) << "the results are printed either way";
        printing.clear();
        EXPECT_EQ(press(BUMPER_BAR), RunChain::NEW_SAMPLE);
    }
}

// The label check fails (709) on a label whose band edges stray by up to four columns: sample
// error 0 then hides every result, also those the count had already fixed as valid, on the
// screen, in the printout and in the stored record, and the printout's QC line is the failed form.
TEST_F(SampleRun, AFailedLabelCheckLeavesNoResultValidOnTheScreenThePrintoutOrTheRecord)
{
    struct Case {
        const char* name;
        QString tube;
        quint32 seed;
        Exits exits;
    };
    // The label check looks where the scene draws the label, and the three level widths come from
    // the label scene's own widths.
    machineData->calLabel = RotorScene::LABEL_POSITION;
    const auto window = RotorScene::LABEL_WINDOW;
    machineData->calRect.set(window.firstRow, window.firstCol, window.height, window.width);
    QByteArray elements = "<fsm.sample.calCheckBypass value=\"false\"/>\n";
    const CalLabelScene label;
    for (int k = 0; k < 3; ++k)
        elements += QStringLiteral("<label.level%1.widths value=\"%2\"/>\n").arg(k + 1).arg(label.widthsText(k)).toUtf8();
    configure(elements);
    {
        std::lock_guard locker(sceneLock);
        QString error;
        ASSERT_TRUE(scene.setLabelEdgeJitter(4, 7, error)) << error.toStdString();
    }
    const Case cases[] = {
        {"spun in the run", QStringLiteral("unspun_tube"), 3, {{RUN_SAMPLE, 121}, {ANALYSIS, 104}}},
        {"prespun, counted before the check", QStringLiteral("spun_tube"), 5, {{RUN_SAMPLE, 115}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setLid(false));
        printing.clear();
        QFile::remove(dataFile(QStringLiteral("sampledata.xml")));
        oxel.oxel().sampleData.initialize();
        setTube(c.tube, c.seed);
        const auto labelFaults = [&] {
            int count = 0;
            for (const auto& raised : loggedFaults(log))
                count += raised.first == 709;
            return count;
        };
        const int faultsBefore = labelFaults();
        startRun();
        // The prespun tube stops at the rescan screen; one tick draws it and the run button keeps
        // the results, as on the kept road of the prespun test.
        if (c.tube == QLatin1String("spun_tube")) {
            ASSERT_TRUE(runUntil([&] {
                const ResultsFsm* results = chain->machine<ResultsFsm>();
                return results && results->currentState() == ResultsFsm::ASSERT_PRESPUN;
            }));
            chain->tick(serviceTick());
            chain->tick(serviceTick(RUN_BUTTON));
        }
        ASSERT_TRUE(runToResults());
        EXPECT_EQ(chain->exits, c.exits);
        // Exactly one label-check fault per run, on either road.
        EXPECT_EQ(labelFaults() - faultsBefore, 1);
        ASSERT_TRUE(errorActive(OxelResultSet::EQC_FAILURE));

        // The screen is the one of the same results with none reportable.
        OxelResultSet noneValid = oxel.oxel().sampleData.cbcResults;
        // validityLocked is cleared for every parameter from HCT to PLYMPHS, so the reference
        // shows none of them as valid.
        for (int p = OxelResultSet::HCT; p <= OxelResultSet::PLYMPHS; ++p)
            noneValid.getResult(OxelResultSet::param(p))->validityLocked = false;
        noneValid.setError(OxelResultSet::EQC_FAILURE);
        reference.display_RESULTS(noneValid);
        reference.update();
        EXPECT_TRUE(shows(reference)) << "a result is shown beside the label check's error";

        const QList<QByteArray> printed = printing.printouts(1);
        ASSERT_EQ(printed.size(), 1);
        // Each of the nine results prints as " No Report", with nothing valid left among them.
        EXPECT_EQ(printed.first().count(" No Report"), 9) << printed.first().toStdString();
        EXPECT_TRUE(printed.first().contains("Failed"));
        EXPECT_FALSE(printed.first().contains("Passed")) << "the QC line says the failed check passed";

        const QStringList stored = resultsIn(dataFile(QStringLiteral("sampledata.xml")));
        ASSERT_EQ(stored.size(), 9);
        // Each stored result reads " false " for its validity, including those the count had
        // already fixed as valid.
        for (const QString& result : stored)
            EXPECT_TRUE(result.contains(QLatin1String(" false "))) << result.toStdString();
        EXPECT_EQ(press(BUMPER_BAR), RunChain::NEW_SAMPLE);
    }
}
