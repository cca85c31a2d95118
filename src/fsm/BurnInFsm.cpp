// The centrifuge burn-in machine: construction, settings, the per-tick frame and its helpers.
#include "fsm/BurnInFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "Tools.h"
#include "fsm/BurnInEndOfRun.h"
#include "fsm/DeferredRelease.h"
#include "fsm/MachineClock.h"
#include "fsm/TubeImageWork.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/RawImage.h"
#include "machine/OxelCamera.h"
#include "machine/OxelLid.h"
#include "machine/OxelTempSense.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"
#include "oxeldata/MachineData.h"
#include "platform/Platform.h"
#include "printer/OxelPrinter.h"

BurnInFsm::AnalysisRun BurnInFsm::analysisRun;

// Rejects a serial number that Tools::safeFileName would alter, so only a name that already passes
// unchanged can become a folder. BURN_PATH is cleared on refusal so a path formed earlier cannot
// outlive it. For example, "SN12" gives INTERNAL_USB_PATH + "SN12_VJ/".
bool BurnInFsm::formBurnPath(const QString& serialNumber)
{
    if (serialNumber.isEmpty() || Tools::safeFileName(serialNumber) != serialNumber) {
        LOG_CON_FILE(LogLevel::ERROR,
                     QStringLiteral("Serial number \"%1\" is not a safe folder name; no burn-in folder").arg(serialNumber));
        BURN_PATH.clear();
        return false;
    }
    BURN_PATH = Oxel::INTERNAL_USB_PATH + serialNumber + QStringLiteral("_VJ/");
    return true;
}

BurnInFsm::BurnInFsm(Oxel* oxel)
    : FsmBase(oxel, nullptr), planePool(oxel->planePool), timeDisplay(oxel),
      serialNumber(oxel->machineData->serialNumber)
{
    LOG_TRACE_BEGIN();
    setObjectName(QStringLiteral("BurnInFsm"));
    formBurnPath(serialNumber);
    // The end-of-run part holds references to `state` and `cycleRecord`, so the archive programs'
    // completion slots can move this machine's state between ticks. The member order in the class
    // keeps both alive as long as `endOfRun`.
    endOfRun = std::make_unique<BurnInEndOfRun>(oxel, state, cycleRecord, timeDisplay, serialNumber);
    LOG_TRACE_END();
}

BurnInFsm::~BurnInFsm()
{
    LOG_TRACE_BEGIN();
    // Torn down by the fault handling, the machine may leave a child, a worker or the camera busy.
    abandonCycleWork();
    LOG_TRACE_END();
}

void BurnInFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    oxel->motor->command(Motor::Enable, 0, 0);
    Config* config = oxel->config;
    tubeCheckBypass = config->booleanValue(QStringLiteral("fsm.sample.tubeCheckBypass"), false);
    spinBypass = config->booleanValue(QStringLiteral("fsm.sample.spinBypass"), false);
    calCheckBypass = config->booleanValue(QStringLiteral("fsm.sample.calCheckBypass"), false);
    analysisBypass = config->booleanValue(QStringLiteral("fsm.analysis.bypass"), false);
    delay = config->integerValue(QStringLiteral("fsm.burnIn.delay"), 90);
    burnsUntilLatchPops = config->integerValue(QStringLiteral("burnIn.fullCycle.burnsUntilLatchPops"),
                                               DEFAULT_BURNS_UNTIL_LATCH_POPS);
    timesToPopLatch = config->integerValue(QStringLiteral("burnIn.fullCycle.timesToPopLatch"), DEFAULT_TIMES_TO_POP_LATCH);
    maxTubeRepositions = config->integerValue(QStringLiteral("burnIn.fullCycle.maxTubeRepositions"), 2);
    // The counter is read from configuration, not zeroed, so the batch-end rule counts from
    // whatever value was stored.
    cycleCounter = config->integerValue(QStringLiteral("burnIn.fullCycle.count"), 0);
    // The batch length divides in the batch-end rule, and no batches make a run of no cycles.
    if (burnsUntilLatchPops < 1) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("burnsUntilLatchPops %1 is below 1; using %2")
                                          .arg(burnsUntilLatchPops)
                                          .arg(DEFAULT_BURNS_UNTIL_LATCH_POPS));
        burnsUntilLatchPops = DEFAULT_BURNS_UNTIL_LATCH_POPS;
    }
    if (timesToPopLatch < 1) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("timesToPopLatch %1 is below 1; using %2")
                                          .arg(timesToPopLatch)
                                          .arg(DEFAULT_TIMES_TO_POP_LATCH));
        timesToPopLatch = DEFAULT_TIMES_TO_POP_LATCH;
    }
    // With the defaults, 10 cycles per batch times 3 latch pops gives lastCycle 30.
    lastCycle = burnsUntilLatchPops * timesToPopLatch;
    LOG_CON(LogLevel::DEBUG,
            QStringLiteral("burnsUntilLatchPops, timesToPopLatch = %1, %2").arg(burnsUntilLatchPops).arg(timesToPopLatch));

    printer = oxel->printer;
    printer->printSeparator();

    releaseImage();
    acquireFsm = nullptr;
    timeDisplay.setReferenceTime();
    // Restored to the same value as the member initializer, so each init starts from the same
    // speed fault.
    speedFaultCode = e_fault(207);
    repositionCount = 0;
    skipStartCycle = false;
    // Disarms a single shot left from an earlier run, so it cannot start a cycle in the new one.
    startCycleDue.reset();

    BurnInEndOfRun::cleanMountEntries();
    BurnInEndOfRun::cleanMountPoint();

    state = B_ENTRY;
    // 69 is not a state, so it differs from B_ENTRY and the first tick after init counts as an
    // entry.
    prevState = 69;
    retryState = e_state(UNMAPPED_STATE);
    cycleAborted = false;
    LOG_TRACE_END();
}

void BurnInFsm::logState(int which, const char* when) const
{
    static const QMap<int, QString> names = {
        {B_ENTRY, QStringLiteral("B_ENTRY")},
        {B_PRE_BURN, QStringLiteral("B_PRE_BURN")},
        {B_POP_LATCH, QStringLiteral("B_POP_LATCH")},
        {B_IDLE, QStringLiteral("B_IDLE")},
        {B_MENU, QStringLiteral("B_MENU")},
        {RELEASE_ROTOR, QStringLiteral("RELEASE_ROTOR")},
        {B_ENABLE_CENTRIFUGE, QStringLiteral("B_ENABLE_CENTRIFUGE")},
        {B_TUBECHECK_BYPASS, QStringLiteral("B_TUBECHECK_BYPASS")},
        {B_TUBE_CHECK_IMAGE, QStringLiteral("B_TUBE_CHECK_IMAGE")},
        {B_TUBE_CHECK_ANALYZE, QStringLiteral("B_TUBE_CHECK_ANALYZE")},
        {B_RUN_PROFILE, QStringLiteral("B_RUN_PROFILE")},
        {B_CAL_CHK, QStringLiteral("B_CAL_CHK")},
        {B_CAL_CHK_PASS, QStringLiteral("B_CAL_CHK_PASS")},
        {B_CAL_CHK_FAIL, QStringLiteral("B_CAL_CHK_FAIL")},
        {B_LABEL_UNALIGNED, QStringLiteral("B_LABEL_UNALIGNED")},
        {B_REINDEX, QStringLiteral("B_REINDEX")},
        {B_ANALYSIS_BYPASS, QStringLiteral("B_ANALYSIS_BYPASS")},
        {B_ANALYSIS_TUBE_IMAGE, QStringLiteral("B_ANALYSIS_TUBE_IMAGE")},
        {B_ANALYSIS_CBC, QStringLiteral("B_ANALYSIS_CBC")},
        {B_GO_HOME, QStringLiteral("B_GO_HOME")},
        {B_CAPTURE_ROTOR, QStringLiteral("B_CAPTURE_ROTOR")},
        {B_WAIT, QStringLiteral("B_WAIT")},
        {B_ERROR_SPEED, QStringLiteral("B_ERROR_SPEED")},
        {B_ABORT_IMAGE, QStringLiteral("B_ABORT_IMAGE")},
        {B_ABORT, QStringLiteral("B_ABORT")},
        {B_POOR_ALIGNMENT, QStringLiteral("B_POOR_ALIGNMENT")},
        {TRY_AGAIN, QStringLiteral("TRY_AGAIN")},
        {B_COUNT_DOWN, QStringLiteral("B_COUNT_DOWN")},
        {INSERT_USB, QStringLiteral("INSERT_USB")},
        {B_TAR, QStringLiteral("B_TAR")},
        {B_GZIP, QStringLiteral("B_GZIP")},
        {B_DONE, QStringLiteral("B_DONE")},
        {B_DOOR_OPEN, QStringLiteral("B_DOOR_OPEN")},
        {B_EXIT, QStringLiteral("B_EXIT")},
    };
    // QMap::value yields an empty name for a number missing from the table, such as 80 or 92, so
    // the line still prints.
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on %2").arg(names.value(which), QLatin1String(when)));
}

