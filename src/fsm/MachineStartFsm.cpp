// The machine start machine: the first machine the service loop runs after start-up.
#include "fsm/MachineStartFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "oxeldata/MachineData.h"
#include "printer/OxelPrinter.h"

namespace {

// The same name is used for all three copies written below.
const QString FILE_NAME = QStringLiteral("machinedata.xml");
const QString ROOT_TAG = QStringLiteral("machinedata");

}  // namespace

MachineStartFsm::MachineStartFsm(Oxel* oxel) : FsmBase(oxel, nullptr)
{
    setObjectName(QStringLiteral("MachineStartFsm"));
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

void MachineStartFsm::init()
{
    LOG_TRACE_BEGIN();
    // The result is not used; the start continues even when memory is short.
    check_DRAM_FreeMemory(LOC_FULL);
    state = MACHINE_INIT;
    // prevState 0 makes the first tick MACHINE_INIT's entry tick, the only one that calls
    // populate().
    prevState = 0;
    LOG_TRACE_END();
}

FsmBase::e_fsm_result MachineStartFsm::fsm(e_msg, int& exitCode)
{
    result = FSM_RUNNING;
    onEntry = state != prevState;
    prevState = state;
    // MACHINE_INIT is the only valid state; anything else faults on every tick and the machine
    // stays running.
    if (state != MACHINE_INIT) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        emit fault(e_fault(812), LOC_FULL);
        return result;
    }
    MachineData* record = oxel->machineData;
    if (onEntry) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on entry").arg(QStringLiteral("MACHINE_INIT")));
        record->populate();
    }
    // The machine stays running, polling this flag on each tick, until the record reports itself
    // populated.
    if (!record->populated)
        return result;
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on exit").arg(QStringLiteral("MACHINE_INIT")));
    oxel->lcd->serialNumber = record->serialNumber;
    OxelPrinter::serialNumber = record->serialNumber;
    // A copy that cannot be written is logged by the record; the next one is still tried.
    if (oxel->config->booleanValue(QStringLiteral("xml.usb.internal"), false))
        record->writeXML(Oxel::INTERNAL_USB_PATH + FILE_NAME, ROOT_TAG);
    if (oxel->config->booleanValue(QStringLiteral("xml.usb.external"), false))
        record->writeXML(Oxel::EXTERNAL_USB_PATH + FILE_NAME, ROOT_TAG);
    // The data storage copy is always written, and written last.
    record->writeXML(Oxel::DATA_STORAGE_PATH + FILE_NAME, ROOT_TAG);
    // With burnLabel set the label burn-in runs next (2); otherwise the self test runs (1).
    exitCode = oxel->burnLabel ? EXIT_LABEL_BURN : EXIT_POST;
    result = FSM_DONE;
    return result;
}
