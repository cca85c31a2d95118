// The burn-in's middle of a cycle: spin, re-index, label check, analysis image and analysis.
#include "fsm/BurnInFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "fsm/AcquireImageFsm.h"
#include "fsm/BurnInRecord.h"
#include "fsm/CalFsm.h"
#include "fsm/RunProfileFsm.h"
#include "fsm/RunSampleFsm.h"
#include "ifinder/FullAnalysis.h"
#include "machine/OxelTempSense.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"
#include "platform/PathRoot.h"
#include "platform/Platform.h"
#include "printer/OxelPrinter.h"

// Each tick runs the profile child; the map built on entry sends its finished exit to the re-index
// and its speed-error and abort exits to B_ERROR_SPEED and B_ABORT, the states abortCycle picks
// its abort steps by.
void BurnInFsm::runProfile(e_msg msg)
{
    if (onEntry) {
        check_DRAM_FreeMemory(LOC_FULL);
        transitionMap = std::make_unique<QMap<int, int>>(QMap<int, int>{
            {RunProfileFsm::FINISHED, B_REINDEX}, {RunProfileFsm::ERROR_SPEED, B_ERROR_SPEED}, {RunProfileFsm::ABORT, B_ABORT}});
        runProfileFsm = new RunProfileFsm(oxel, true);
    }
    state = doChildFsm(msg, state, runProfileFsm);
}

// The index capture is issued only on entry, then polled each tick; state stays put until the
// motor reports that command complete, so the caller keeps landing here.
void BurnInFsm::reindexThen(int nextState)
{
    if (onEntry)
        oxel->motor->command(Motor::CaptureIndex, 0, 0);
    if (oxel->motor->commandComplete(Motor::CaptureIndex))
        state = nextState;
}

void BurnInFsm::calCheck(e_msg msg)
{
    if (onEntry) {
        oxel->lcd->display_PERFORMING_EQC();
        oxel->lcd->update();
        // Exit codes 1 and 3 both count as a failed check, while 2 and 106 go straight to the
        // analysis bypass choice, skipping the pass and fail states so no EQC entries are written
        // for that cycle.
        transitionMap = std::make_unique<QMap<int, int>>(QMap<int, int>{
            {0, B_CAL_CHK_PASS},
            {1, B_CAL_CHK_FAIL},
            {2, B_ANALYSIS_BYPASS},
            {3, B_CAL_CHK_FAIL},
            {106, B_ANALYSIS_BYPASS},
            {CalFsm::ABORT, B_ABORT_IMAGE},
            {CalFsm::REPOSITIONS_EXHAUSTED, B_LABEL_UNALIGNED},
        });
        // An empty BURN_PATH gives the check an empty image name; otherwise cycle 12, for example,
        // maps burnCal_12.raw inside the burn-in folder.
        const QString name = BURN_PATH.isEmpty()
                                 ? QString()
                                 : PathRoot::map(BURN_PATH + QStringLiteral("burnCal_%1.raw").arg(cycleCounter));
        calFsm = new CalFsm(oxel, cal, CAL_PREPROCESS_IMAGE, name);
    }
    state = doChildFsm(msg, state, calFsm);
    // A child still set means the check is running, so the record below is written once, on the
    // tick the check ends.
    if (calFsm)
        return;
    // The check has ended, whatever its exit: its correction, time, position and label levels.
    labelCorrections.append(encoderCorrection);
    DPRINTF(LogLevel::DEBUG, "Recommended Label correction: %i\n", encoderCorrection);
    const QString now = BurnInRecord::textDate(Platform::currentDateTime());
    print(true, now);
    cycleRecord.insert(QStringLiteral("calTime"), now);
    cycleRecord.insert(QStringLiteral("calBurnPosition"), QString::number(oxel->motor->position()));
    print(true, QString::number(oxel->motor->position()));
    cycleRecord.insert(QStringLiteral("Level1"), floatListToString(cal.level1Interfaces.positions));
    cycleRecord.insert(QStringLiteral("Level2"), floatListToString(cal.level2Interfaces.positions));
    cycleRecord.insert(QStringLiteral("Level3"), floatListToString(cal.level3Interfaces.positions));
    logState(B_CAL_CHK, "exit");
}

// Setting all three level flags is what makes endCycle count the cycle as passed; the state leaves
// after one tick.
void BurnInFsm::calCheckPass()
{
    if (onEntry) {
        SampleData& sample = oxel->sampleData;
        sample.eqc1Passed = sample.eqc2Passed = sample.eqc3Passed = true;
        print(true, QStringLiteral("EQC Passed"));
        cycleRecord.insert(QStringLiteral("EQC"), QStringLiteral("Passed"));
    }
    state = B_ANALYSIS_BYPASS;
    logState(B_CAL_CHK_PASS, "exit");
}

