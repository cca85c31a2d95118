// The menu machine: gives the keys to the menu host until the operator leaves the menus.
#pragma once

#include "fsm/FsmBase.h"

#include <QMetaObject>

// init() connects the key relay to the menu host, clears the LCD and draws the host's current
// menu; the machine then ignores every message but MENU_EXIT, on which it disconnects and ends
// with exit code 1. Its own key messages (Escape, Up, run button ...) change nothing: the keys
// reach the menus over the connection. A machine abandoned before MENU_EXIT releases the
// connection when it is deleted, so keys never reach the menus while no menu machine runs.
class MenuFsm : public FsmBase {
    Q_OBJECT
public:
    static constexpr int EXIT_CODE = 1;

    explicit MenuFsm(Oxel* oxel);
    ~MenuFsm() override;

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

private:
    QMetaObject::Connection keyConnection;
};
