// The storage checks of the machine singleton: the three locations mounted and with room enough.
#include "Oxel.h"

#include "Log.h"
#include "MountPt.h"
#include "MountTable.h"
#include "machine/FaultHandler.h"

void Oxel::validateStorage(QString path, long minimumKB, e_fault faultLow, e_fault faultInvalid)
{
    LOG_TRACE_BEGIN();
    if (!MountPt::isValid(path)) {
        reportFault(faultInvalid, QStringLiteral("The storage: %1, is NOT valid.").arg(path));
    } else {
        LOG_CON_FILE(LogLevel::ALL, QStringLiteral("The storage: %1, is valid.").arg(path));
        const long freeKb = MountPt::freeSpace(path);
        LOG_CON_FILE(LogLevel::ALL, QStringLiteral("path = %1, free/min = %2/%3 kB").arg(path).arg(freeKb).arg(minimumKB));
        if (freeKb < minimumKB)
            reportFault(faultLow, LOC_FULL);
    }
    LOG_TRACE_END();
}

void Oxel::checkStorage()
{
    LOG_TRACE_BEGIN();
    validateStorage(INTERNAL_USB_PATH, MIN_FREE_INT_USB_SPACE, e_fault(519), e_fault(516));
    validateStorage(EXTERNAL_USB_PATH, MIN_FREE_EXT_USB_SPACE, e_fault(520), e_fault(517));
    validateStorage(NAND_PATH, MIN_FREE_NAND_SPACE, e_fault(518), e_fault(518));
    LOG_TRACE_END();
}

bool Oxel::externalUSBExists()
{
    LOG_TRACE_BEGIN();
    const MountTable::Table table = MountTable::read();
    // The stick's mount point without its final "/"; a longer mount point that begins with it
    // counts too.
    const bool exists = table.opened && MountTable::hasMountPointStartingWith(table, EXTERNAL_USB_PATH.chopped(1));
    LOG_TRACE_END();
    return exists;
}
