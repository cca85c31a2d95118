// The sample run machine: from the run button to a tube ready for the analysis or the results.
#include "fsm/RunSampleFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "fsm/AbortFsm.h"
#include "fsm/AcquireImageFsm.h"
#include "fsm/CalFsm.h"
#include "fsm/RunProfileFsm.h"
#include "fsm/TubeCheckFsm.h"
#include "machine/OxelActuator.h"
#include "machine/OxelTempSense.h"
#include "machine/SystemInfo.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"
#include "platform/PathRoot.h"
#include "platform/Platform.h"

RunSampleFsm::RunSampleFsm(Oxel* oxel) : FsmBase(oxel, nullptr)
{
    LOG_TRACE_BEGIN();
    setObjectName(QStringLiteral("RunSampleFsm"));
    LOG_TRACE_END();
}

RunSampleFsm::~RunSampleFsm() = default;

void RunSampleFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    tubeCheckFsm = runProfileFsm = calFsm = abortFsm = nullptr;
    // The drive is enabled here, and ENABLE_CENTRIFUGE waits for it to report enabled.
    oxel->motor->command(Motor::Enable, 0, 0);
    Config* config = oxel->config;
    tubeCheckBypass = config->booleanValue(QStringLiteral("fsm.sample.tubeCheckBypass"), false);
    spinBypass = config->booleanValue(QStringLiteral("fsm.sample.spinBypass"), false);
    // By default the calibration check is bypassed unless the configuration turns the bypass off.
    calCheckBypass = config->booleanValue(QStringLiteral("fsm.sample.calCheckBypass"), true);
    aborting = false;
    state = RELEASE_ROTOR;
    prevState = 100;
    LOG_TRACE_END();
}

void RunSampleFsm::logState(int which, const char* when) const
{
    // SPIN_BYPASS, CAL_CHK_BYPASS and IMAGE_FAILED are absent, which matches fsm not logging their
    // entry.
    static const QMap<int, QString> names = {
        {RELEASE_ROTOR, QStringLiteral("RELEASE_ROTOR")},
        {ENABLE_CENTRIFUGE, QStringLiteral("ENABLE_CENTRIFUGE")},
        {TUBE_CHECK_BYPASS, QStringLiteral("TUBE_CHECK_BYPASS")},
        {TUBE_CHECK, QStringLiteral("TUBE_CHECK")},
        {CAL_CHK, QStringLiteral("CAL_CHK")},
        {CAL_CHK_PASS, QStringLiteral("CAL_CHK_PASS")},
        {CAL_CHK_FAIL, QStringLiteral("CAL_CHK_FAIL")},
        {CAL_CHK_UNALIGNED, QStringLiteral("CAL_CHK_UNALIGNED")},
        {REINDEX, QStringLiteral("REINDEX")},
        {SPIN, QStringLiteral("SPIN")},
        {CAL_SKIPPED, QStringLiteral("CAL_SKIPPED")},
        {PRESPUN, QStringLiteral("PRESPUN")},
        {CAP_NOT_SEATED, QStringLiteral("CAP_NOT_SEATED")},
        {NO_TUBE, QStringLiteral("NO_TUBE")},
        {BUMPER_TO_EXIT, QStringLiteral("BUMPER_TO_EXIT")},
        {DID_DOOR_OPEN, QStringLiteral("DID_DOOR_OPEN")},
        {NON_SAMPLE_TUBE, QStringLiteral("NON_SAMPLE_TUBE")},
        {FINISHED, QStringLiteral("FINISHED")},
        {ABORT, QStringLiteral("ABORT")},
        {POOR_ALIGNMENT, QStringLiteral("POOR_ALIGNMENT")},
        {DOOR_OPEN, QStringLiteral("DOOR_OPEN")},
        {ABORT_COMPLETE, QStringLiteral("ABORT_COMPLETE")},
    };
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on %2").arg(names.value(which), QLatin1String(when)));
}

