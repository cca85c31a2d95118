// The top machine: the instrument's life from start-up to the disabled mode, and its message queue.
#include "fsm/OxelFsm.h"

#include "Keyboard.h"
#include "Log.h"
#include "Oxel.h"
#include "OxelEvent.h"
#include "OxelKeys.h"
#include "OxelMenu.h"
#include "fsm/DeferredRelease.h"
#include "fsm/MachineClock.h"
#include "machine/FaultHandler.h"
#include "machine/OxelButtons.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"

namespace {

// The fault of a state outside the table.
constexpr e_fault UNDEFINED_STATE_FAULT = e_fault(802);

// The child machines' exit codes that the maps name.
constexpr int STARTUP_FINISHED = 13;
// The children's codes overlap: 1 means record ready for MACHINE_START, self test due for IDLE,
// menu left for MENU and fault cleared for FAULT. That overlap is why each state builds its own
// map in exitMap.
constexpr int MACHINE_RECORD_READY = 1;
constexpr int LABEL_BURN_REQUESTED = 2;
constexpr int LABEL_BURN_FAILED = 1017;
constexpr int LABEL_BURN_PASSED = 1018;
constexpr int LABEL_BURN_DOOR_OPEN = 1019;
constexpr int POST_DOOR_OPEN = 33;
constexpr int POST_SUCCESS = 35;
constexpr int POST_FAILURE = 36;
constexpr int INIT_DONE = 7;
constexpr int BURN_IN_DONE = 106;
constexpr int IDLE_POST_DUE = 1;
constexpr int IDLE_ESCAPE = 5;
constexpr int IDLE_TYPING = 6;
constexpr int IDLE_RUN = 7;
constexpr int MENU_LEFT = 1;
constexpr int KEYBOARD_DONE = 5;
constexpr int RUN_PRESPUN = 115;
constexpr int RUN_DID_DOOR_OPEN = 119;
constexpr int RUN_NON_SAMPLE_TUBE = 120;
constexpr int RUN_FINISHED = 121;
constexpr int RUN_DOOR_OPEN = 126;
constexpr int RUN_ABORT_COMPLETE = 127;
constexpr int RESULTS_FINISHED = 14;
constexpr int ANALYSIS_CBC = 104;
constexpr int ANALYSIS_BYPASSED = 105;
constexpr int ANALYSIS_ABORT_IMAGE = 106;
constexpr int ANALYSIS_DOOR_OPEN = 108;
constexpr int FAULT_CLEARED = 1;
constexpr int FAULT_DISABLED = 2;

}  // namespace

OxelFsm::OxelFsm(Oxel* oxel_, ChildFactory makeChild_) : FsmBase(oxel_, this), makeChild(std::move(makeChild_))
{
    LOG_TRACE_BEGIN();
    setObjectName(QStringLiteral("OxelFsm"));
    // The constructor runs init() itself, so the machine is in STARTUP before its first tick.
    init();
    LOG_TRACE_END();
}

OxelFsm::~OxelFsm()
{
    msgQueue.clear();
}

void OxelFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    // Each device's signals are connected only when that device exists. Button and keyboard
    // messages go to event_handler's queue, and their key presses go to the key relay.
    child = nullptr;
    if (oxel->ioButtons) {
        connect(oxel->ioButtons, &OxelButtons::oxelButton_event, this, &OxelFsm::event_handler);
        connect(oxel->ioButtons, &OxelButtons::keypress, oxel->keys, &OxelKeys::keyPressed);
    }
    if (oxel->motorButtons) {
        connect(oxel->motorButtons, &OxelButtons::oxelButton_event, this, &OxelFsm::event_handler);
        connect(oxel->motorButtons, &OxelButtons::keypress, oxel->keys, &OxelKeys::keyPressed);
    }
    if (oxel->keyboard) {
        connect(oxel->keyboard, &Keyboard::generateEvent, this, &OxelFsm::event_handler);
        connect(oxel->keyboard, &Keyboard::keypress, oxel->keys, &OxelKeys::keyPressed);
    }
    if (oxel->menu)
        connect(oxel->menu, &OxelMenu::releaseControl, this, &OxelFsm::event_handler);
    prevState = 0;
    oxel->postDue = false;
    // prevState 0 makes the first tick STARTUP's entry tick, which creates its child.
    state = STARTUP;
    LOG_TRACE_END();
}

