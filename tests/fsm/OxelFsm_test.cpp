// The top machine: the roads through its states, the fault override and what it leaves behind,
// the disabled mode, the message queue and the self-test timer, in test time with scripted
// children (the menus run the real menu machine on the real menu host).
#include "menus/MenuRig.h"

#include "OxelEvent.h"
#include "OxelKeys.h"
#include "OxelMenu.h"
#include "PoolTask.h"
#include "fsm/DeferredRelease.h"
#include "fsm/MenuFsm.h"
#include "fsm/OxelFsm.h"
#include "machine/FaultHandler.h"
#include "machine/link/PortWriter.h"
#include "support/FakeMachineClock.h"
#include "support/HangBound.h"
#include "support/MemInfo.h"
#include "support/OxelTestInstance.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Ends on its first tick after the entry tick with the exit code it was made with; a fault
// machine takes the pending fault over on its entry tick, as the real one does. `onEnd` runs on
// the ending tick (a fault raised there is pending on the parent's next tick).
class ScriptedChild : public FsmBase {
public:
    ScriptedChild(Oxel* oxel, int state, std::optional<int> exitCode, std::function<void()> onEnd)
        : FsmBase(oxel, nullptr), state(state), exitCode(exitCode), onEnd(std::move(onEnd))
    {
        setObjectName(QStringLiteral("ScriptedChild%1").arg(state));
    }
    e_fsm_result fsm(e_msg msg, int& exit) override
    {
        seen.append(msg);
        if (!exitCode)
            return FSM_RUNNING;
        if (onEnd)
            onEnd();
        exit = *exitCode;
        return FSM_DONE;
    }
    void init() override
    {
        if (state == OxelFsm::FAULT)
            FaultHandler::Instance()->clear_fault();
    }

    const int state;
    const std::optional<int> exitCode;
    const std::function<void()> onEnd;
    QList<e_msg> seen;
};

const QByteArray TOP_CONFIG = QByteArray(MENU_CONFIG).replace("</config>", "  <fsm.post.repost value=\"true\"/>\n</config>");

class OxelFsmTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        QFile file(PathRoot::map(QStringLiteral("/root/config/configout.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TOP_CONFIG);
        file.close();
        Config().init(Config::programSources());
        writeMemInfo();
        qRegisterMetaType<e_msg>("e_msg");
        while (QEvent* event = OxelEvent::getOxelEvent())
            delete event;
        Oxel& o = instance.oxel();
        o.faultHandler = FaultHandler::Instance();
        o.keys = &keys;
        o.menu = &host;
        o.lcd = &lcd;
        o.sampleData.config = &config;
        host.initialize(&lcd, &o.sampleData);
        mainMenu = host.currentMenu();
    }
    void TearDown() override
    {
        machine.reset();
        while (host.currentMenu() != mainMenu)
            host.menuExit();
        delete mainMenu;
        MenuTest::TearDown();
    }

    // The machine, its children scripted by `exits`: each child of a state ends with the next
    // code of the state's list, or runs until abandoned when the list is empty. The menus run
    // the menu machine.
    void start()
    {
        machine = std::make_unique<OxelFsm>(&instance.oxel(), [this](int state, Oxel* o) -> FsmBase* {
            made.append(state);
            if ((state == OxelFsm::MENU || state == OxelFsm::DISABLE_MENU) && !exits.contains(state))
                return OxelFsm::instrumentChild(state, o);
            QList<int>& codes = exits[state];
            const std::optional<int> code = codes.isEmpty() ? std::nullopt : std::optional<int>(codes.takeFirst());
            auto* child = new ScriptedChild(o, state, code, onEnd.take(state));
            children.append(child);
            return child;
        });
    }
    // One service tick in test time; the state afterwards. The service loop's 50 ms between ticks
    // let the I/O board link send what was queued; here the ticks follow at once, so each first
    // lets the link send what the test drew, and then what the tick drew, before the test goes on.
    int tick(e_msg msg = NO_MSG)
    {
        awaitLinkSent();
        clock.advance(std::chrono::milliseconds(50));
        DeferredRelease::shared().poll();
        if (msg != NO_MSG)
            machine->event_handler(msg);
        lastRun = machine->run();
        awaitLinkSent();
        return machine->currentState();
    }
    // Waits until the link's writer has taken every queued byte out of the send ring. A whole LCD
    // update nearly fills the ring, and a band the ring has no room for raises fault 800, which
    // sends the machine to FAULT.
    void awaitLinkSent()
    {
        for (int i = 0; i < HANG_BOUND_MS && !program.port.writer.canEnqueue(PortWriter::RING_SIZE); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(program.port.writer.canEnqueue(PortWriter::RING_SIZE)) << "the link never sent what it held";
    }
    // The states passed through in `ticks` ticks, each once per visit.
    QList<int> road(int ticks)
    {
        QList<int> states{machine->currentState()};
        for (int i = 0; i < ticks; ++i) {
            const int state = tick();
            if (states.last() != state)
                states.append(state);
        }
        return states;
    }
    // Runs until the machine is in `state`, at most `limit` ticks.
    bool runTo(int state, int limit = 50)
    {
        for (int i = 0; i < limit; ++i)
            if (tick() == state)
                return true;
        return false;
    }
    static void raise(int code) { FaultHandler::Instance()->generalFault(e_fault(code), QStringLiteral("test")); }

    FakeMachineClock clock;
    OxelTestInstance instance{&config};
    OxelKeys keys;
    OxelMenu host;
    MenuBase* mainMenu = nullptr;
    std::unique_ptr<OxelFsm> machine;
    QMap<int, QList<int>> exits;
    QMap<int, std::function<void()>> onEnd;
    QList<int> made;
    QList<QPointer<ScriptedChild>> children;
    int lastRun = 0;
};

using S = OxelFsm::e_state;

}  // namespace

TEST_F(OxelFsmTest, RoadsFollowTheExitMaps)
{
    struct Case {
        const char* what;
        bool burnIn;
        QMap<int, QList<int>> exits;
        QList<int> road;
    };
    const QList<int> startToIdle{S::STARTUP, S::STARTUP_DONE, S::MACHINE_START, S::POST, S::START_POST_TIMER, S::NEW_SAMPLE, S::IDLE};
    const QMap<int, QList<int>> toIdle{{S::STARTUP, {13}}, {S::MACHINE_START, {1}}, {S::POST, {35}}};
    auto with = [&](QMap<int, QList<int>> more) {
        QMap<int, QList<int>> all = toIdle;
        for (auto it = more.begin(); it != more.end(); ++it)
            all[it.key()] = it.value();
        return all;
    };
    auto after = [&](QList<int> more) { return startToIdle + more; };
    const Case cases[] = {
        {"start-up to idle", false, toIdle, startToIdle},
        {"failed self test", false, with({{S::POST, {36}}}), startToIdle},
        {"lid opened in the self test", false, with({{S::POST, {33}}}), startToIdle},
        {"label burn-in passed", false, with({{S::MACHINE_START, {2}}, {S::LABEL_BURN, {1018}}}),
         {1, 19, 2, 3, 4, 5, 6, 9}},
        {"label burn-in failed", false, with({{S::MACHINE_START, {2}}, {S::LABEL_BURN, {1017}}}), {1, 19, 2, 3, 4, 5, 6, 9}},
        {"label burn-in ended by the lid", false, with({{S::MACHINE_START, {2}}, {S::LABEL_BURN, {1019}}}),
         {1, 19, 2, 3, 4, 5, 6, 9}},
        {"burn-in after a passed self test", true, with({{S::POST, {35, 36}}, {S::BURN_IN, {106}}}),
         {1, 19, 2, 4, 8, 4, 5, 6, 9}},
        {"sample spun and analysed", false, with({{S::IDLE, {7}}, {S::RUN_SAMPLE, {121}}, {S::ANALYSIS, {104}}, {S::RESULTS, {14}}}),
         after({12, 14, 13, 6, 9})},
        {"analysis bypassed", false, with({{S::IDLE, {7}}, {S::RUN_SAMPLE, {121}}, {S::ANALYSIS, {105}}, {S::RESULTS, {14}}}),
         after({12, 14, 13, 6, 9})},
        {"image aborted", false, with({{S::IDLE, {7}}, {S::RUN_SAMPLE, {121}}, {S::ANALYSIS, {106}}}), after({12, 14, 6, 9})},
        {"lid opened in the analysis", false, with({{S::IDLE, {7}}, {S::RUN_SAMPLE, {121}}, {S::ANALYSIS, {108}}}),
         after({12, 14, 6, 9})},
        {"prespun tube", false, with({{S::IDLE, {7}}, {S::RUN_SAMPLE, {115}}, {S::RESULTS, {14}}}), after({12, 13, 6, 9})},
        {"reference article", false, with({{S::IDLE, {7}}, {S::RUN_SAMPLE, {120}}, {S::INIT, {7}}}), after({12, 7, 6, 9})},
        {"no tube", false, with({{S::IDLE, {7}}, {S::RUN_SAMPLE, {119}}}), after({12, 6, 9})},
        {"lid open at the run", false, with({{S::IDLE, {7}}, {S::RUN_SAMPLE, {126}}}), after({12, 6, 9})},
        {"abort sequence completed", false, with({{S::IDLE, {7}}, {S::RUN_SAMPLE, {127}}}), after({12, 6, 9})},
        {"self test due", false, with({{S::IDLE, {1}}, {S::POST, {35, 35}}}), after({4, 5, 6, 9})},
        {"menus", false, with({{S::IDLE, {5}}, {S::MENU, {1}}}), after({10, 9})},
        {"keyboard entry", false, with({{S::IDLE, {6}}, {S::KYBD_ENTRY, {5}}}), after({11, 9})},
        {"fault cleared", false, with({{S::IDLE, {7}}, {S::RUN_SAMPLE, {}}, {S::FAULT, {1}}}), after({12, 15, 6, 9})},
        {"system disabled", false, with({{S::IDLE, {7}}, {S::RUN_SAMPLE, {}}, {S::FAULT, {2}}}), after({12, 15, 17})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exits = c.exits;
        children.clear();
        instance.oxel().burnIn = c.burnIn;
        start();
        if (c.exits.contains(S::FAULT))
            onEnd[S::IDLE] = [] { raise(603); };
        if (c.burnIn)
            onEnd[S::BURN_IN] = [this] { instance.oxel().burnIn = false; };
        EXPECT_EQ(road(60), c.road);
        FaultHandler::Instance()->ignore_faults = false;
        FaultHandler::Instance()->clear_fault();
        machine.reset();
    }
}

TEST_F(OxelFsmTest, StartUpEndsOnceThroughStartupDone)
{
    exits = {{S::STARTUP, {13}}};
    start();
    QList<int> runs;
    for (int i = 0; i < 4; ++i) {
        tick();
        runs.append(lastRun);
    }
    EXPECT_EQ(runs, (QList<int>{0, 0, 1, 0})) << "the entry tick, the child's end, STARTUP_DONE, machine start";
    EXPECT_FALSE(machine->inStartup());
    EXPECT_EQ(made, (QList<int>{S::STARTUP, S::MACHINE_START}));
}

TEST_F(OxelFsmTest, FaultPendingAtStartUpLeavesTheStartUpByFault)
{
    exits = {{S::FAULT, {1}}};
    start();
    raise(604);
    EXPECT_EQ(tick(), S::FAULT);
    EXPECT_FALSE(machine->inStartup()) << "the start-up loop must end here, or it spins for ever";
    EXPECT_EQ(lastRun, 0);
    EXPECT_EQ(made, (QList<int>{S::FAULT}));
}

TEST_F(OxelFsmTest, UnmappedExitIsABadStateThatEndsInTheFaultMachine)
{
    exits = {{S::STARTUP, {13}}, {S::MACHINE_START, {1}}, {S::POST, {35}}, {S::IDLE, {99}}, {S::FAULT, {2}}};
    start();
    ASSERT_TRUE(runTo(S::IDLE));
    EXPECT_EQ(tick(), S::IDLE);
    EXPECT_EQ(tick(), FsmBase::UNMAPPED_STATE);
    EXPECT_EQ(tick(), S::INIT) << "the bad-state row";
    EXPECT_EQ(FaultHandler::Instance()->get_last_fault_code(), e_fault(802));
    EXPECT_EQ(tick(), S::FAULT) << "the override comes before INIT's child runs";
    EXPECT_FALSE(made.contains(S::INIT));
}

// Once FAULT has ended, a fault raised on that very tick starts a fresh FAULT: an entry tick with
// a new child, not a tick of the child just deleted (which raised 801 and restarted the machine).
TEST_F(OxelFsmTest, FaultRightAfterFaultEndsEntersFaultAgain)
{
    exits = {{S::STARTUP, {13}}, {S::MACHINE_START, {1}}, {S::POST, {35}}, {S::IDLE, {}}, {S::FAULT, {1, 1}}};
    onEnd[S::FAULT] = [] { raise(603); };
    start();
    ASSERT_TRUE(runTo(S::IDLE));
    raise(603);
    const QList<int> states = road(8);
    EXPECT_EQ(states.mid(0, 4), (QList<int>{S::IDLE, S::FAULT, S::IDLE, S::FAULT}));
    EXPECT_FALSE(states.contains(S::MACHINE_START));
    EXPECT_EQ(made.count(S::FAULT), 2);
    EXPECT_NE(FaultHandler::Instance()->get_last_fault_code(), e_fault(801));
}

TEST_F(OxelFsmTest, AbandonedChildIsReleasedAtTheOverride)
{
    exits = {{S::STARTUP, {13}}, {S::MACHINE_START, {1}}, {S::POST, {35}}, {S::IDLE, {}}, {S::FAULT, {}}};
    start();
    ASSERT_TRUE(runTo(S::IDLE));
    tick();
    const QPointer<ScriptedChild> idle = children.last();
    ASSERT_TRUE(idle);
    raise(603);
    EXPECT_EQ(tick(), S::FAULT);
    EXPECT_TRUE(idle.isNull()) << "the idle machine was left alive";
}

TEST_F(OxelFsmTest, MenusLeftByAFaultTakeNoKeysAndOpenAtTheMainMenu)
{
    exits = {{S::STARTUP, {13}}, {S::MACHINE_START, {1}}, {S::POST, {35}}, {S::IDLE, {5, 5}}, {S::FAULT, {1}}};
    start();
    ASSERT_TRUE(runTo(S::MENU));
    tick();
    keys.keyPressed(ENTER);
    ASSERT_NE(host.currentMenu(), mainMenu) << "Enter opens a submenu";
    raise(603);
    EXPECT_EQ(tick(), S::FAULT);
    EXPECT_EQ(host.currentMenu(), mainMenu);
    const int selection = mainMenu->selection;
    keys.keyPressed(DOWN);
    EXPECT_EQ(mainMenu->selection, selection) << "a key reached the menus after their machine went";

    ASSERT_TRUE(runTo(S::MENU));
    tick();
    keys.keyPressed(DOWN);
    EXPECT_EQ(mainMenu->selection, selection + 1) << "the menus entered again take the keys";
}

// An analysis abandoned by a fault may still run on the pool: until it has finished, no new run
// starts and no new sample record is made.
TEST_F(OxelFsmTest, NoNewRunWhileAnAbandonedAnalysisStillRuns)
{
    exits = {{S::STARTUP, {13}}, {S::MACHINE_START, {1}}, {S::POST, {35}}, {S::IDLE, {7, 7}}, {S::RUN_SAMPLE, {}},
             {S::FAULT, {1}}};
    start();
    ASSERT_TRUE(runTo(S::RUN_SAMPLE));
    tick();
    ASSERT_EQ(made.count(S::RUN_SAMPLE), 1);
    std::atomic<bool> go{false};
    DeferredRelease::shared().release(DeferredRelease::Holding().afterTask(std::make_unique<PoolTask<int>>([&go] {
        while (!go.load())
            std::this_thread::yield();
        return 0;
    })));
    ASSERT_EQ(DeferredRelease::shared().pending(), 1);
    raise(603);
    ASSERT_TRUE(runTo(S::NEW_SAMPLE));
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(machine->currentState(), S::NEW_SAMPLE);
    EXPECT_EQ(made.count(S::RUN_SAMPLE), 1) << "a new run started beside the abandoned analysis";

    go = true;
    for (int i = 0; i < HANG_BOUND_MS / 5 && DeferredRelease::shared().pending() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        DeferredRelease::shared().poll();
    }
    ASSERT_TRUE(runTo(S::RUN_SAMPLE, 5));
    tick();
    EXPECT_EQ(made.count(S::RUN_SAMPLE), 2);
}

// A cleared fault that ended a run, or came anywhere else on a road that was to start a new
// sample, leads back to idle through a new sample record, so that the next run does not inherit
// the ended run's ID; one that came while the operator was at idle, in the menus or typing keeps
// the record with what was entered for the next run.
TEST_F(OxelFsmTest, AClearedFaultStartsANewRecordUnlessItCameWhileTheOperatorWasAtIdle)
{
    struct Case {
        const char* what;
        QMap<int, QList<int>> exits;
        int faultIn;
        bool newRecord;
    };
    const QMap<int, QList<int>> toIdle{{S::STARTUP, {13}}, {S::MACHINE_START, {1}}, {S::POST, {35}}, {S::FAULT, {1}}};
    auto with = [&](QMap<int, QList<int>> more) {
        QMap<int, QList<int>> all = toIdle;
        for (auto it = more.begin(); it != more.end(); ++it)
            all[it.key()] = it.value();
        return all;
    };
    const Case cases[] = {
        {"sample run", with({{S::IDLE, {7}}, {S::RUN_SAMPLE, {}}}), S::RUN_SAMPLE, true},
        {"analysis", with({{S::IDLE, {7}}, {S::RUN_SAMPLE, {121}}, {S::ANALYSIS, {}}}), S::ANALYSIS, true},
        {"results", with({{S::IDLE, {7}}, {S::RUN_SAMPLE, {115}}, {S::RESULTS, {}}}), S::RESULTS, true},
        {"re-initialisation after a reference article", with({{S::IDLE, {7}}, {S::RUN_SAMPLE, {120}}, {S::INIT, {}}}),
         S::INIT, true},
        {"self test", with({{S::IDLE, {1}}, {S::POST, {35}}}), S::POST, true},
        {"idle", with({{S::IDLE, {}}}), S::IDLE, false},
        {"menus", with({{S::IDLE, {5}}, {S::MENU, {}}}), S::MENU, false},
        {"keyboard entry", with({{S::IDLE, {6}}, {S::KYBD_ENTRY, {}}}), S::KYBD_ENTRY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exits = c.exits;
        start();
        ASSERT_TRUE(runTo(S::IDLE));
        ASSERT_TRUE(runTo(c.faultIn));
        tick();
        instance.oxel().sampleData.sampleID = QStringLiteral("ended");
        raise(603);
        const QList<int> expected = c.newRecord ? QList<int>{c.faultIn, S::FAULT, S::NEW_SAMPLE, S::IDLE}
                                                : QList<int>{c.faultIn, S::FAULT, S::IDLE};
        EXPECT_EQ(road(6), expected);
        EXPECT_EQ(instance.oxel().sampleData.sampleID.isEmpty(), c.newRecord);
        FaultHandler::Instance()->clear_fault();
        machine.reset();
    }
}

TEST_F(OxelFsmTest, NewSampleWaitsForTheCleanUpOwner)
{
    exits = {{S::STARTUP, {13}}, {S::MACHINE_START, {1}}, {S::POST, {35}}};
    std::atomic<bool> go{false};
    onEnd[S::POST] = [&go] {
        DeferredRelease::shared().release(DeferredRelease::Holding().afterTask(std::make_unique<PoolTask<int>>([&go] {
            while (!go.load())
                std::this_thread::yield();
            return 0;
        })));
    };
    start();
    ASSERT_TRUE(runTo(S::NEW_SAMPLE));
    instance.oxel().sampleData.sampleID = QStringLiteral("kept");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tick(), S::NEW_SAMPLE);
    EXPECT_EQ(instance.oxel().sampleData.sampleID, QStringLiteral("kept"));
    go = true;
    for (int i = 0; i < HANG_BOUND_MS / 5 && DeferredRelease::shared().pending() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        DeferredRelease::shared().poll();
    }
    EXPECT_TRUE(runTo(S::IDLE));
    EXPECT_NE(instance.oxel().sampleData.sampleID, QStringLiteral("kept"));
}

TEST_F(OxelFsmTest, DisabledSystemOpensOnlyTheMenusAndShowsTheErrorAgain)
{
    exits = {{S::STARTUP, {13}}, {S::MACHINE_START, {1}}, {S::POST, {35}}, {S::IDLE, {}}, {S::FAULT, {2}}};
    start();
    ASSERT_TRUE(runTo(S::IDLE));
    raise(603);
    ASSERT_TRUE(runTo(S::DISABLE_SYSTEM));
    // What the fault machine shows as it disables the system.
    lcd.display_SYSTEM_ERROR(603, "Runtime error: | Door is open");
    lcd.update();
    const QString systemError = screen();
    for (const e_msg msg : {UP_BUTTON, DOWN_BUTTON, ENTER_BUTTON, BUMPER_BAR, MOTOR_STEP})
        EXPECT_EQ(tick(msg), S::DISABLE_SYSTEM) << msg;
    raise(603);
    EXPECT_EQ(tick(), S::DISABLE_SYSTEM) << "a pending fault leaves the disabled system where it is";
    FaultHandler::Instance()->clear_fault();

    for (const e_msg key : {RUN_BUTTON, ESCAPE}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(tick(key), S::DISABLE_MENU);
        tick();
        expectScreen("main_en");
        host.menuExit();
        EXPECT_EQ(tick(), S::DISABLE_SYSTEM) << "the menu host's MENU_EXIT ends the menus";
        EXPECT_EQ(screen().toStdString(), systemError.toStdString());
    }
}

TEST_F(OxelFsmTest, FaultInTheDisabledMenusGoesToFault)
{
    exits = {{S::STARTUP, {13}}, {S::MACHINE_START, {1}}, {S::POST, {35}}, {S::IDLE, {}}, {S::FAULT, {2, 1}}};
    start();
    ASSERT_TRUE(runTo(S::IDLE));
    raise(603);
    ASSERT_TRUE(runTo(S::DISABLE_SYSTEM));
    EXPECT_EQ(tick(ESCAPE), S::DISABLE_MENU);
    tick();
    raise(603);
    EXPECT_EQ(tick(), S::FAULT);
    EXPECT_EQ(made.count(S::FAULT), 2);
}

TEST_F(OxelFsmTest, MessagesReachTheChildOnePerTickInOrder)
{
    exits = {{S::STARTUP, {13}}, {S::MACHINE_START, {1}}, {S::POST, {35}}, {S::IDLE, {}}};
    start();
    ASSERT_TRUE(runTo(S::NEW_SAMPLE));
    machine->event_handler(UP_BUTTON);
    tick();  // NEW_SAMPLE takes UP_BUTTON and ignores it
    machine->event_handler(RUN_BUTTON);
    tick();  // IDLE's entry tick: RUN_BUTTON is lost
    machine->event_handler(DOWN_BUTTON);
    machine->event_handler(ENTER_BUTTON);
    OxelEvent::post(OxelEvent::RUN_STEP_STARTED);
    OxelEvent::post(QEvent::User + 7);
    for (int i = 0; i < 5; ++i)
        tick();
    ScriptedChild* idle = children.last();
    ASSERT_EQ(idle->state, S::IDLE);
    EXPECT_EQ(idle->seen, (QList<e_msg>{DOWN_BUTTON, ENTER_BUTTON, MOTOR_STEP, NO_MSG, NO_MSG}))
        << "an event of another type makes no message";
    EXPECT_EQ(machine->queuedMessages(), 0);
}

// Each event alone, so that one cannot stand in for another: only type 1011 makes MOTOR_STEP.
TEST_F(OxelFsmTest, OnlyARunStepEventMakesAMotorStepMessage)
{
    exits = {{S::STARTUP, {13}}, {S::MACHINE_START, {1}}, {S::POST, {35}}, {S::IDLE, {}}};
    start();
    ASSERT_TRUE(runTo(S::IDLE));
    tick();
    ScriptedChild* idle = children.last();
    ASSERT_EQ(idle->state, S::IDLE);
    for (const int type : {1010, 1011, 1012, int(QEvent::User)}) {
        idle->seen.clear();
        OxelEvent::post(type);
        tick();
        tick();
        const e_msg made = type == OxelEvent::RUN_STEP_STARTED ? MOTOR_STEP : NO_MSG;
        EXPECT_EQ(idle->seen, (QList<e_msg>{made, NO_MSG})) << type;
        EXPECT_EQ(OxelEvent::getOxelEvent(), nullptr) << "the tick took the event";
    }
}

TEST_F(OxelFsmTest, SelfTestRepeatsEightHoursAfterEachPass)
{
    exits = {{S::STARTUP, {13}}, {S::MACHINE_START, {1}}, {S::POST, {35}}, {S::IDLE, {}}};
    start();
    ASSERT_TRUE(runTo(S::IDLE));
    clock.advance(OxelFsm::POST_PERIOD - std::chrono::milliseconds(200));
    tick();
    EXPECT_FALSE(instance.oxel().postDue);
    tick();
    tick();
    tick();
    EXPECT_TRUE(instance.oxel().postDue);
    instance.oxel().postDue = false;
    clock.advance(OxelFsm::POST_PERIOD * 2);
    tick();
    EXPECT_FALSE(instance.oxel().postDue) << "one pass arms one timer, expiring once";
}

TEST_F(OxelFsmTest, SelfTestIsNotRepeatedWithRepostOff)
{
    config.setBooleanValue(QStringLiteral("fsm.post.repost"), false);
    exits = {{S::STARTUP, {13}}, {S::MACHINE_START, {1}}, {S::POST, {35}}, {S::IDLE, {}}};
    start();
    ASSERT_TRUE(runTo(S::IDLE));
    clock.advance(OxelFsm::POST_PERIOD * 3);
    tick();
    EXPECT_FALSE(instance.oxel().postDue);
}
