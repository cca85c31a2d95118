// The restart offered for a software upgrade.
#pragma once

#include "menus/MenuBase.h"

#include <chrono>

// Restarts the system in its constructor: blanks the screen, writes back a pending configuration
// change, flushes the log, waits RESTART_DELAY on the machine clock, syncs and asks the platform
// for the restart. When the restart is refused the blank menu stays current: Escape goes back,
// the other keys change nothing.
class UpgradeSoftwareMenu : public MenuBase {
public:
    static constexpr std::chrono::milliseconds RESTART_DELAY{2000};

    UpgradeSoftwareMenu(MenuBase* parent, OxelLcd* lcd);
};
