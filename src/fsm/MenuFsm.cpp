// The menu machine: gives the keys to the menu host until the operator leaves the menus.
#include "fsm/MenuFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "OxelKeys.h"
#include "OxelMenu.h"
#include "machine/lcd/OxelLcd.h"

MenuFsm::MenuFsm(Oxel* oxel) : FsmBase(oxel, nullptr)
{
    setObjectName(QStringLiteral("MenuFsm"));
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

MenuFsm::~MenuFsm()
{
    // Disconnecting a connection already cut in fsm(), or never made, does nothing.
    QObject::disconnect(keyConnection);
}

void MenuFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    // The handle is kept so that fsm() and the destructor remove exactly this connection.
    keyConnection = connect(oxel->keys, &OxelKeys::keypress, oxel->menu, &OxelMenu::keyPressed);
    oxel->lcd->clear();
    oxel->menu->enable(true);
    LOG_TRACE_END();
}

FsmBase::e_fsm_result MenuFsm::fsm(e_msg msg, int& exitCode)
{
    result = FSM_RUNNING;
    // NO_MSG and every other message return FSM_RUNNING unchanged.
    if (msg != MENU_EXIT)
        return result;
    LOG_FILE(LogLevel::TRACE, QStringLiteral("MENU_EXIT: msg received"));
    QObject::disconnect(keyConnection);
    exitCode = EXIT_CODE;
    result = FSM_DONE;
    return result;
}
