// The restart offered for a software upgrade.
#include "menus/UpgradeSoftwareMenu.h"

#include "Log.h"
#include "fsm/MachineClock.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "platform/Platform.h"
#include "platform/SystemControl.h"

#include <cstring>

UpgradeSoftwareMenu::UpgradeSoftwareMenu(MenuBase* parent, OxelLcd* lcd)
    : MenuBase(parent, "UpgradeSoftwareMenu", nullptr, lcd)
{
    DPRINTF(LogLevel::DEBUG, ": begin\n");
    lcd->clear();
    lcd->update();
    DPRINTF(LogLevel::DEBUG, ": calling reboot\n\n\n\n");
    // A change still counting down to its write-back, and the log's last lines, would go with
    // the restart.
    Config().forceWrite();
    Log::Instance()->flush();
    MachineClock::instance().sleep(RESTART_DELAY);
    SystemControl& system = Platform::systemControl();
    system.sync();
    const int error = system.reboot();
    if (error)
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("system restart refused: %1").arg(QLatin1String(std::strerror(error))));
    DPRINTF(LogLevel::DEBUG, ": end\n");
}