int OxelFsm::run()
{
    // Due self-test deadlines are handled before the message is taken, so postDue is already set
    // when the child sees this tick's message.
    checkPostTimers();
    const e_msg msg = get_event();
    // A pending fault abandons the current state on this same tick, but not in FAULT, NO_STATE or
    // DISABLE_SYSTEM.
    if (FaultHandler::Instance()->has_faulted() && state != FAULT && state != NO_STATE && state != DISABLE_SYSTEM)
        overrideWithFault();
    return fsm(msg, childExitCode);
}

void OxelFsm::overrideWithFault()
{
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("GOT FAULT!"));
    releaseChild();
    // Kept for FAULT's exit map, which picks the state that follows a cleared fault.
    faultedState = state;
    state = FAULT;
    // The next tick is FAULT's entry tick even when FAULT was the state before the one abandoned.
    prevState = 0;
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("EXIT GOT FAULT!"));
}

void OxelFsm::releaseChild()
{
    transitionMap.reset();
    // Worked out before the child is deleted, while child still shows whether a menu machine was
    // running.
    const bool wasMenu = child && (state == MENU || state == DISABLE_MENU);
    // A child's destructor closes its connections and windows and hands what a worker or the
    // camera still uses to the shared clean-up owner.
    delete child;
    child = nullptr;
    subFsm = nullptr;
    // The menus are entered at the main menu again, not in the submenu that was open.
    if (wasMenu && oxel->menu)
        oxel->menu->returnToMainMenu();
}

e_msg OxelFsm::get_event()
{
    // At most one event is taken per tick. A RUN_STEP_STARTED event is queued as MOTOR_STEP behind
    // messages already waiting; other event types are only deleted.
    if (QEvent* event = OxelEvent::getOxelEvent()) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Got a OxelEvent!!"));
        if (event->type() == QEvent::Type(OxelEvent::RUN_STEP_STARTED))
            msgQueue.enqueue(MOTOR_STEP);
        delete event;
    }
    // One message per tick, in arrival order; NO_MSG when the queue is empty.
    return msgQueue.isEmpty() ? NO_MSG : msgQueue.dequeue();
}

void OxelFsm::event_handler(e_msg msg)
{
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("msg = %1").arg(int(msg))));
    // Messages are only queued here; run() hands them out one per tick.
    msgQueue.enqueue(msg);
}

void OxelFsm::post_timer_handler()
{
    const QString dashes(40, QLatin1Char('-'));
    for (const QString& line : {QString(), dashes, QStringLiteral("POST timer expired"), dashes, QString()})
        LOG_CON_FILE(LogLevel::INFO, line);
    oxel->postDue = true;
}

void OxelFsm::armPostTimer()
{
    // The deadline is on the machine clock, so the time scale applies: at 10 the period passes ten
    // times faster.
    postDeadlines.push_back(MachineClock::instance().elapsed() + POST_PERIOD);
}

void OxelFsm::checkPostTimers()
{
    const std::chrono::nanoseconds now = MachineClock::instance().elapsed();
    for (auto it = postDeadlines.begin(); it != postDeadlines.end();) {
        // Each due deadline is removed and fires once; deadlines are re-armed only by passing
        // START_POST_TIMER again.
        if (*it <= now) {
            it = postDeadlines.erase(it);
            post_timer_handler();
        } else {
            ++it;
        }
    }
}

