// The burn-in's end of a cycle: home, capture, record, batch rule; aborts, retries, open lid.
#include "fsm/BurnInFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "fsm/AbortFsm.h"
#include "fsm/BurnInRecord.h"
#include "machine/OxelActuator.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"
#include "oxeldata/MachineData.h"
#include "platform/Platform.h"

void BurnInFsm::goHome()
{
    if (onEntry)
        oxel->motor->command(Motor::GoToPosition, oxel->machineData->home, OxelActuator::CAPTURE_HOLD_TIME);
    if (oxel->motor->commandComplete(Motor::GoToPosition))
        state = B_CAPTURE_ROTOR;
}

void BurnInFsm::captureRotor()
{
    if (onEntry) {
        oxel->actuator->capture();
        print(true, QStringLiteral("Tube Released\n"));
        print(true, BurnInRecord::textDate(Platform::currentDateTime()));
    }
    // endCycle runs on the same tick the actuator reports captured; the burn-in state it picks
    // takes over from there.
    if (oxel->actuator->state.load() == OxelActuator::CAPTURED)
        endCycle();
}

void BurnInFsm::endCycle()
{
    cycleRecord.insert(QStringLiteral("HomePos"), QString::number(oxel->motor->position()));
    const QString recordFile = BurnInRecord::recordPath(serialNumber);
    // An empty record path (a refused serial number) skips the file merge; the cycle's outcome
    // below is still decided.
    if (!recordFile.isEmpty())
        BurnInRecord::mergeCycle(recordFile, cycleCounter, cycleRecord);
    LOG_CON(LogLevel::DEBUG,
            QStringLiteral("burnsUntilLatchPops, timesToPopLatch = %1, %2").arg(burnsUntilLatchPops).arg(timesToPopLatch));

    Config* config = oxel->config;
    const SampleData& sample = oxel->sampleData;
    if (cycleAborted) {
        labelCorrections.clear();
        tubeCorrections.clear();
        // enableCentrifuge counts up at each cycle start, so stepping back runs the aborted number
        // again: an abort in cycle 7 leaves 6, and the next start makes it 7 again.
        --cycleCounter;
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("---*** Aborting - Resetting cycles  nextCycle/end : %1/%2")
                                         .arg(cycleCounter + 1)
                                         .arg(lastCycle));
        state = B_POP_LATCH;
    } else if ((sample.eqc1Passed && sample.eqc2Passed && sample.eqc3Passed) || calCheckBypass) {
        if (batchEnds(lastCycle, cycleCounter, burnsUntilLatchPops)) {
            // Only at a batch end are the gathered corrections applied to the stored positions,
            // and both lists start over for the next batch.
            correctPositions();
            labelCorrections.clear();
            tubeCorrections.clear();
            state = B_POP_LATCH;
        } else {
            state = B_WAIT;
        }
        // The cycle's record is already written: a restart must find the count there too, or it
        // runs this cycle's number again and overwrites its record.
        config->setIntegerValue(QStringLiteral("burnIn.fullCycle.count"), cycleCounter);
        config->forceWrite();
    } else {
        // A failed cycle keeps its number but drops all corrections gathered so far in the batch.
        labelCorrections.clear();
        tubeCorrections.clear();
        DPRINTF(LogLevel::DEBUG, "---*** Resetting cycles  nextCycle/end : %i/%i\n", cycleCounter + 1, lastCycle);
        state = B_POP_LATCH;
    }
}

void BurnInFsm::correctPositions()
{
    MachineData* machine = oxel->machineData;
    // Tube and label positions each move by the average of their own list.
    machine->tube = correctedPosition(machine->tube, listAvg(tubeCorrections));
    machine->calLabel = correctedPosition(machine->calLabel, listAvg(labelCorrections));
}

void BurnInFsm::abortCycle(e_msg msg)
{
    if (onEntry) {
        cycleAborted = true;
        // For poor alignment the abort screen is not shown.
        if (state != B_POOR_ALIGNMENT) {
            OxelLcd* lcd = oxel->lcd;
            lcd->reinitialize();
            lcd->display_ABORTING(3);
            lcd->update();
        }
        if (state == B_ABORT) {
            const QString dashes = QStringLiteral("-----------------------------------\n");
            print(false, dashes);
            print(true, QStringLiteral("Cycle Aborted\n"));
            print(true, BurnInRecord::textDate(Platform::currentDateTime()));
            print(false, dashes);
        }
        const unsigned camera = AbortFsm::STEP_CAMERA;
        const unsigned drive = AbortFsm::STEP_ABORT_DRIVE;
        const unsigned rotor = AbortFsm::STEP_RE_HOME | AbortFsm::STEP_POP_LID;
        // The state on entry picks the abort steps: a speed error stops the drive, an image abort
        // stops the camera, B_ABORT stops both, and any other state only re-homes and pops the
        // lid, with fault 605.
        switch (state) {
        case B_ERROR_SPEED:
            abortFsm = new AbortFsm(oxel, drive | rotor, speedFaultCode, LOC_FULL);
            break;
        case B_ABORT_IMAGE:
            abortFsm = new AbortFsm(oxel, camera | rotor, e_fault(0), LOC_FULL);
            break;
        case B_ABORT:
            abortFsm = new AbortFsm(oxel, camera | drive | rotor, e_fault(0), LOC_FULL);
            break;
        default:
            abortFsm = new AbortFsm(oxel, rotor, e_fault(605), LOC_FULL);
            break;
        }
        // A finished abort returns to the rotor capture, so endCycle then sees cycleAborted and
        // rolls the cycle back.
        transitionMap = std::make_unique<QMap<int, int>>(
            QMap<int, int>{{AbortFsm::FINISHED, B_CAPTURE_ROTOR}, {AbortFsm::DOOR_OPEN, B_DOOR_OPEN}});
    }
    state = doChildFsm(msg, state, abortFsm);
}

void BurnInFsm::tryAgain()
{
    if (onEntry) {
        // The old frame is released before the re-index; the retry state named by retryState then
        // takes a new image.
        releaseImage();
        oxel->motor->command(Motor::CaptureIndex, 0, 0);
    }
    if (oxel->motor->commandComplete(Motor::CaptureIndex))
        state = retryState;
}

void BurnInFsm::doorOpen()
{
    // B_WAIT's pending start would begin a cycle with the lid open.
    startCycleDue.reset();
    skipStartCycle = false;
    // The abort sequences raise the open lid themselves; found by the cycle rule it is raised
    // here, so the top machine's fault handling ends the run.
    if (lidFoundOpen)
        emit fault(e_fault(603), LOC_FULL);
    lidFoundOpen = false;
}
