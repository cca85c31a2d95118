// The fault registry: catalogue contents, the severity rule, ignore mode and the debounce.
#include "machine/FaultHandler.h"
#include "support/LogCapture.h"


#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The handler is one object for the whole process, so every test calls this first to switch ignore
// mode off and drop any fault an earlier test left current.
FaultHandler* registry()
{
    FaultHandler* handler = FaultHandler::Instance();
    handler->ignore_faults = false;
    handler->clear_fault();
    return handler;
}

// The six lines of a fault block, as written to the log file.
QStringList faultBlock(int code, const QString& description, const QString& type, const QString& info)
{
    // The block opens and closes with an empty line, and the labels are padded so that all four
    // values start in the same column.
    return {QString(), QStringLiteral("Fault Number: %1").arg(code), QStringLiteral("Description:  %1").arg(description),
            QStringLiteral("Fault Type:   %1").arg(type), QStringLiteral("More Info:    %1").arg(info), QString()};
}

// The newest log output is at the end of the list, so the tests check only its last lines.
QStringList tail(const QStringList& lines, int count)
{
    return lines.mid(lines.size() - count);
}

}  // namespace

TEST(FaultCatalogue, EntriesByCodeAndCountsByType)
{
    FaultHandler* handler = registry();
    // The per-type totals checked below are 38 + 1 + 128 + 2 = 169, the whole catalogue, so an
    // added or removed entry must change this count and one of those totals.
    EXPECT_EQ(handler->catalogueSize(), 169);

    struct Case { int code; const char* text; e_fault_type type; };
    // Descriptions are compared character for character, so their '|' marks and uneven spacing are
    // part of what this table checks.
    const Case cases[] = {
        {100, "Main Board error: |General Error", FAULT_DISABLE_DEVICE},
        {209, "Motor|Motion error", FAULT_RECOVERABLE},
        {216, "Centrifuge error: |Motor operation |Initialization error", FAULT_DISABLE_DEVICE},
        {260, "Centrifuge error: |RPM error, |can't reach speed", FAULT_DISABLE_DEVICE},
        {279, "Centrifuge error: |Motor Board|Temperature|sensor", FAULT_DISABLE_DEVICE},
        {405, "Printer error: |Paper near the end", FAULT_REPORTABLE},
        {501, "File I/O error: | configout file not found", FAULT_REPORTABLE},
        {607, "Runtime error: | Aborting ...", FAULT_EXCEPTION},
        {608, "Runtime error: | Abort Discard Sample", FAULT_EXCEPTION},
        {708, "Self Test Error | Cal label failure", FAULT_DISABLE_DEVICE},
        {709, "Run Sample Error | Cal label failure", FAULT_REPORTABLE},
        {802, "Undefined Software State in | Oxel fsm", FAULT_DISABLE_DEVICE},
        {817, "Undefined Software State in | Calibration label burn in  fsm", FAULT_DISABLE_DEVICE},
        {901, "Undefined Error| External Printer not Present", FAULT_REPORTABLE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(handler->get_error_description(e_fault(c.code)), QString::fromUtf8(c.text)) << c.code;
        EXPECT_EQ(handler->getErrorType(e_fault(c.code)), c.type) << c.code;
    }
    // Codes 218 and 225 share one description.
    EXPECT_EQ(handler->get_error_description(e_fault(218)), handler->get_error_description(e_fault(225)));

    // The type values index this array directly, so every type except FAULT_NONE must have a value
    // below 4.
    int byType[4] = {};
    int latched = 0;
    // Codes 0 to 999 are scanned, so codes missing from the catalogue are visited too and are
    // skipped as FAULT_NONE.
    for (int code = 0; code < 1000; ++code) {
        const e_fault_type type = handler->getErrorType(e_fault(code));
        if (type == FAULT_NONE)
            continue;
        ++byType[type];
        // Code 607 is the only latched code, even though 608 has the same FAULT_EXCEPTION type.
        if (handler->pop_latch(e_fault(code))) {
            ++latched;
            EXPECT_EQ(code, 607);
        }
    }
    EXPECT_EQ(byType[FAULT_REPORTABLE], 38);
    EXPECT_EQ(byType[FAULT_RECOVERABLE], 1);
    EXPECT_EQ(byType[FAULT_DISABLE_DEVICE], 128);
    EXPECT_EQ(byType[FAULT_EXCEPTION], 2);
    EXPECT_EQ(latched, 1);
    // These codes lie inside the catalogue's ranges but are not in it, so they give FAULT_NONE and
    // are never latched.
    for (int missing : {101, 226, 403, 425}) {
        EXPECT_EQ(handler->getErrorType(e_fault(missing)), FAULT_NONE);
        EXPECT_FALSE(handler->pop_latch(e_fault(missing)));
    }
}

TEST(FaultRegistry, SeverityDecidesTheCurrentFault)
{
    struct Case { int held; int raised; int current; };
    // From these cases, severity rises from FAULT_RECOVERABLE (209) to FAULT_DISABLE_DEVICE (203,
    // 603) to FAULT_EXCEPTION (607). A raised fault replaces the held one only when it is strictly
    // more severe.
    const Case cases[] = {
        {203, 603, 203},  // equal severity: the first stays
        {209, 603, 603},  // rising severity replaces
        {607, 203, 607},  // falling severity leaves
        {0, 405, 0},      // reportable faults never become current
        {0, 101, 0},      // nor does a code the catalogue lacks
        {209, 101, 209},
    };
    for (const Case& c : cases) {
        // Each case starts from a cleared registry, and a held value of 0 means no fault is raised
        // beforehand.
        FaultHandler* handler = registry();
        if (c.held)
            reportFault(e_fault(c.held), QString());
        reportFault(e_fault(c.raised), QStringLiteral("detail"));
        EXPECT_EQ(handler->get_last_fault_code(), c.current) << c.held << " then " << c.raised;
        EXPECT_EQ(handler->has_faulted(), c.current != 0);
        // The current type always follows the current code, so a raise that is refused leaves the
        // held type unchanged too.
        EXPECT_EQ(handler->get_last_fault_type(), c.current ? handler->getErrorType(e_fault(c.current)) : FAULT_NONE);
    }
}

TEST(FaultRegistry, WritesTheFaultBlock)
{
    // The log is captured at TRACE so that every line reportFault writes shows up.
    LogCapture capture(LogLevel::TRACE);
    registry();
    reportFault(e_fault(209), QString());
    reportFault(e_fault(603), QStringLiteral("12:Oxel.cpp:init"));
    QStringList lines = capture.lines();
    ASSERT_GE(lines.size(), 7);
    // Replacing 209 with the more severe 603 writes a comparison line just before the six-line
    // block, which makes seven lines in all.
    EXPECT_TRUE(tail(lines, 7).first().startsWith(QStringLiteral("last_fault_type < currentFaultType :")));
    EXPECT_EQ(tail(lines, 6), faultBlock(603, QStringLiteral("Runtime error: | Door is open"), QStringLiteral("DISABLE_DEVICE"),
                                         QStringLiteral("12:Oxel.cpp:init")));

    // A reportable fault while one is held writes the block alone.
    const int before = int(capture.lines().size());
    reportFault(e_fault(405), QString());
    lines = capture.lines();
    // Exactly six lines are written: the reportable 405 does not replace the held 603, so no
    // comparison line comes before its block.
    EXPECT_EQ(lines.size() - before, 6);
    EXPECT_EQ(tail(lines, 6), faultBlock(405, QStringLiteral("Printer error: |Paper near the end"), QStringLiteral("REPORTABLE"), QString()));

    reportFault(e_fault(101), QStringLiteral("x"));
    // A code missing from the catalogue still writes a block, with the fallback description and
    // the type NONE.
    EXPECT_EQ(tail(capture.lines(), 6), faultBlock(101, QStringLiteral("Error | Code not found in the list"), QStringLiteral("NONE"), QStringLiteral("x")));
}

TEST(FaultRegistry, ClearForgetsTheCurrentFault)
{
    FaultHandler* handler = registry();
    reportFault(e_fault(607), QString());
    EXPECT_TRUE(handler->has_faulted());
    handler->clear_fault();
    EXPECT_FALSE(handler->has_faulted());
    EXPECT_EQ(handler->get_last_fault_code(), 0);
    EXPECT_EQ(handler->get_last_fault_type(), FAULT_NONE);
    // Once the fault is cleared, the description is the same fallback text that an unknown code
    // such as 101 gets.
    EXPECT_EQ(handler->get_last_error_description(), QStringLiteral("Error | Code not found in the list"));
}

TEST(FaultRegistry, TakeReturnsTheCurrentFaultAndClearsIt)
{
    FaultHandler* handler = registry();
    reportFault(e_fault(209), QString());
    reportFault(e_fault(604), QString());
    // 604 replaced the less severe 209, so take_fault returns 604 and leaves the registry clear.
    EXPECT_EQ(handler->take_fault(), 604);
    EXPECT_FALSE(handler->has_faulted());
    EXPECT_EQ(handler->get_last_fault_type(), FAULT_NONE);
    // With nothing current, take_fault returns NO_FAULT.
    EXPECT_EQ(handler->take_fault(), NO_FAULT);
    // Cleared: a less severe fault becomes current again.
    reportFault(e_fault(209), QString());
    EXPECT_EQ(handler->take_fault(), 209);
}

TEST(FaultRegistry, IgnoreModeLogsOnlyTheFirstIgnoredFaultEver)
{
    LogCapture capture(LogLevel::TRACE);
    FaultHandler* handler = registry();
    reportFault(e_fault(209), QString());
    handler->ignore_faults = true;
    // Only this first ignored fault is logged, together with the ignore banner. 607 right after it
    // is not logged, and neither is 200 after ignore mode is switched off and on again.
    reportFault(e_fault(603), QStringLiteral("first"));
    reportFault(e_fault(607), QStringLiteral("second"));
    handler->ignore_faults = false;
    handler->ignore_faults = true;
    reportFault(e_fault(200), QStringLiteral("third"));
    handler->ignore_faults = false;

    const QStringList lines = capture.lines();
    EXPECT_EQ(lines.filter(QStringLiteral("------ Ignoring this FAULT ------")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("More Info:    first")).size(), 1);
    EXPECT_TRUE(lines.filter(QStringLiteral("More Info:    second")).isEmpty());
    EXPECT_TRUE(lines.filter(QStringLiteral("More Info:    third")).isEmpty());
    // Ignored faults never become current, so 209 is kept even though 603 and 607 are more severe.
    EXPECT_EQ(handler->get_last_fault_code(), 209);
}

TEST(FaultRegistry, DebounceCountsFortyUpdates)
{
    FaultHandler* handler = registry();
    handler->init_recoverable_fault_debounce();
    // The debounce needs forty updates after init: 39 leave it incomplete and the 40th completes
    // it.
    for (int i = 0; i < 39; ++i)
        handler->update_recoverable_fault_debounce();
    EXPECT_FALSE(handler->recoverable_fault_debounce_completed());
    handler->update_recoverable_fault_debounce();
    EXPECT_TRUE(handler->recoverable_fault_debounce_completed());
    // Updates past the fortieth leave it completed.
    handler->update_recoverable_fault_debounce();
    EXPECT_TRUE(handler->recoverable_fault_debounce_completed());
    // init starts the count again from zero.
    handler->init_recoverable_fault_debounce();
    EXPECT_FALSE(handler->recoverable_fault_debounce_completed());
}

// Threads that raise their first fault together all reach the one registry. Run alone (as CTest
// runs each test), this is the registry's first use; the thread checker sees any unguarded build.
TEST(FaultRegistry, FirstUseOnManyThreadsAtOnceBuildsOneRegistry)
{
    // Every thread spins on this flag, so all eight call Instance() as close to the same moment as
    // possible.
    std::atomic<bool> go{false};
    std::vector<FaultHandler*> seen(8, nullptr);
    std::vector<std::thread> workers;
    for (FaultHandler*& handler : seen) {
        workers.emplace_back([&go, &handler] {
            while (!go) {
            }
            handler = FaultHandler::Instance();
        });
    }
    go = true;
    for (std::thread& worker : workers)
        worker.join();
    // Each thread must have received the same pointer that the main thread gets afterwards.
    for (FaultHandler* handler : seen)
        EXPECT_EQ(handler, FaultHandler::Instance());
}

// Faults raised on many threads at once leave a matching code and type.
TEST(FaultRegistry, ConcurrentRaisesKeepCodeAndTypeTogether)
{
    // Logging is switched off so the 1000 raises do not fill the output with fault blocks.
    LogCapture capture(LogLevel::OFF);
    FaultHandler* handler = registry();
    // Of these codes, 607 is the most severe and nothing clears the registry, so once 607 becomes
    // current it stays current, whatever order the threads run in.
    const int codes[] = {209, 203, 607, 405, 302};
    std::vector<std::thread> workers;
    for (int code : codes) {
        workers.emplace_back([code] {
            for (int i = 0; i < 200; ++i)
                reportFault(e_fault(code), QString());
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // The code and the type are checked together: a torn update could pair 607 with another code's
    // type.
    EXPECT_EQ(handler->get_last_fault_code(), 607);
    EXPECT_EQ(handler->get_last_fault_type(), FAULT_EXCEPTION);
}
