// The print job machine with both status machines against the simulated printers, in test time.
#include "PrinterMachineRig.h"

#include "fsm/PrinterFsm.h"

#include "platform/PathRoot.h"
#include "support/StalledFifo.h"

#include <functional>

namespace {

const QString QC_TITLE = QStringLiteral("OXEL Analytical QC Results");

class PrinterFsmTest : public PrinterMachineRig {
protected:
    void SetUp() override
    {
        PrinterMachineRig::SetUp();
        // Long ticks, so that printouts made on different ticks show different times.
        tickMs = 1000;
    }
    void enable(bool internalPrinter, bool externalPrinter)
    {
        prefs.intPrinterEnable = internalPrinter;
        prefs.extPrinterEnable = externalPrinter;
    }
    // Ticks with `msg` until `done` holds after a tick; false when the machine ended first or
    // `maxTicks` passed.
    bool tickUntil(PrinterFsm& machine, const std::function<bool()>& done, e_msg msg = NO_MSG, int maxTicks = 300)
    {
        for (int i = 0; i < maxTicks; ++i) {
            ++ticks;
            finished = tick(machine, msg, exitCode) == FsmBase::FSM_DONE;
            if (finished || done())
                return done();
        }
        return false;
    }
    // Ticks until the machine is in `state`, then once more: its printing tick. The time then.
    QString tickPrinting(PrinterFsm& machine, PrinterFsm::e_state state)
    {
        EXPECT_TRUE(tickUntil(machine, [&] { return machine.currentState() == state; }));
        ++ticks;
        EXPECT_EQ(tick(machine, NO_MSG, exitCode), FsmBase::FSM_RUNNING);
        return timeNow();
    }
    bool runToEnd(PrinterFsm& machine, e_msg msg = NO_MSG)
    {
        return tickUntil(machine, [this] { return finished; }, msg);
    }

