#include "fsm/BurnInFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "Tools.h"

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
