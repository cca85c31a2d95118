// The top machine: the instrument's life from start-up to the disabled mode, and its message queue.
#pragma once

#include "fsm/FsmBase.h"

#include <QQueue>

#include <chrono>
#include <functional>
#include <vector>

// The root of the machine tree. Each tick takes at most one message, switches to FAULT when the
// fault registry holds a pending fault, and runs one step of the current state, most of which run
// a child machine and map its exit code to the next state. A child abandoned by a fault is
// deleted at once: its destructor closes what it opened (the menu machine its key connection) and
// hands whatever a worker or the camera still uses to the shared clean-up owner; no new sample
// run starts while that owner holds anything. A cleared fault leads back to idle through a new
// sample record, except when it came while the operator was at idle, in the menus or typing, whose
// record (the IDs entered for the next run) stays. Main thread only.
class OxelFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        STARTUP = 1,
        MACHINE_START = 2,
        LABEL_BURN = 3,
        POST = 4,
        START_POST_TIMER = 5,
        NEW_SAMPLE = 6,
        INIT = 7,
        BURN_IN = 8,
        IDLE = 9,
        MENU = 10,
        KYBD_ENTRY = 11,
        RUN_SAMPLE = 12,
        RESULTS = 13,
        ANALYSIS = 14,
        FAULT = 15,
        NO_STATE = 16,
        DISABLE_SYSTEM = 17,
        DISABLE_MENU = 18,
        STARTUP_DONE = 19,
    };
    // The self test repeats this long after the last one ended.
    static constexpr std::chrono::milliseconds POST_PERIOD{28'800'000};

    // The child machine of a child-running state, made on the state's entry tick; null when the
    // machine cannot be made.
    using ChildFactory = std::function<FsmBase*(int state, Oxel* oxel)>;
    // The instrument's machines.
    static FsmBase* instrumentChild(int state, Oxel* oxel);

    explicit OxelFsm(Oxel* oxel, ChildFactory makeChild = instrumentChild);
    ~OxelFsm() override;

    // One tick: 1 on the tick that ends the start-up, else 0.
    int run();
    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

    int currentState() const { return state; }
    // Whether the machine is still in its start-up (STARTUP or STARTUP_DONE); a fault pending
    // during the start-up takes it out by another way than machine start.
    bool inStartup() const { return state == STARTUP || state == STARTUP_DONE; }
    int queuedMessages() const { return int(msgQueue.size()); }

public slots:
    void event_handler(e_msg msg);
    void post_timer_handler();

private:
    e_msg get_event();
    void overrideWithFault();
    void releaseChild();
    // Builds the map of a child state's exit codes, read at the state's entry tick.
    QMap<int, int> exitMap(int which) const;
    int runChild(e_msg msg, int which);
    void armPostTimer();
    void checkPostTimers();
    int disableSystem(e_msg msg);
    int disableMenu(e_msg msg);
    static QString stateName(int which);

    ChildFactory makeChild;
    FsmBase* child = nullptr;
    int state = STARTUP;
    int prevState = 0;
    QQueue<e_msg> msgQueue;
    // Machine-clock times at which armed self-test timers expire.
    std::vector<std::chrono::nanoseconds> postDeadlines;
    // The state a fault took the machine out of; it decides where the cleared fault leads.
    int faultedState = IDLE;
};