    int ticks = 0;
    int exitCode = -1;
    bool finished = false;
};

TEST_F(PrinterFsmTest, PrintsOnEachEnabledPrinterInTurnUnlessPrintingIsOff)
{
    struct Case {
        const char* name;
        bool printingOn;  // printer.enableCbc
        bool internalPrinter;
        bool externalPrinter;
        PrinterFsm::e_type type;
        QStringList printouts;
        int ticks;
    };
    const QStringList both{QStringLiteral("internal"), QStringLiteral("external")};
    const Case cases[] = {
        {"internal printer only", true, true, false, PrinterFsm::CBC_RESULTS, {QStringLiteral("internal")}, 6},
        {"both printers", true, true, true, PrinterFsm::CBC_RESULTS, both, 7},
        {"external printer only", true, false, true, PrinterFsm::CBC_RESULTS, {QStringLiteral("external")}, 6},
        {"no printer enabled", true, false, false, PrinterFsm::CBC_RESULTS, {}, 2},
        {"printing off", false, true, true, PrinterFsm::CBC_RESULTS, {}, 2},
        {"self test, both printers", true, true, true, PrinterFsm::EQC_RESULTS, both, 7},
        {"self test, printing off", false, true, false, PrinterFsm::EQC_RESULTS, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture caseLog{LogLevel::TRACE};
        clearJobs();
        useConfiguration(c.printingOn ? QByteArray() : QByteArray("<printer.enableCbc value=\"false\"/>\n"));
        enable(c.internalPrinter, c.externalPrinter);
        PrinterFsm machine(&oxel.oxel(), c.type);
        machine.init();
        ticks = 0;
        finished = false;
        ASSERT_TRUE(runToEnd(machine));

        EXPECT_EQ(exitCode, 7);
        EXPECT_EQ(ticks, c.ticks);
        const QList<QByteArray> internalOut = jobsAfter(internalJobs, int(c.printouts.count(QStringLiteral("internal"))));
        const QList<QByteArray> externalOut = jobsAfter(externalJobs, int(c.printouts.count(QStringLiteral("external"))));
        EXPECT_EQ(jobOrder(), c.printouts);
        for (const QByteArray& job : internalOut + externalOut)
            EXPECT_EQ(QString::fromLatin1(job).contains(QC_TITLE), c.type == PrinterFsm::EQC_RESULTS);
        EXPECT_EQ(caseLog.contains(QStringLiteral("PRINTING: Printing is turned off")), c.printouts.isEmpty());
        EXPECT_FALSE(composer.printTime.has_value());
        EXPECT_TRUE(loggedFaultsBesidesFullQueues(caseLog).isEmpty());
    }
}

// The time is fixed when the internal printout starts: the external printout of the job shows
// it too, however long the internal printer took.
TEST_F(PrinterFsmTest, BothPrintoutsOfAJobShowTheTimeTheInternalOneStarted)
{
    enable(true, true);
    SimInternalPrinter::Faults busy;
    busy.busyReplies = 4;
    setInternalFaults(busy);
    PrinterFsm machine(&oxel.oxel(), PrinterFsm::CBC_RESULTS);
    machine.init();
    const QString started = tickPrinting(machine, PrinterFsm::PRINT_INTERNAL);
    ASSERT_TRUE(runToEnd(machine));
    ASSERT_EQ(jobsAfter(externalJobs, 1).size(), 1);
    ASSERT_NE(timeNow(), started);
    EXPECT_EQ(printedTime(jobs(internalJobs).first()), started);
    EXPECT_EQ(printedTime(jobs(externalJobs).first()), started);
    EXPECT_FALSE(composer.printTime.has_value());
}

TEST_F(PrinterFsmTest, WithoutTheInternalPrinterTheExternalPrintoutShowsTheTimeItIsMade)
{
    enable(false, true);
    PrinterFsm machine(&oxel.oxel(), PrinterFsm::CBC_RESULTS);
    machine.init();
    const QString jobStart = timeNow();
    const QString printed = tickPrinting(machine, PrinterFsm::PRINT_EXTERNAL);
    ASSERT_NE(printed, jobStart);
    ASSERT_TRUE(runToEnd(machine));
    ASSERT_EQ(jobsAfter(externalJobs, 1).size(), 1);
    EXPECT_EQ(printedTime(jobs(externalJobs).first()), printed);
}

// A retry sends the whole printout again under a new status machine, with a newly fixed time
// that the external printout shows as well.
TEST_F(PrinterFsmTest, AnInternalRetryPrintsAgainWithANewTime)
{
    enable(true, true);
    SimInternalPrinter::Faults headUp;
    headUp.status = SimInternalPrinter::HEAD_UP;
    setInternalFaults(headUp);
    PrinterFsm machine(&oxel.oxel(), PrinterFsm::CBC_RESULTS);
    machine.init();
    ASSERT_TRUE(tickUntil(machine, [this] { return lcd.windepth == callerWindows + 1; }));
    const QString first = printedTime(jobs(internalJobs).first());
    setInternalFaults(SimInternalPrinter::Faults());
    ASSERT_TRUE(tickUntil(machine, [&] { return machine.currentState() == PrinterFsm::PRINT_INT_ERROR_RETRY; },
                          RUN_BUTTON, 1));
    EXPECT_TRUE(backToCallersScreen());
    EXPECT_EQ(Printer::state, Printer::OFFLINE);
    ASSERT_TRUE(runToEnd(machine));
    EXPECT_EQ(exitCode, 7);
    const QList<QByteArray> internalOut = jobsAfter(internalJobs, 2);
    ASSERT_EQ(internalOut.size(), 2);
    EXPECT_NE(printedTime(internalOut[1]), first);
    ASSERT_EQ(jobsAfter(externalJobs, 1).size(), 1);
    EXPECT_EQ(printedTime(jobs(externalJobs).first()), printedTime(internalOut[1]));
    EXPECT_EQ(jobOrder(), QStringList({QStringLiteral("internal"), QStringLiteral("internal"), QStringLiteral("external")}));
}

TEST_F(PrinterFsmTest, AnAbandonedInternalPrintoutSkipsTheExternalOne)
{
    enable(true, true);
    SimInternalPrinter::Faults paperOut;
    paperOut.status = SimInternalPrinter::PAPER_OUT;
    setInternalFaults(paperOut);
    PrinterFsm machine(&oxel.oxel(), PrinterFsm::CBC_RESULTS);
    machine.init();
    ASSERT_TRUE(tickUntil(machine, [this] { return lcd.windepth == callerWindows + 1; }));
    ASSERT_TRUE(runToEnd(machine, BUMPER_BAR));
    EXPECT_EQ(exitCode, 7);
    EXPECT_TRUE(backToCallersScreen());
    EXPECT_EQ(jobsAfter(internalJobs, 1).size(), 1);
    EXPECT_TRUE(jobs(externalJobs).isEmpty());
    EXPECT_TRUE(extBoard.pendingJob().isEmpty());
    EXPECT_FALSE(composer.printTime.has_value());
}

// An external printer that comes back while its offline window is up has printed nothing: the
// job waits for the operator, and the run button prints it, with the time fixed for the job.
TEST_F(PrinterFsmTest, AnExternalPrinterBackOnlineIsPrintedOnOnlyAfterTheRunButton)
{
    enable(true, true);
    setExternalPresent(false);
    PrinterFsm machine(&oxel.oxel(), PrinterFsm::CBC_RESULTS);
    machine.init();
    ASSERT_TRUE(tickUntil(machine, [&] { return machine.currentState() == PrinterFsm::PRINT_EXTERNAL; }));
    ASSERT_TRUE(tickUntil(machine, [] { return Printer::state == Printer::OFFLINE; }));
    setExternalPresent(true);
    ASSERT_TRUE(tickUntil(machine, [this] { return lcd.windepth == callerWindows + 1; }));
    ASSERT_EQ(Printer::state, Printer::IDLE);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(tick(machine, ESCAPE, exitCode), FsmBase::FSM_RUNNING);
    EXPECT_EQ(lcd.windepth, callerWindows + 1);
    EXPECT_EQ(machine.currentState(), PrinterFsm::PRINT_EXTERNAL);
    EXPECT_TRUE(jobsAfter(externalJobs, 0).isEmpty());
    // Only the internal printout has been reported printed.
    EXPECT_EQ(log.lines().filter(QStringLiteral("PRINTING: Printer printout successful")).size(), 1);

    ASSERT_TRUE(runToEnd(machine, RUN_BUTTON));
    EXPECT_EQ(exitCode, 7);
    EXPECT_TRUE(backToCallersScreen());
    ASSERT_EQ(jobsAfter(externalJobs, 1).size(), 1);
    EXPECT_EQ(printedTime(jobs(externalJobs).first()), printedTime(jobs(internalJobs).first()));
    EXPECT_EQ(log.lines().filter(QStringLiteral("PRINTING: Printer printout successful")).size(), 2);
}

// Each printout attempt of a job type that has no printout raises the general software fault;
// the status machines still run, and the job ends as usual.
TEST_F(PrinterFsmTest, AnUnknownJobTypePrintsNothingAndStillEnds)
{
    enable(true, true);
    PrinterFsm machine(&oxel.oxel(), PrinterFsm::e_type(5));
    machine.init();
    ASSERT_TRUE(runToEnd(machine));
    EXPECT_EQ(exitCode, 7);
    const auto raised = loggedFaults(log);
    ASSERT_EQ(raised.size(), 2);
    EXPECT_EQ(raised[0].first, 800);
    EXPECT_EQ(raised[1].first, 800);
    EXPECT_TRUE(jobs(internalJobs).isEmpty());
    EXPECT_TRUE(jobs(externalJobs).isEmpty());
}

// An external printer that stops taking bytes (switched off or out of paper) holds the program
// only for the stall limit: the job then shows the offline window, and the operator decides.
TEST_F(PrinterFsmTest, AnExternalPrinterThatTakesNoBytesShowsTheOfflineWindow)
{
    enable(false, true);
    setExternalPresent(false);
    StalledFifo fifo(PathRoot::map(ExternalPrinter::DEVICE_PATH));
    ASSERT_TRUE(fifo.ok());
    PrinterFsm machine(&oxel.oxel(), PrinterFsm::CBC_RESULTS);
    machine.init();
    ASSERT_TRUE(tickUntil(machine, [this] { return lcd.windepth == callerWindows + 1; }));
    EXPECT_EQ(openedWindow(), Window::ExternalOffline);
    EXPECT_EQ(clock.sleptMs(), 1500);
    ASSERT_TRUE(runToEnd(machine, BUMPER_BAR));
    EXPECT_EQ(exitCode, 7);
    EXPECT_TRUE(backToCallersScreen());
}

// A state outside the job's raises the general software fault on every tick and changes nothing.
TEST_F(PrinterFsmTest, ABadStateRaises800OnEveryTick)
{
    struct Broken : PrinterFsm {
        using PrinterFsm::PrinterFsm;
        void breakState() { state = 9; }
    } machine(&oxel.oxel(), PrinterFsm::CBC_RESULTS);
    machine.init();
    machine.breakState();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(tick(machine, RUN_BUTTON, exitCode), FsmBase::FSM_RUNNING);
    EXPECT_EQ(machine.currentState(), 9);
    const auto raised = loggedFaults(log);
    ASSERT_EQ(raised.size(), 2);
    EXPECT_EQ(raised[0].first, 800);
    EXPECT_EQ(raised[1].first, 800);
    EXPECT_TRUE(jobs(internalJobs).isEmpty());
}

}  // namespace