FsmBase::e_fsm_result RunSampleFsm::fsm(e_msg msg, int& exitCode)
{
    // During the spin the centrifuge run handles the run button itself.
    if (msg == RUN_BUTTON && state != SPIN && !aborting) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("ABORTING !!!!"));
        aborting = true;
        state = ABORT;
    }
    result = FSM_RUNNING;
    onEntry = state != prevState;
    prevState = state;
    // An open door in a checked state jumps to DOOR_OPEN, which ends the machine. onEntry is
    // forced true and prevState is updated, so the next tick is not a second entry.
    if (state < FIRST_UNCHECKED_STATE && state != DID_DOOR_OPEN && !isChamberDoorClosed(true)) {
        state = DOOR_OPEN;
        onEntry = true;
        prevState = state;
    }
    if (onEntry && state != SPIN_BYPASS && state != CAL_CHK_BYPASS && state != IMAGE_FAILED)
        logState(state, "entry");
    runState(msg, exitCode);
    return result;
}

void RunSampleFsm::finish(int& exitCode)
{
    // The exit code is the ending state's number, so the parent can tell FINISHED, PRESPUN,
    // DOOR_OPEN, NON_SAMPLE_TUBE, ABORT_COMPLETE and DID_DOOR_OPEN apart.
    exitCode = state;
    result = FSM_DONE;
}

void RunSampleFsm::startAbort(unsigned steps, e_fault faultAtEnd, const QString& location, int completeState)
{
    // Setting aborting stops the run button from starting a second abort while this one runs.
    aborting = true;
    abortFsm = new AbortFsm(oxel, steps, faultAtEnd, location);
    // The abort child's normal end leads to completeState, and its DOOR_OPEN end leads to this
    // machine's DOOR_OPEN.
    transitionMap = std::make_unique<QMap<int, int>>(
        QMap<int, int>{{AbortFsm::FINISHED, completeState}, {AbortFsm::DOOR_OPEN, DOOR_OPEN}});
}

