// The internal printer's status machine against the simulated thermal printer, in test time.
#include "PrinterMachineRig.h"

#include "fsm/PrinterIntStatusFsm.h"

namespace {

using Faults = SimInternalPrinter::Faults;

class PrinterIntStatusFsmTest : public PrinterMachineRig {
protected:
    // Sends a printout to the internal printer, as the print job machine does before it starts
    // the machine, and sets the printer's replies from then on.
    void printThenReply(const Faults& faults)
    {
        composer.setPrinter(OxelPrinter::INTERNAL);
        composer.printResults(oxel.oxel().sampleData);
        ASSERT_EQ(jobsAfter(internalJobs, 1).size(), 1);
        ASSERT_EQ(Printer::state, Printer::IDLE);
        setInternalFaults(faults);
    }

    struct Run {
        int exitCode = -1;
        int ticks = 0;
        // Machine time at the check of the last tick and of the tick before.
        qint64 lastMs = 0;
        qint64 previousMs = 0;
    };
    // Ticks until the machine is done; `key` goes with every tick from `keyFromTick` on.
    Run run(PrinterIntStatusFsm& machine, e_msg key, int keyFromTick, int maxTicks)
    {
        Run r;
        for (r.ticks = 1; r.ticks <= maxTicks; ++r.ticks) {
            r.previousMs = r.lastMs;
            const bool done = tick(machine, r.ticks >= keyFromTick ? key : NO_MSG, r.exitCode) == FsmBase::FSM_DONE;
            r.lastMs = sinceReferenceMs();
            if (done)
                return r;
        }
        r.exitCode = -1;
        return r;
    }
    // Time since init, or since the window opened once it has.
    qint64 sinceReferenceMs() const
    {
        const auto reference = openedScreen.isEmpty() ? initAt : windowOpenedAt;
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.elapsed() - reference).count();
    }
    void start(PrinterIntStatusFsm& machine)
    {
        machine.init();
        initAt = clock.elapsed();
    }

    std::chrono::nanoseconds initAt{0};
};

Faults reply(int status, int busyReplies = 0, bool silent = false)
{
    Faults faults;
    faults.status = status;
    faults.busyReplies = busyReplies;
    faults.silent = silent;
    return faults;
}

TEST_F(PrinterIntStatusFsmTest, EachPrinterConditionEndsTheWayItShould)
{
    using W = Window;
    struct Case {
        const char* name;
        Faults faults;
        e_msg key;
        int keyFromTick;
        int exitCode;
        // 0: ends on the first tick at or after the time-out (from init, or from the window).
        int ticks;
        W window;
        // Raised on every poll; the others raise nothing.
        QList<int> faultsEachPoll;
    };
    const Case cases[] = {
        {"idle, normal", reply(4), NO_MSG, 1, 8, 1, W::None, {}},
        {"busy three polls", reply(4, 3), NO_MSG, 1, 8, 4, W::None, {}},
        {"run button while polling", reply(4, 3), RUN_BUTTON, 1, 8, 4, W::None, {}},
        {"head up, run button", reply(1), RUN_BUTTON, 2, 10, 2, W::InternalOffline, {}},
        {"head up, no key", reply(1), NO_MSG, 1, 9, 0, W::InternalOffline, {}},
        {"paper out, bumper bar", reply(2), BUMPER_BAR, 2, 9, 2, W::InternalNoPaper, {}},
        {"paper out, other keys", reply(2), ESCAPE, 2, 9, 0, W::InternalNoPaper, {}},
        {"paper out, enter", reply(2), ENTER_BUTTON, 2, 9, 0, W::InternalNoPaper, {}},
        {"not ready", reply(0), NO_MSG, 1, 9, 0, W::None, {403}},
        {"paper near the end", reply(3), NO_MSG, 1, 9, 0, W::None, {405}},
        {"head temperature", reply(5), NO_MSG, 1, 9, 0, W::None, {406}},
        {"head voltage", reply(6), NO_MSG, 1, 9, 0, W::None, {407}},
        {"hardware error", reply(7), RUN_BUTTON, 1, 9, 0, W::None, {408}},
        {"busy past the time-out", reply(4, 1000000), NO_MSG, 1, 9, 0, W::None, {}},
        {"no reply", reply(4, 0, true), NO_MSG, 1, 9, 0, W::None, {404, 813}},
        // Codes the printer does not define decide nothing, even those that read as exit codes.
        {"undefined code 8", reply(8), NO_MSG, 1, 9, 0, W::None, {813}},
        {"undefined code 10", reply(10), NO_MSG, 1, 9, 0, W::None, {813}},
        {"undefined code 200", reply(200), NO_MSG, 1, 9, 0, W::None, {813}},
    };
    // Long ticks keep the time-outs short in polls; the machine only compares elapsed times.
    tickMs = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture caseLog{LogLevel::TRACE};
        openedScreen.clear();
        Printer::state = Printer::IDLE;
        clearJobs();
        printThenReply(c.faults);
        PrinterIntStatusFsm machine(&oxel.oxel());
        start(machine);
        const Run r = run(machine, c.key, c.keyFromTick, 200);

        EXPECT_EQ(r.exitCode, c.exitCode);
        if (c.ticks > 0) {
            EXPECT_EQ(r.ticks, c.ticks);
        } else {
            EXPECT_GE(r.lastMs, PrinterFsmBase::DEFAULT_TIMEOUT_MS);
            EXPECT_LT(r.previousMs, PrinterFsmBase::DEFAULT_TIMEOUT_MS);
        }
        EXPECT_TRUE(backToCallersScreen());
        EXPECT_EQ(openedWindow(), c.window);
        EXPECT_EQ(Printer::state, c.exitCode == 8 ? Printer::IDLE : Printer::OFFLINE);
        const auto raised = loggedFaultsBesidesFullQueues(caseLog);
        EXPECT_EQ(raised.size(), c.faultsEachPoll.size() * r.ticks);
        for (const int code : c.faultsEachPoll) {
            int count = 0;
            for (const auto& fault : raised)
                count += fault.first == code;
            EXPECT_EQ(count, r.ticks) << code;
        }
        const char* endLine = c.exitCode == 8 ? "PRINTING: Printer printout successful"
                            : c.exitCode == 9 ? "PRINTING: Printer error ABORT printout"
                                              : "PRINTING: Printer error RETRY printout";
        EXPECT_TRUE(caseLog.contains(QString::fromLatin1(endLine)));
        EXPECT_EQ(caseLog.contains(QStringLiteral("TIMEOUT ABORT PRINTOUT!")), c.ticks == 0);
    }
}

