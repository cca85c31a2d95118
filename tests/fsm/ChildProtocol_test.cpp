// The child protocol of the machine framework: entry tick, ticks, exit-code mapping and its
// failures, the chain deleted with its parent, and the bypass choice.
#include "fsm/FsmBase.h"

#include "Oxel.h"
#include "support/LogCapture.h"
#include "support/MemInfo.h"
#include "support/OxelTestInstance.h"
#include "support/ScopedRoot.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Runs `calls` ticks, then returns `last` with `exitCode`; records the messages it was given.
class ScriptedChild : public FsmBase {
public:
    ScriptedChild(Oxel* oxel, int calls, int last, int exitCode)
        : FsmBase(oxel, nullptr), calls(calls), last(last), exitCode(exitCode)
    {
        // The log line "ScriptedChild: on Entry", which the entry-tick test looks for, carries
        // this name.
        setObjectName(QStringLiteral("ScriptedChild"));
    }
    // The returned exit code is written only on the finishing tick. The tick count is the length
    // of `seen`, so every tick after that one returns `last` again.
    e_fsm_result fsm(e_msg msg, int& exit) override
    {
        seen.append(msg);
        // With calls = 3, the first and second ticks run and the third finishes. With calls = 1,
        // the first tick the child actually gets finishes.
        if (int(seen.size()) < calls)
            return FSM_RUNNING;
        exit = exitCode;
        // `last` need not be a valid result: the case with 7 makes the parent log "Not a valid
        // state" and stay in RUN_CHILD.
        return e_fsm_result(last);
    }
    void init() override { ++inits; }

    const int calls;
    const int last;
    const int exitCode;
    QList<e_msg> seen;
    int inits = 0;
};

// A parent whose state RUN_CHILD runs one scripted child with the map the test gives (or none).
// States 2, 20 and 21 only wait; any other state is a bad state, raised as fault 899.
class Parent : public FsmBase {
public:
    static constexpr int RUN_CHILD = 10;
    static constexpr int BAD_STATE_FAULT = 899;