FsmBase::e_fsm_result OxelFsm::fsm(e_msg msg, int& exitCode)
{
    // Cleared on each tick, so a code reaches the caller only on the tick that produced it.
    exitCode = 0;
    result = FSM_RUNNING;
    onEntry = state != prevState;
    prevState = state;
    // States without a name (STARTUP_DONE, DISABLE_SYSTEM) log no entry here.
    if (onEntry && !stateName(state).isEmpty())
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on entry").arg(stateName(state)));

    switch (state) {
    case STARTUP:
    case MACHINE_START:
    case LABEL_BURN:
    case POST:
    case INIT:
    case BURN_IN:
    case IDLE:
    case MENU:
    case KYBD_ENTRY:
    case RESULTS:
    case ANALYSIS:
    case FAULT:
        // Every child-driven state shares this path; runChild returns the next state, which is the
        // same state while the child runs.
        state = runChild(msg, state);
        break;
    case RUN_SAMPLE:
        // A run abandoned by a fault may still have its analysis writing into the sample record:
        // the new run waits, its entry tick held over, until the clean-up owner has let it go.
        if (onEntry && DeferredRelease::shared().pending() > 0) {
            // Resetting prevState keeps onEntry true on the next tick, so the child and its map
            // are not made until nothing is pending.
            prevState = 0;
            break;
        }
        state = runChild(msg, state);
        break;
    case START_POST_TIMER:
        // The key defaults to true; when false, no deadline is armed and the self test does not
        // recur on its own.
        if (oxel->config->booleanValue(QStringLiteral("fsm.post.repost"), true)) {
            LOG_CON_FILE(LogLevel::INFO, QStringLiteral("Setting the POST timer"));
            armPostTimer();
        }
        state = NEW_SAMPLE;
        break;
    case NEW_SAMPLE:
        // The record is not touched while anything is still pending; this state polls on each
        // tick.
        if (DeferredRelease::shared().pending() > 0)
            break;
        oxel->sampleData.initialize();
        state = IDLE;
        break;
    case DISABLE_SYSTEM:
        if (onEntry)
            LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("GOING TO DISABLE SYSTEM MODE"));
        state = disableSystem(msg);
        break;
    case DISABLE_MENU:
        state = disableMenu(msg);
        break;
    case STARTUP_DONE:
        state = MACHINE_START;
        // The tick reports FSM_DONE, and the next call continues in MACHINE_START.
        result = FSM_DONE;
        break;
    default:
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        emit fault(UNDEFINED_STATE_FAULT, LOC_FULL);
        // An unknown state emits its fault and restarts the rotor sequence in INIT.
        state = INIT;
        break;
    }
    return result;
}

int OxelFsm::runChild(e_msg msg, int which)
{
    if (onEntry) {
        // The map and child are made only on the entry tick, so values the map reads (burnIn,
        // faultedState) are fixed when the state is entered.
        transitionMap = std::make_unique<QMap<int, int>>(exitMap(which));
        child = makeChild(which, oxel);
    }
    return doChildFsm(msg, which, child);
}

