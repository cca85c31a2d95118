// The external printer's status machine against the simulated printer on its FIFO, in test time.
#include "PrinterMachineRig.h"

#include "fsm/PrinterExtStatusFsm.h"

namespace {

class PrinterExtStatusFsmTest : public PrinterMachineRig {
protected:
    // Sends a printout to the external printer, as the print job machine does before it starts
    // the machine.
    void print()
    {
        prefs.extPrinterEnable = true;
        composer.setPrinter(OxelPrinter::EXTERNAL);
        composer.printResults(oxel.oxel().sampleData);
    }
};

TEST_F(PrinterExtStatusFsmTest, EachPrinterConditionEndsTheWayItShould)
{
    struct Case {
        const char* name;
        bool presentAtPrint;
        // Plugged in again before the first tick, so the window's re-initialisation finds it.
        bool backBeforeFirstTick;
        e_msg key;
        int keyFromTick;
        int exitCode;
        // 0: ends on the first tick at or after 5 s from the window's opening.
        int ticks;
    };
    const Case cases[] = {
        {"printed", true, true, NO_MSG, 1, 4, 1},
        {"printed, keys change nothing", true, true, BUMPER_BAR, 1, 4, 1},
        {"offline, no key", false, false, NO_MSG, 1, 5, 0},
        {"offline, run button on the second tick", false, false, RUN_BUTTON, 2, 6, 2},
        {"offline, run button", false, false, RUN_BUTTON, 40, 6, 40},
        {"offline, bumper bar", false, false, BUMPER_BAR, 3, 5, 3},
        {"offline, escape", false, false, ESCAPE, 2, 5, 0},
        {"offline, up", false, false, UP_BUTTON, 2, 5, 0},
        {"offline, down", false, false, DOWN_BUTTON, 2, 5, 0},
        {"offline, enter", false, false, ENTER_BUTTON, 2, 5, 0},
        {"offline, typed key", false, false, KYBD_FIRST_KEY, 2, 5, 0},
        // Back while its window is up: nothing was printed, so the operator still decides.
        {"back, no key", false, true, NO_MSG, 1, 5, 0},
        {"back, run button", false, true, RUN_BUTTON, 3, 6, 3},
        {"back, bumper bar", false, true, BUMPER_BAR, 3, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture caseLog{LogLevel::TRACE};
        openedScreen.clear();
        clearJobs();
        setExternalPresent(c.presentAtPrint);
        print();
        setExternalPresent(c.backBeforeFirstTick);
        PrinterExtStatusFsm machine(&oxel.oxel());
        machine.init();
        int exitCode = -1;
        int ticks = 0;
        qint64 previousMs = -1;
        while (ticks < 1000) {
            previousMs = openedScreen.isEmpty() ? -1 : sinceWindowMs();
            ++ticks;
            if (tick(machine, ticks >= c.keyFromTick ? c.key : NO_MSG, exitCode) == FsmBase::FSM_DONE)
                break;
        }

        EXPECT_EQ(exitCode, c.exitCode);
        if (c.ticks > 0) {
            EXPECT_EQ(ticks, c.ticks);
        } else {
            EXPECT_GE(sinceWindowMs(), PrinterExtStatusFsm::TIMEOUT_MS);
            EXPECT_LT(previousMs, PrinterExtStatusFsm::TIMEOUT_MS);
        }
        EXPECT_TRUE(backToCallersScreen());
        EXPECT_EQ(openedWindow(), c.presentAtPrint ? Window::None : Window::ExternalOffline);
        EXPECT_EQ(jobsAfter(externalJobs, c.presentAtPrint ? 1 : 0).size(), c.presentAtPrint ? 1 : 0);
        EXPECT_EQ(caseLog.contains(QStringLiteral("PRINTING: Printer printout successful")), c.exitCode == 4);
        EXPECT_EQ(caseLog.contains(QStringLiteral("TIMEOUT ABORT PRINTOUT!")), c.ticks == 0);
        EXPECT_TRUE(loggedFaultsBesidesFullQueues(caseLog).isEmpty());
    }
}

TEST_F(PrinterExtStatusFsmTest, TheWindowGoesToTheBoardAndTheScreenBeneathComesBack)
{
    setExternalPresent(false);
    print();
    PrinterExtStatusFsm machine(&oxel.oxel());
    machine.init();
    int exitCode = -1;
    ASSERT_EQ(tick(machine, NO_MSG, exitCode), FsmBase::FSM_RUNNING);
    EXPECT_EQ(lcd.windepth, callerWindows + 1);
    EXPECT_TRUE(boardShowsProgramScreen());
    ASSERT_EQ(tick(machine, BUMPER_BAR, exitCode), FsmBase::FSM_DONE);
    EXPECT_EQ(exitCode, 5);
    EXPECT_TRUE(boardShowsProgramScreen());
}

TEST_F(PrinterExtStatusFsmTest, TheTimeOutWinsOverTheRunButtonOfTheSameTick)
{
    setExternalPresent(false);
    print();
    PrinterExtStatusFsm machine(&oxel.oxel());
    machine.init();
    tickMs = 0;
    int exitCode = -1;
    ASSERT_EQ(tick(machine, NO_MSG, exitCode), FsmBase::FSM_RUNNING);
    clock.advance(std::chrono::milliseconds(PrinterExtStatusFsm::TIMEOUT_MS - 1));
    ASSERT_EQ(tick(machine, NO_MSG, exitCode), FsmBase::FSM_RUNNING);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(tick(machine, RUN_BUTTON, exitCode), FsmBase::FSM_DONE);
    EXPECT_EQ(exitCode, 5);
}

// While a printout is under way the machine waits without a limit; a value that is no printer
// state raises the general software fault on every tick and never ends the machine.
TEST_F(PrinterExtStatusFsmTest, PrintingWaitsAndAnUnknownStateFaultsOnEveryTick)
{
    struct Case {
        int state;
        bool faults;
    };
    const Case cases[] = {{Printer::PRINTING, false}, {0, true}, {4, true}, {-1, true}};
    tickMs = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        LogCapture caseLog{LogLevel::TRACE};
        PrinterExtStatusFsm machine(&oxel.oxel());
        machine.init();
        Printer::state = c.state;
        int exitCode = -1;
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(tick(machine, i % 2 ? RUN_BUTTON : BUMPER_BAR, exitCode), FsmBase::FSM_RUNNING);
        const auto raised = loggedFaults(caseLog);
        EXPECT_EQ(raised.size(), c.faults ? 20 : 0);
        for (const auto& fault : raised)
            EXPECT_EQ(fault.first, 800);
        EXPECT_TRUE(backToCallersScreen());
    }
}

}  // namespace