// The window goes to the board, the printer is initialised again when it opens, and the screen
// beneath comes back when the machine ends.
TEST_F(PrinterIntStatusFsmTest, HeadUpShowsItsWindowOnceAndInitialisesThePrinterAgain)
{
    printThenReply(reply(1));
    const int resets = board.printer().resets();
    PrinterIntStatusFsm machine(&oxel.oxel());
    start(machine);
    int exitCode = -1;
    ASSERT_EQ(tick(machine, NO_MSG, exitCode), FsmBase::FSM_RUNNING);
    EXPECT_EQ(lcd.windepth, callerWindows + 1);
    EXPECT_TRUE(boardShowsProgramScreen());
    EXPECT_TRUE(waitUntil([&] { return board.printer().resets() == resets + 1; }, PRINTER_DELIVERY_MS));
    // While the window is up the printer is no longer asked.
    const int queries = board.printer().queries();
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(tick(machine, i == 2 ? ESCAPE : NO_MSG, exitCode), FsmBase::FSM_RUNNING);
    EXPECT_EQ(lcd.windepth, callerWindows + 1);
    ASSERT_EQ(tick(machine, RUN_BUTTON, exitCode), FsmBase::FSM_DONE);
    EXPECT_EQ(exitCode, 10);
    EXPECT_TRUE(backToCallersScreen());
    EXPECT_TRUE(boardShowsProgramScreen());
    EXPECT_EQ(board.printer().queries(), queries);
    EXPECT_EQ(board.printer().resets(), resets + 1);
    EXPECT_TRUE(log.contains(QStringLiteral("--- HEAD_UP ---")));
    EXPECT_TRUE(log.contains(QStringLiteral("RUN BUTTON PRESSED RETRY PRINTING")));
}

// A reply that came only in the second wait may be stale: it does not complete the printout.
TEST_F(PrinterIntStatusFsmTest, AReplyInALaterWaitLeavesTheDecisionToTheNextPoll)
{
    Faults late = reply(4);
    late.lateReplyMs = 700;
    printThenReply(late);
    PrinterIntStatusFsm machine(&oxel.oxel());
    start(machine);
    int exitCode = -1;
    ASSERT_EQ(tick(machine, NO_MSG, exitCode), FsmBase::FSM_RUNNING);
    EXPECT_EQ(internal.getCommError(), 1);
    EXPECT_EQ(machine.currentStatus, 4);
    setInternalFaults(reply(4));
    ASSERT_EQ(tick(machine, NO_MSG, exitCode), FsmBase::FSM_DONE);
    EXPECT_EQ(exitCode, 8);
    EXPECT_EQ(machine.currentStatus, 8);
    EXPECT_TRUE(log.contains(QStringLiteral("NORMAL: on entry")));
    EXPECT_TRUE(log.contains(QStringLiteral("PRINTOUT IS COMPLETE")));
}

// The time-out is tested before the keys: a key on the tick it falls due does not count.
TEST_F(PrinterIntStatusFsmTest, TheTimeOutWinsOverAKeyOfTheSameTick)
{
    tickMs = 0;
    for (const e_msg key : {BUMPER_BAR, RUN_BUTTON}) {
        SCOPED_TRACE(int(key));
        LogCapture caseLog{LogLevel::TRACE};
        openedScreen.clear();
        printThenReply(reply(2));
        PrinterIntStatusFsm machine(&oxel.oxel());
        start(machine);
        int exitCode = -1;
        ASSERT_EQ(tick(machine, NO_MSG, exitCode), FsmBase::FSM_RUNNING);
        clock.advance(std::chrono::milliseconds(PrinterFsmBase::DEFAULT_TIMEOUT_MS - 1));
        ASSERT_EQ(tick(machine, NO_MSG, exitCode), FsmBase::FSM_RUNNING);
        clock.advance(std::chrono::milliseconds(1));
        ASSERT_EQ(tick(machine, key, exitCode), FsmBase::FSM_DONE);
        EXPECT_EQ(sinceWindowMs(), PrinterFsmBase::DEFAULT_TIMEOUT_MS);
        EXPECT_EQ(exitCode, 9);
        EXPECT_TRUE(caseLog.contains(QStringLiteral("TIMEOUT ABORT PRINTOUT!")));
        EXPECT_EQ(caseLog.contains(QStringLiteral("BUMPER_BAR")), key == BUMPER_BAR);
        clearJobs();
    }
}

}  // namespace