FsmBase::e_fsm_result BurnInFsm::fsm(e_msg msg, int& exitCode)
{
    // The single shot and the lid/run rule run before onEntry is computed. A state they set, such
    // as RELEASE_ROTOR or B_ABORT, is therefore entered and run on this same tick.
    serviceSingleShot();
    applyDoorAndRunRule(msg);
    result = FSM_RUNNING;
    onEntry = prevState != state;
    prevState = state;
    // Entries to the two bypass states and B_BAD_BURN are not logged. On each later tick spent in
    // B_COUNT_DOWN, the else branch writes a line to the file only.
    if (onEntry && state != B_SPIN_BYPASS && state != B_CAL_CHK_BYPASS && state != B_BAD_BURN)
        logState(state, "entry");
    else if (state == B_COUNT_DOWN)
        LOG_FILE(LogLevel::TRACE, QStringLiteral("B_COUNT_DOWN: on entry"));
    runState(msg, exitCode);
    return result;
}

void BurnInFsm::serviceSingleShot()
{
    // Compared against the machine clock on every tick. The shot fires on the first tick at or
    // after the due time, and only once, because it is reset before startCycle runs.
    if (startCycleDue && MachineClock::instance().elapsed() >= *startCycleDue) {
        startCycleDue.reset();
        startCycle();
    }
}

void BurnInFsm::startCycle()
{
    // A run-button abort during B_WAIT leaves the shot armed but sets skipStartCycle. When the
    // shot fires, this call only clears the mark and leaves state at whatever the abort led to.
    if (!skipStartCycle)
        state = RELEASE_ROTOR;
    skipStartCycle = false;
}

bool BurnInFsm::applyDoorAndRunRule(e_msg msg)
{
    // Covers states 77 through 90 and B_WAIT. Pre-burn, homing, capture, abort and end-of-run
    // states ignore the lid and the run button.
    const bool cycleState = (state >= B_TUBECHECK_BYPASS && state <= B_ANALYSIS_TUBE_IMAGE) || state == B_WAIT;
    if (!cycleState)
        return false;
    if (oxel->lidSwitches->status.load() != 0) {
        abandonCycleWork();
        state = B_DOOR_OPEN;
        lidFoundOpen = true;
        return true;
    }
    // During the spin the run-profile child handles the run button itself.
    if (msg != RUN_BUTTON || state == B_RUN_PROFILE || cycleAborted)
        return false;
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("ABORTING !!!!"));
    cycleAborted = true;
    OxelLcd* lcd = oxel->lcd;
    lcd->reinitialize();
    lcd->display_ABORTING(3);
    lcd->update();
    if (state == B_WAIT)
        skipStartCycle = true;
    abandonCycleWork();
    state = B_ABORT;
    return true;
}