void RunSampleFsm::runState(e_msg msg, int& exitCode)
{
    OxelLcd* lcd = oxel->lcd;
    Motor* motor = oxel->motor;
    switch (state) {
    case RELEASE_ROTOR:
        if (onEntry)
            oxel->actuator->release();
        if (oxel->actuator->state.load() == OxelActuator::RELEASED) {
            logState(state, "exit");
            state = ENABLE_CENTRIFUGE;
        }
        break;
    case ENABLE_CENTRIFUGE:
        if (onEntry)
            generate_sample_information();
        if (motor->isEnabled()) {
            logState(state, "exit");
            state = TUBE_CHECK_BYPASS;
        }
        break;
    case TUBE_CHECK_BYPASS:
        logState(state, "exit");
        // With the bypass set, the tube check is skipped and the run goes straight to the spin
        // decision.
        state = chkBypass(tubeCheckBypass, SPIN_BYPASS, TUBE_CHECK);
        break;
    case TUBE_CHECK:
        if (onEntry) {
            tubeCheckFsm = new TubeCheckFsm(oxel);
            // Several exit codes share a target: 0 and 4 lead to CAL_CHK_BYPASS, 2 and 3 to
            // NON_SAMPLE_TUBE, and 6 and 8 to NO_TUBE.
            transitionMap = std::make_unique<QMap<int, int>>(QMap<int, int>{
                {0, CAL_CHK_BYPASS},
                {2, NON_SAMPLE_TUBE},
                {3, NON_SAMPLE_TUBE},
                {4, CAL_CHK_BYPASS},
                {5, SPIN_BYPASS},
                {6, NO_TUBE},
                {7, REINDEX},
                {8, NO_TUBE},
                {9, CAP_NOT_SEATED},
                {TubeCheckFsm::ANALYSIS_BYPASSED, SPIN_BYPASS},
                {TubeCheckFsm::IMAGE_ABORTED, IMAGE_FAILED},
                {TubeCheckFsm::STILL_SKEWED, POOR_ALIGNMENT},
            });
        }
        state = doChildFsm(msg, state, tubeCheckFsm);
        break;
    case SPIN_BYPASS:
        if (onEntry)
            check_DRAM_FreeMemory(LOC_FULL);
        // Both paths end at REINDEX: directly when the spin is bypassed, or through SPIN, whose
        // FINISHED maps there. REINDEX then goes on to CAL_CHK_BYPASS.
        state = chkBypass(spinBypass, REINDEX, SPIN);
        break;
    case CAL_CHK_BYPASS:
        state = chkBypass(calCheckBypass, CAL_SKIPPED, CAL_CHK);
        break;
    case CAL_CHK:
        if (onEntry) {
            lcd->display_PERFORMING_EQC();
            lcd->update();
            // setEqcFlags and listEqcErrors later read the level results from cal.
            calFsm = new CalFsm(oxel, cal, CAL_PREPROCESS_IMAGE,
                                PathRoot::map(Oxel::IMAGE_STORAGE_PATH + QStringLiteral("calcheck.raw")));
            // Exit codes 1 and 3 both count as a failed check.
            transitionMap = std::make_unique<QMap<int, int>>(QMap<int, int>{
                {0, CAL_CHK_PASS},
                {1, CAL_CHK_FAIL},
                {3, CAL_CHK_FAIL},
                {CalFsm::ABORT, IMAGE_FAILED},
                {CalFsm::REPOSITIONS_EXHAUSTED, CAL_CHK_UNALIGNED},
            });
        }
        state = doChildFsm(msg, state, calFsm);
        break;
    case CAL_CHK_PASS:
        if (onEntry) {
            // false means a pass: the flags come from each level's own label result.
            setEqcFlags(false);
            listEqcErrors();
            const SampleData& sample = oxel->sampleData;
            const auto passText = [](bool passed) { return passed ? "PASSED" : "FAILED"; };
            DPRINTF(LogLevel::DEBUG, "EQC1: %s\n", passText(sample.eqc1Passed));
            DPRINTF(LogLevel::DEBUG, "EQC2: %s\n", passText(sample.eqc2Passed));
            DPRINTF(LogLevel::DEBUG, "EQC3: %s\n", passText(sample.eqc3Passed));
            logState(state, "exit");
            state = PRESPUN;
        }
        break;
    case CAL_CHK_FAIL:
        if (onEntry) {
            emit fault(e_fault(709), LOC_FULL);
            listEqcErrors();
            setEqcFlags(true);
            // A prespun tube was counted in the tube check, before this check.
            oxel->sampleData.cbcResults.setErrorAfterCount(OxelResultSet::EQC_FAILURE);
            logState(state, "exit");
            state = PRESPUN;
        }
        break;
    case CAL_CHK_UNALIGNED:
        if (onEntry) {
            emit fault(e_fault(606), LOC_FULL);
            logState(state, "exit");
            state = PRESPUN;
        }
        break;
    case REINDEX:
        if (onEntry)
            motor->command(Motor::CaptureIndex, 0, 0);
        if (motor->commandComplete(Motor::CaptureIndex)) {
            logState(state, "exit");
            state = CAL_CHK_BYPASS;
        }
        break;
    case SPIN:
        if (onEntry) {
            check_DRAM_FreeMemory(LOC_FULL);
            // Runs in normal mode, so the run profile raises its own faults for the run button and
            // for speed errors. fsm does not intercept RUN_BUTTON during SPIN.
            runProfileFsm = new RunProfileFsm(oxel, false);
            // Only a finished profile leads on, to REINDEX. An early end stays in the child with
            // its fault.
            transitionMap = std::make_unique<QMap<int, int>>(QMap<int, int>{{RunProfileFsm::FINISHED, REINDEX}});
        }
        state = doChildFsm(msg, state, runProfileFsm);
        break;
    case CAL_SKIPPED:
        if (onEntry) {
            SampleData& sample = oxel->sampleData;
            // A skipped check is recorded as three passes.
            sample.eqc1Passed = sample.eqc2Passed = sample.eqc3Passed = true;
            logState(state, "exit");
            state = PRESPUN;
        }
        break;
    case PRESPUN:
        // A prespun tube ends here with the exit code PRESPUN. Any other tube moves on to
        // FINISHED, which ends on the next tick with FINISHED.
        if (oxel->sampleData.imgEnvironment.previouslySpun) {
            finish(exitCode);
        } else {
            logState(state, "exit");
            state = FINISHED;
        }
        break;
    case CAP_NOT_SEATED:
    case NO_TUBE:
        if (onEntry) {
            state == CAP_NOT_SEATED ? lcd->display_CAP_NOT_SEATED() : lcd->display_NO_TUBE_OR_CAP();
            lcd->display_PLEASE_WAIT_win();
            lcd->update();
            // The abort re-homes the rotor, then BUMPER_TO_EXIT waits for the operator's bumper
            // bar.
            startAbort(AbortFsm::STEP_RE_HOME, e_fault(0), QStringLiteral("Location Unknown"), BUMPER_TO_EXIT);
        }
        state = doChildFsm(msg, state, abortFsm);
        break;
    case BUMPER_TO_EXIT:
        if (onEntry) {
            lcd->close_lcdwin();
            lcd->update();
        }
        if (msg == BUMPER_BAR) {
            openChamberDoor();
            logState(state, "exit");
            state = DID_DOOR_OPEN;
        }
        break;
    case DID_DOOR_OPEN:
        // Checked on each tick until openChamberDoor reports true.
        if (openChamberDoor())
            finish(exitCode);
        break;
    case NON_SAMPLE_TUBE:
    case FINISHED:
    case DOOR_OPEN:
    case ABORT_COMPLETE:
        // Each of these ends with its own state number as the exit code.
        finish(exitCode);
        break;
    case IMAGE_FAILED:
        if (onEntry) {
            aborting = true;
            lcd->reinitialize();
            lcd->display_ABORTING(3);
            lcd->update();
            // The image failure's abort also covers the camera and pops the lid before
            // ABORT_COMPLETE.
            startAbort(AbortFsm::STEP_CAMERA | AbortFsm::STEP_RE_HOME | AbortFsm::STEP_POP_LID, e_fault(0),
                       QStringLiteral("Location Unknown"), ABORT_COMPLETE);
        }
        state = doChildFsm(msg, state, abortFsm);
        break;
    case ABORT:
        if (onEntry) {
            aborting = true;
            // The fault is raised once, on entry, and the machine then stays in ABORT.
            emit fault(e_fault(607), LOC_FULL);
        }
        break;
    case POOR_ALIGNMENT:
        if (onEntry)
            startAbort(AbortFsm::STEP_RE_HOME | AbortFsm::STEP_POP_LID, e_fault(605), LOC_FULL, ABORT_COMPLETE);
        state = doChildFsm(msg, state, abortFsm);
        break;
    default:
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        emit fault(e_fault(805), LOC_FULL);
        break;
    }
}