// Maps each of the child's exit codes to the next state; states without a child get an empty map.
QMap<int, int> OxelFsm::exitMap(int which) const
{
    switch (which) {
    case STARTUP:
        return {{STARTUP_FINISHED, STARTUP_DONE}};
    case MACHINE_START:
        return {{MACHINE_RECORD_READY, POST}, {LABEL_BURN_REQUESTED, LABEL_BURN}};
    case LABEL_BURN:
        // The door opened during the label burn-in comes with fault 603; should the fault not
        // be pending, the self test follows as after any other end of the burn-in.
        return {{LABEL_BURN_PASSED, POST}, {LABEL_BURN_FAILED, POST}, {LABEL_BURN_DOOR_OPEN, POST}};
    case POST:
        // With burnIn set, a passed self test goes to the burn-in, whose end runs the self test
        // again.
        return {{POST_SUCCESS, oxel->burnIn ? BURN_IN : START_POST_TIMER},
                {POST_FAILURE, START_POST_TIMER},
                {POST_DOOR_OPEN, START_POST_TIMER}};
    case INIT:
        return {{INIT_DONE, NEW_SAMPLE}};
    case BURN_IN:
        return {{BURN_IN_DONE, POST}};
    case IDLE:
        return {{IDLE_POST_DUE, POST}, {IDLE_ESCAPE, MENU}, {IDLE_TYPING, KYBD_ENTRY}, {IDLE_RUN, RUN_SAMPLE}};
    case MENU:
        return {{MENU_LEFT, IDLE}};
    case KYBD_ENTRY:
        return {{KEYBOARD_DONE, IDLE}};
    case RUN_SAMPLE:
        // A completed abort sequence is a routine end of the run, like an opened lid.
        return {{RUN_FINISHED, ANALYSIS},    {RUN_PRESPUN, RESULTS},  {RUN_NON_SAMPLE_TUBE, INIT},
                {RUN_DID_DOOR_OPEN, NEW_SAMPLE}, {RUN_DOOR_OPEN, NEW_SAMPLE}, {RUN_ABORT_COMPLETE, NEW_SAMPLE}};
    case RESULTS:
        return {{RESULTS_FINISHED, NEW_SAMPLE}};
    case ANALYSIS:
        return {{ANALYSIS_CBC, RESULTS},
                {ANALYSIS_BYPASSED, RESULTS},
                {ANALYSIS_ABORT_IMAGE, NEW_SAMPLE},
                {ANALYSIS_DOOR_OPEN, NEW_SAMPLE}};
    case FAULT: {
        // A run, or any road that was to pass NEW_SAMPLE, ended by a fault must not hand its
        // record (sample ID, stamps, results) on to the next run.
        const bool keepsRecord = faultedState == IDLE || faultedState == MENU || faultedState == KYBD_ENTRY;
        return {{FAULT_CLEARED, keepsRecord ? IDLE : NEW_SAMPLE}, {FAULT_DISABLED, DISABLE_SYSTEM}};
    }
    case DISABLE_MENU:
        return {{MENU_LEFT, DISABLE_SYSTEM}};
    default:
        return {};
    }
}

int OxelFsm::disableSystem(e_msg msg)
{
    // Only the run button or Escape leave the disabled mode; every other message keeps it.
    if (msg != RUN_BUTTON && msg != ESCAPE)
        return DISABLE_SYSTEM;
    oxel->lcd->clear_lcdwin();
    oxel->lcd->update();
    return DISABLE_MENU;
}

int OxelFsm::disableMenu(e_msg msg)
{
    // On the first tick after DISABLE_SYSTEM this is the entry tick, so the menu child is created
    // here.
    const int next = runChild(msg, DISABLE_MENU);
    if (next == DISABLE_SYSTEM) {
        // On leaving the menus the LCD is reset and the error screen redrawn before the machine
        // returns to the disabled mode.
        oxel->lcd->reinitialize();
        oxel->lcd->redisplay_SYSTEM_ERROR();
        oxel->lcd->update();
    }
    return next;
}

QString OxelFsm::stateName(int which)
{
    switch (which) {
    case STARTUP: return QStringLiteral("STARTUP");
    case MACHINE_START: return QStringLiteral("MACHINE_START");
    case LABEL_BURN: return QStringLiteral("LABEL_BURN");
    case POST: return QStringLiteral("POST");
    case START_POST_TIMER: return QStringLiteral("START_POST_TIMER");
    case NEW_SAMPLE: return QStringLiteral("NEW_SAMPLE");
    case INIT: return QStringLiteral("INIT");
    case BURN_IN: return QStringLiteral("BURN_IN");
    case IDLE: return QStringLiteral("IDLE");
    case MENU: return QStringLiteral("MENU");
    case KYBD_ENTRY: return QStringLiteral("KYBD_ENTRY");
    case RUN_SAMPLE: return QStringLiteral("RUN_SAMPLE");
    case RESULTS: return QStringLiteral("RESULTS");
    case ANALYSIS: return QStringLiteral("ANALYSIS");
    case FAULT: return QStringLiteral("FAULT");
    case DISABLE_MENU: return QStringLiteral("DISABLE_MENU");
    // STARTUP_DONE and DISABLE_SYSTEM have no name, so fsm() skips their entry log.
    default: return QString();
    }
}