    // A nullopt map leaves transitionMap unset on entry, which the "no map" case expects to log
    // "State transition map is NULL!".
    Parent(Oxel* oxel, int calls, int last, int exitCode, std::optional<QMap<int, int>> map)
        : FsmBase(oxel, nullptr), calls(calls), last(last), exitCode(exitCode), map(std::move(map))
    {
        setObjectName(QStringLiteral("Parent"));
        connect(this, &FsmBase::fault, [this](e_fault code, const QString&) { faults.append(code); });
    }
    e_fsm_result fsm(e_msg msg, int&) override
    {
        result = FSM_RUNNING;
        // prevState starts at 0 and state at RUN_CHILD, so the first tick is always an entry tick.
        onEntry = state != prevState;
        prevState = state;
        switch (state) {
        case RUN_CHILD:
            if (onEntry) {
                // `made` is a QPointer, so it turns null once the framework deletes the finished
                // child; the tests check this through it.
                child = made = new ScriptedChild(oxel, calls, last, exitCode);
                if (map)
                    transitionMap = std::make_unique<QMap<int, int>>(*map);
            }
            // While the child runs, this stays 10. When the child is done, the exit code is
            // mapped, or -99 on a missing map, an empty map, a missing key or a -99 entry. A map
            // back to RUN_CHILD ends in state 2 with fault 801.
            state = doChildFsm(msg, state, child);
            break;
        case 2:
        case 20:
        case 21:
            break;
        default:
            // A state of -99 lands here on the next tick, giving the single 899 the failure cases
            // expect.
            emit fault(e_fault(BAD_STATE_FAULT), QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
            break;
        }
        return result;
    }
    void init() override {}

    const int calls, last, exitCode;
    const std::optional<QMap<int, int>> map;
    int state = RUN_CHILD;
    int prevState = 0;
    FsmBase* child = nullptr;
    QPointer<ScriptedChild> made;
    QList<int> faults;
};

class ChildProtocol : public ::testing::Test {
protected:
    void SetUp() override { writeMemInfo(); }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    OxelTestInstance oxel;
};

TEST_F(ChildProtocol, ExitCodesMapToTheParentsNextState)
{
    const QMap<int, int> toTwenty{{5, 20}, {6, 21}};
    struct Case {
        const char* what;
        int calls;        // child ticks up to its last
        int last;         // what the child's last tick returns
        int exitCode;
        std::optional<QMap<int, int>> map;
        QList<int> states;  // the parent's state after each tick
        QList<int> faults;  // raised by the parent, in order
        const char* logged; // a log line the case writes, or null
    };
    const Case cases[] = {
        {"done on its first call", 1, FsmBase::FSM_DONE, 5, toTwenty, {10, 20, 20}, {}, nullptr},
        {"runs three ticks", 3, FsmBase::FSM_DONE, 6, toTwenty, {10, 10, 10, 21, 21}, {}, nullptr},
        {"exit code not in the map", 1, FsmBase::FSM_DONE, 7, toTwenty, {10, -99, -99}, {899},
         "State was not found in map : 7"},
        {"map entry of -99", 1, FsmBase::FSM_DONE, 7, QMap<int, int>{{7, -99}}, {10, -99, -99}, {899},
         "State was not found in map : 7"},
        {"empty map", 1, FsmBase::FSM_DONE, 5, QMap<int, int>{}, {10, -99, -99}, {899},
         "State transition map is empty!"},
        {"no map", 1, FsmBase::FSM_DONE, 5, std::nullopt, {10, -99, -99}, {899},
         "State transition map is NULL!"},
        {"map back to the same state", 1, FsmBase::FSM_DONE, 5, QMap<int, int>{{5, 10}}, {10, 10, 2, 2},
         {801}, nullptr},
        {"invalid tick result", 1, 7, 5, toTwenty, {10, 10, 10, 10}, {}, "Not a valid state: state = 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own capture, so one case's log line cannot satisfy another case's
        // check.
        LogCapture caseLog{LogLevel::TRACE};
        Parent parent(&oxel.oxel(), c.calls, c.last, c.exitCode, c.map);
        QList<int> states;
        int unused = 0;
        for (int tick = 0; tick < int(c.states.size()); ++tick) {
            // Messages 100, 101, … make each tick's message distinct.
            parent.fsm(e_msg(100 + tick), unused);
            states.append(parent.state);
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(parent.faults, c.faults);
        if (c.logged) {
            EXPECT_TRUE(caseLog.contains(QLatin1String(c.logged)));
        }
        // Only a finished child is deleted; the invalid-result case keeps its child.
        if (c.last == FsmBase::FSM_DONE) {
            EXPECT_TRUE(parent.made.isNull()) << "the child is deleted when it is done";
        }
    }
}

TEST_F(ChildProtocol, TheChildIsSetUpOnTheEntryTickAndNeverSeesItsMessage)
{
    // The child never finishes, so `made` stays alive for inspection.
    Parent parent(&oxel.oxel(), 3, FsmBase::FSM_RUNNING, 0, QMap<int, int>{{0, 20}});
    int unused = 0;
    // The entry tick only calls init, so RUN_BUTTON is never seen; the child gets BUMPER_BAR and
    // ESCAPE.
    parent.fsm(RUN_BUTTON, unused);
    ASSERT_FALSE(parent.made.isNull());
    EXPECT_EQ(parent.made->inits, 1);
    EXPECT_TRUE(parent.made->seen.isEmpty());
    parent.fsm(BUMPER_BAR, unused);
    parent.fsm(ESCAPE, unused);
    EXPECT_EQ(parent.made->inits, 1);
    EXPECT_EQ(parent.made->seen, (QList<e_msg>{BUMPER_BAR, ESCAPE}));
    EXPECT_TRUE(log.contains(QStringLiteral("ScriptedChild: on Entry")));
}

TEST_F(ChildProtocol, DeletingAParentDeletesTheRunningChildChain)
{
    QPointer<ScriptedChild> child;
    {
        // With 100 ticks to run, the child is still running when the parent goes out of scope.
        Parent parent(&oxel.oxel(), 100, FsmBase::FSM_DONE, 0, QMap<int, int>{});
        int unused = 0;
        parent.fsm(NO_MSG, unused);
        parent.fsm(NO_MSG, unused);
        child = parent.made;
        ASSERT_FALSE(child.isNull());
    }
    EXPECT_TRUE(child.isNull());
}

TEST(Bypass, ChoosesTheBypassedStateOnlyWhenBypassed)
{
    // The first argument picks between the second argument (bypassed) and the third.
    EXPECT_EQ(FsmBase::chkBypass(true, 105, 104), 105);
    EXPECT_EQ(FsmBase::chkBypass(false, 105, 104), 104);
}

}  // namespace
