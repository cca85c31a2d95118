// The base of every state machine: the tick result, the child protocol and shared services.
#pragma once

#include "fsm/FsmMessage.h"
#include "machine/Fault.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class Oxel;

// A state machine ticked once per service tick with at most one message. A parent runs one child
// at a time from one of its states: it creates the child and the map of the child's exit codes to
// its own next states on the state's entry tick, and passes every tick of the state through
// doChildFsm, which initialises the child on that entry tick, ticks it from the next tick on and,
// when it is done, deletes it and returns the mapped next state. All machines run on the main
// thread.
class FsmBase : public QObject {
    Q_OBJECT
public:
    // Any other value is invalid; the child protocol logs it and ticks the child again.
    enum e_fsm_result : int { FSM_RUNNING = 0, FSM_DONE = 1 };

    // The parent state when a child's exit code has no next state.
    static constexpr int UNMAPPED_STATE = -99;
    // The parent state when the child slot is empty.
    static constexpr int NO_CHILD_STATE = 2;
    // The count of shut-door polls at which openChamberDoor shows the manual-open window; the latch
    // fires on the polls counted 0 up to it.
    static int maxDoorOpenTries;

    // `parent` only names the owner in the log; the object has no Qt parent.
    FsmBase(Oxel* oxel, QObject* parent);
    // Deletes the running child, and through it the whole chain below.
    ~FsmBase() override;

    // One tick. Done: `exitCode` holds the machine's exit code.
    virtual e_fsm_result fsm(e_msg msg, int& exitCode) = 0;
    // One-time set-up; the parent calls it on its entry tick.
    virtual void init() = 0;

    // Runs the child in `child` for one tick and returns the parent's next state.
    int doChildFsm(e_msg msg, int state, FsmBase*& child);
    // The parent's next state for the child's tick result; deletes the child when it is done.
    int checkResult(int state, int exitCode, e_fsm_result result, FsmBase*& child);
    // The next state that transitionMap gives for `exitCode`, or UNMAPPED_STATE.
    int mapState(int exitCode);

    static int chkBypass(bool bypass, int ifBypass, int ifNot) { return bypass ? ifBypass : ifNot; }

    // Whether the lid switches report the chamber door closed; an open door is logged and, when
    // `raiseFault`, raised as fault 603.
    bool isChamberDoorClosed(bool raiseFault);
    // Polled once per tick until the door is open: fires the latch on the first three polls with
    // a 1 s pause each and shows the manual-open window on the third. The count of polls is shared
    // by all machines and starts again when a poll finds the door open.
    bool openChamberDoor();

    // The kernel's free-memory text ("MemFree" of /proc/meminfo, "123456 kB"), or "-unknown-".
    static QString getFreeMemory();
    // False, after raising fault 604, when free memory is below Oxel::MIN_FREE_DRAM_MEM kB; an
    // unreadable figure counts as 0. `where` is the caller's place text.
    static bool check_DRAM_FreeMemory(QString where);

signals:
    void fault(e_fault fault, QString moreInfo);

protected:
    // While a child runs: the child's exit code to the parent's next state.
    std::unique_ptr<QMap<int, int>> transitionMap;
    int childExitCode = -1;
    e_fsm_result result = FSM_RUNNING;
    e_fsm_result childResult = FSM_RUNNING;
    bool onEntry = false;
    Oxel* oxel;
    // The child currently run; owned, deleted when it is done or with this machine.
    FsmBase* subFsm = nullptr;
};