void RunSampleFsm::generate_sample_information()
{
    SampleData& sample = oxel->sampleData;
    sample.startTime = Platform::currentDateTime();
    sample.startTempIntake = float(oxel->tempSense->intake.load());
    sample.startTempExhaust = float(oxel->tempSense->exhaust.load());
    if (!oxel->config->booleanValue(QStringLiteral("lab.tdStampAsSID"), false))
        return;
    const QString serial = oxel->systemInfo->serialNumber;
    const QString stamp = sample.startTime.toString(QStringLiteral("yyMMddhhmmss"));
    // The ID becomes serial_ID_yyMMddhhmmss, or serial_yyMMddhhmmss when no sample ID was entered.
    // Each run with the setting on adds another stamp.
    sample.sampleID = sample.sampleID.isEmpty() ? serial + QLatin1Char('_') + stamp
                                                : serial + QLatin1Char('_') + sample.sampleID + QLatin1Char('_') + stamp;
}

bool RunSampleFsm::levelPassed(const OxelResultSet& level)
{
    // A level passes only if it carries the label-failure error and that error is inactive. A
    // level without the error at all counts as failed.
    const OxelError* failure = level.getError(OxelResultSet::CAL_LABEL_LEVEL_FAILURE);
    return failure && !failure->active();
}

void RunSampleFsm::setEqcFlags(bool checkFailed)
{
    SampleData& sample = oxel->sampleData;
    sample.eqc1Passed = levelPassed(cal.level1Results);
    sample.eqc2Passed = levelPassed(cal.level2Results);
    sample.eqc3Passed = levelPassed(cal.level3Results);
    // A failed check that names no failed level (its analysis bypassed or in error) passed none:
    // the record must not show three passes beside its failure.
    if (checkFailed && sample.eqc1Passed && sample.eqc2Passed && sample.eqc3Passed)
        sample.eqc1Passed = sample.eqc2Passed = sample.eqc3Passed = false;
}

void RunSampleFsm::listEqcErrors() const
{
    const OxelResultSet* levels[] = {&cal.level1Results, &cal.level2Results, &cal.level3Results};
    // Levels are logged as 1 to 3, each followed by the text of every error it holds.
    for (int n = 0; n < 3; ++n)
        for (const OxelError* error : levels[n]->getErrors())
            DPRINTF(LogLevel::DEBUG, "%d: %s\n", n + 1, CSTR(error->text()));
}
