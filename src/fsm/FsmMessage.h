// The message a state machine receives on one tick.
#pragma once

#include <QMetaType>

// One message of the top machine's queue. Registered with Qt under the name "e_msg" by its
// producers on other threads (the key devices), so that their signals can be queued to the main
// thread. 7 is not produced by anything.
enum e_msg : int {
    NO_MSG = 0,
    RUN_BUTTON = 1,
    BUMPER_BAR = 2,
    ESCAPE = 3,
    KYBD_ENTER = 4,
    MENU_EXIT = 5,
    KYBD_FIRST_KEY = 6,
    UP_BUTTON = 8,
    DOWN_BUTTON = 9,
    ENTER_BUTTON = 10,
    MOTOR_STEP = 11,
};
Q_DECLARE_METATYPE(e_msg)