void BurnInFsm::abandonCycleWork()
{
    if (subFsm) {
        // Ownership of the child passes to the shared deferred-release holder, tied to the camera,
        // and the transition map that routed its exit codes is dropped.
        DeferredRelease::shared().release(
            DeferredRelease::Holding().afterCamera(oxel->camera).own(std::unique_ptr<FsmBase>(subFsm)));
        subFsm = nullptr;
        transitionMap.reset();
    }
    // Every child pointer is cleared, so no later state keeps driving a child of the abandoned
    // cycle.
    acquireFsm = calFsm = runProfileFsm = preBurnFsm = menuFsm = abortFsm = nullptr;
    releaseAnalysis();
    releaseImage();
}

void BurnInFsm::runState(e_msg msg, int& exitCode)
{
    switch (state) {
    case B_ENTRY:
        state = B_POP_LATCH;
        break;
    case B_PRE_BURN:
        preBurn(msg);
        break;
    case B_POP_LATCH:
        if (onEntry)
            popLatch();
        break;
    case B_IDLE:
        idle(msg);
        break;
    case B_MENU:
        menu(msg);
        break;
    case RELEASE_ROTOR:
        releaseRotor();
        break;
    case B_ENABLE_CENTRIFUGE:
        enableCentrifuge();
        break;
    case B_TUBECHECK_BYPASS:
        state = chkBypass(tubeCheckBypass, B_GO_HOME, B_TUBE_CHECK_IMAGE);
        // Reset on each pass through the bypass choice, so each cycle gets the full
        // maxTubeRepositions retries.
        repositionCount = 0;
        break;
    case B_TUBE_CHECK_IMAGE:
        tubeCheckImage(msg);
        break;
    case B_TUBE_CHECK_ANALYZE:
        tubeCheckAnalyze();
        break;
    case B_SPIN_BYPASS:
        state = chkBypass(spinBypass, B_REINDEX, B_RUN_PROFILE);
        break;
    case B_RUN_PROFILE:
        runProfile(msg);
        break;
    case B_CAL_CHK_BYPASS:
        state = chkBypass(calCheckBypass, B_ANALYSIS_BYPASS, B_CAL_CHK);
        break;
    case B_CAL_CHK:
        calCheck(msg);
        break;
    case B_CAL_CHK_PASS:
        calCheckPass();
        break;
    case B_CAL_CHK_FAIL:
        calCheckFail();
        break;
    case B_LABEL_UNALIGNED:
        if (onEntry)
            emit fault(e_fault(606), LOC_FULL);
        break;
    case B_REINDEX:
        reindexThen(B_CAL_CHK_BYPASS);
        break;
    case B_ANALYSIS_BYPASS:
        analysisBypassChoice();
        break;
    case B_ANALYSIS_TUBE_IMAGE:
        analysisTubeImage(msg);
        break;
    case B_ANALYSIS_CBC:
        analysisCbc();
        break;
    case B_GO_HOME:
        goHome();
        break;
    case B_CAPTURE_ROTOR:
        captureRotor();
        break;
    case B_WAIT:
        if (onEntry)
            startCycleDue = MachineClock::instance().elapsed() + std::chrono::seconds(delay);
        break;
    case B_ERROR_SPEED:
    case B_ABORT_IMAGE:
    case B_ABORT:
    case B_POOR_ALIGNMENT:
        abortCycle(msg);
        break;
    case TRY_AGAIN:
        tryAgain();
        break;
    case B_DOOR_OPEN:
        if (onEntry)
            doorOpen();
        break;
    case B_EXIT:
        if (onEntry) {
            // The averages of the corrections gathered over the run are passed; an empty list
            // passes 0. exitEntry returns INSERT_USB or B_BAD_BURN, so the next tick is an entry
            // into that state.
            state = endOfRun->exitEntry(listAvg(tubeCorrections), listAvg(labelCorrections));
            break;
        }
        // A non-entry tick still in B_EXIT is handled by tick() like the other end-of-run states.
        [[fallthrough]];
    case B_COUNT_DOWN:
    case INSERT_USB:
    case B_TAR:
    case B_GZIP:
    case B_BAD_BURN:
    case B_DONE: {
        bool done = false;
        state = endOfRun->tick(state, onEntry, msg, done, exitCode);
        // tick() has already written exitCode; FSM_DONE tells the caller to read it.
        if (done)
            result = FSM_DONE;
        break;
    }
    default:
        // Not a state (80, 92, or an exit code missing from a child's map): nothing to do.
        break;
    }
}