void BurnInFsm::calCheckFail()
{
    if (onEntry) {
        SampleData& sample = oxel->sampleData;
        // Each flag comes from that level's own results, so a single failed level leaves the other
        // two passed.
        sample.eqc1Passed = RunSampleFsm::levelPassed(cal.level1Results);
        sample.eqc2Passed = RunSampleFsm::levelPassed(cal.level2Results);
        sample.eqc3Passed = RunSampleFsm::levelPassed(cal.level3Results);
        // A failed check that names no failed level had its label analysis in error: it passed
        // none, and the cycle must not count as passed. With the analysis bypassed by the
        // configuration the label is not analysed at all, and the levels stand as they read.
        if (!analysisBypass && sample.eqc1Passed && sample.eqc2Passed && sample.eqc3Passed)
            sample.eqc1Passed = sample.eqc2Passed = sample.eqc3Passed = false;
        printer->endLabelEQC(sample.eqc1Passed, sample.eqc2Passed, sample.eqc3Passed);
        const auto passText = [](bool passed) { return passed ? QStringLiteral("Passed") : QStringLiteral("Failed"); };
        cycleRecord.insert(QStringLiteral("EQC1"), passText(sample.eqc1Passed));
        cycleRecord.insert(QStringLiteral("EQC2"), passText(sample.eqc2Passed));
        cycleRecord.insert(QStringLiteral("EQC3"), passText(sample.eqc3Passed));
        // Fault 709 is raised on every failed check, whichever levels failed.
        emit fault(e_fault(709), LOC_FULL);
        logState(B_CAL_CHK_FAIL, "exit");
    }
    state = B_ANALYSIS_BYPASS;
}

void BurnInFsm::analysisBypassChoice()
{
    OxelLcd* lcd = oxel->lcd;
    lcd->display_READING_CYCLE();
    lcd->display_CHECKING_SAMPLE_win();
    lcd->update();
    // The analysisBypass setting decides through chkBypass between going straight home and taking
    // the tube image.
    state = chkBypass(analysisBypass, B_GO_HOME, B_ANALYSIS_TUBE_IMAGE);
    // Resetting the count here gives the first tube image a name with no retry suffix and starts
    // this cycle's skew retries from zero.
    repositionCount = 0;
}

void BurnInFsm::analysisTubeImage(e_msg msg)
{
    // A saved frame leads to the analysis state and an aborted acquisition to B_ABORT_IMAGE; the
    // image is named burnTubeAnalysis_ plus the cycle number.
    if (onEntry)
        startTubeImage(QStringLiteral("burnTubeAnalysis_"), B_ANALYSIS_CBC);
    state = doChildFsm(msg, state, acquireFsm);
    if (!acquireFsm)
        logState(B_ANALYSIS_TUBE_IMAGE, "exit");
}

void BurnInFsm::analysisCbc()
{
    if (onEntry) {
        SampleData& sample = oxel->sampleData;
        sample.endTempIntake = float(oxel->tempSense->intake.load());
        sample.endTempExhaust = float(oxel->tempSense->exhaust.load());
        const QString intake = BurnInRecord::number(sample.endTempIntake);
        const QString exhaust = BurnInRecord::number(sample.endTempExhaust);
        print(true, QStringLiteral("Intake Temp: ") + intake + QLatin1Char('\n'));
        print(true, QStringLiteral("Exhaust Temp: ") + exhaust + QLatin1Char('\n'));
        cycleRecord.insert(QStringLiteral("EndingIntake"), intake);
        cycleRecord.insert(QStringLiteral("EndingExhaust"), exhaust);
        // The end temperatures are taken once, before the analysis starts; the two keys select
        // whether a stored frame replaces the one just taken.
        startAnalysis(QStringLiteral("analysis.useTubeImage"), QStringLiteral("analysis.tubeImage"));
    }
    // The analysis runs off this thread; each tick only checks whether its task has finished.
    if (!analysisTask->isFinished())
        return;
    oxel->lcd->close_lcdwin();
    oxel->lcd->update();
    const int outcome = analysisTask->result();
    // Home is set first, so the skew check below can replace it with a retry of the tube image.
    state = B_GO_HOME;
    if (outcome == FullAnalysis::NO_ERROR || outcome == FullAnalysis::LUMOGEN) {
        // Only an analysis that found the tube (no error or lumogen) is checked for skew; the key
        // carries the try number, Analysis1 on the first try, Analysis2 after one reposition.
        CheckForSkewAndHandle(B_ANALYSIS_TUBE_IMAGE, QStringLiteral("Analysis%1").arg(repositionCount + 1),
                              QStringLiteral("Reposition"));
        const int correction = analysis->recommendedEncoderCorrection();
        DPRINTF(LogLevel::DEBUG, "Recommended Tube correction: %i\n", correction);
        // The tube check adds zeros to this same list, so the batch average mixes real corrections
        // with those zeros.
        tubeCorrections.append(correction);
    }
    print(true, QStringLiteral("Analysis complete\n"));
    logState(B_ANALYSIS_CBC, "exit");
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("Tube analysis time = %1 seconds.").arg(stepTimer.elapsed() / 1000.0));
    cycleRecord.insert(QStringLiteral("analysisLocation"), QString::number(oxel->motor->position()));
    print(true, QString::number(oxel->motor->position()));
    recordTubeLine(QStringLiteral("analysisCenterline"), oxel->sampleData.interfaces.centerRow.get());
    recordTubeLine(QStringLiteral("analysisSkew"), analysis->angleSkew());
    // The analysis and frame are released only after their last reads above (skew, correction,
    // centre row).
    releaseAnalysis();
    releaseImage();
}