void BurnInFsm::CheckForSkewAndHandle(e_state retry, const QString& key, const QString& value)
{
    const OxelError* skew = oxel->sampleData.cbcResults.getError(OxelResultSet::SKEW_ERROR);
    if (!skew || !skew->active())
        return;
    // With maxTubeRepositions 2, the first and second skews retry with counts 1 and 2, and the
    // third goes to B_POOR_ALIGNMENT without recording `key`.
    ++repositionCount;
    if (repositionCount > maxTubeRepositions) {
        state = B_POOR_ALIGNMENT;
        return;
    }
    state = TRY_AGAIN;
    retryState = retry;
    cycleRecord.insert(key, value);
    oxel->lcd->display_REPOSITION_win(repositionCount);
    oxel->lcd->update();
}

int BurnInFsm::listAvg(const QList<int>& list)
{
    if (list.isEmpty())
        return 0;
    // The sum is 64-bit so many large corrections cannot overflow int before dividing. For
    // example, {-3, -4} sums to -7 and gives -3.
    qint64 sum = 0;
    for (int element : list) {
        DPRINTF(LogLevel::DEBUG, "element: %i\n", element);
        sum += element;
    }
    const int avg = int(sum / list.size());
    DPRINTF(LogLevel::DEBUG, "listAvg::avg %i\n", avg);
    return avg;
}

QString BurnInFsm::floatListToString(const QList<float>& list)
{
    QStringList texts;
    for (float value : list)
        texts.append(QString::number(value, 'g', 6));
    return texts.join(QLatin1Char(','));
}

qint16 BurnInFsm::correctedPosition(qint16 position, int correction)
{
    // Adding 2048 keeps moderate negative corrections non-negative. For example, position 5 with
    // correction -10 gives 2043, and position 2040 with +20 gives 4108 % 2048 = 12.
    const auto wrapped = qint16(position + ENCODER_COUNTS + correction);
    return qint16(wrapped % ENCODER_COUNTS);
}

bool BurnInFsm::batchEnds(int last, int counter, int batch)
{
    // For example, last 30 and batch 10 give true at counter 20 (remainder of 10 by 10 is 0) and
    // false at counter 25 (remainder 5).
    return (last - counter) % batch == 0;
}

void BurnInFsm::generate_sample_information()
{
    SampleData& sample = oxel->sampleData;
    sample.startTime = Platform::currentDateTime();
    sample.startTempIntake = float(oxel->tempSense->intake.load());
    sample.startTempExhaust = float(oxel->tempSense->exhaust.load());
    // The ID is the serial number, "_", then six date digits and six time digits with no separator
    // between them.
    if (oxel->config->booleanValue(QStringLiteral("lab.tdStampAsSID"), false))
        sample.sampleID = oxel->machineData->serialNumber + QLatin1Char('_') +
                          sample.startTime.toString(QStringLiteral("yyMMdd")) +
                          sample.startTime.toString(QStringLiteral("hhmmss"));
}

void BurnInFsm::print(bool centred, const QString& text)
{
    // toLatin1 replaces characters outside Latin-1 before the text reaches the printer.
    printer->printText(centred, text.toLatin1().constData());
}

void BurnInFsm::releaseAnalysis()
{
    // The task, the analysis and the plane pool are handed to TubeImageWork together, so it can
    // release them in its own order.
    TubeImageWork::releaseAnalysis(analysisTask, analysis, planePool);
}

void BurnInFsm::releaseImage()
{
    TubeImageWork::releaseImage(image, oxel->camera);
}
