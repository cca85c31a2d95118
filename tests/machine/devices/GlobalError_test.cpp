// The boards' global-error reports through the simulated boards, as faults of the registry.
#include "machine/OxelGlobalError.h"

#include "machine/devices/DeviceFixture.h"
#include "machine/link/LinkFixture.h"

#include "boards/SimIoBoard.h"
#include "boards/SimMotorBoard.h"
#include "boards/SimReports.h"
#include "machine/FaultHandler.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <gtest/gtest.h>

namespace {

// Sends global-error codes from three simulated boards, each on its own program link, to one
// OxelGlobalError that serves all three links, and checks the outcome in the log. A code the
// reporting board's table knows must log its fault number, with the raising function as origin.
// Any other code, and any code on the third link, only logs an undefined-error line naming the
// link and leaves the fault handler clear. Each case is one `ReportCase`, named through `PrintTo`
// as board plus code, such as "motor12".
enum Board { IO, MOTOR, OTHER_LINK };

struct ReportCase {
    Board board;
    uint16_t code;
    // 0 when the code raises nothing.
    int fault;
};

// Also gives each instance its test name, such as io65535, which keeps to the letters and digits
// gtest accepts there.
void PrintTo(const ReportCase& c, std::ostream* os)
{
    *os << (c.board == IO ? "io" : c.board == MOTOR ? "motor" : "other") << c.code;
}

// Both boards, each on its program link, served by one receiver; a third board on a link of
// another id (as during identification).
class GlobalErrorTest : public ::testing::TestWithParam<ReportCase> {
protected:
    void SetUp() override
    {
        FaultHandler::Instance()->clear_fault();
        ASSERT_TRUE(ioLink.connected && motorLink.connected && otherLink.connected);
        // All three links feed the one device, so the link a report comes in on decides which
        // table applies.
        globalError.links = {ioLink.link.get(), motorLink.link.get(), otherLink.link.get()};
        globalError.init(898);
    }
    void TearDown() override { FaultHandler::Instance()->clear_fault(); }
    SimBoard& board(Board which)
    {
        return which == IO ? static_cast<SimBoard&>(io)
                           : which == MOTOR ? static_cast<SimBoard&>(motor) : static_cast<SimBoard&>(other);
    }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    SimIoBoard io;
    SimMotorBoard motor;
    SimIoBoard other{QStringLiteral("/dev/ttyACM2")};
    OxelGlobalError globalError{QStringLiteral("globalerr")};
    // The links last: their threads, which feed the device, end before it goes.
    ProgramLink ioLink{QStringLiteral("sio")};
    ProgramLink motorLink{QStringLiteral("motor"), QStringLiteral("/dev/ttyACM1"), 5};
    ProgramLink otherLink{QStringLiteral("/dev/ttyACM2"), QStringLiteral("/dev/ttyACM2"), 2};
};

TEST_P(GlobalErrorTest, RaisesTheFaultOfTheReportingBoardsCode)
{
    const ReportCase c = GetParam();
    SimReports::sendGlobalError(board(c.board), c.code);
    if (c.fault != 0) {
        // A raised fault's log ends with the More Info line, so waiting for it means the whole
        // fault block is there before its number and origin are checked.
        ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("More Info:")); }));
        EXPECT_TRUE(log.contains(QStringLiteral("Fault Number: %1").arg(c.fault)));
        EXPECT_TRUE(log.lines().filter(QStringLiteral("More Info:")).first().endsWith(
            QStringLiteral(":machine/OxelGlobalError.cpp:processGlobalError")));
        return;
    }
    const QString undefined = c.board == IO      ? QStringLiteral("SIO LINK UNDEFINED GLOBAL ERROR  :")
                              : c.board == MOTOR ? QStringLiteral("MOTOR LINK UNDEFINED GLOBAL ERROR  :")
                                                 : QStringLiteral("UNDEFINED LINK :");
    // Waiting for the undefined line first makes the absence checks below meaningful: the report
    // has been handled, not merely not yet arrived.
    ASSERT_TRUE(waitUntil([&] { return log.contains(undefined); }));
    EXPECT_FALSE(log.contains(QStringLiteral("Fault Number:")));
    EXPECT_FALSE(FaultHandler::Instance()->has_faulted());
}

// Codes 11 and 13 on the I/O board and 9, 10, 11 and 14 on the motor board fall in gaps of the
// tables. Code 0 and codes past each table are undefined too. Code 1 raises nothing on the third
// link, although it raises 416 on the I/O link.
INSTANTIATE_TEST_SUITE_P(
    Codes, GlobalErrorTest,
    ::testing::Values(
        ReportCase{IO, 1, 416}, ReportCase{IO, 2, 415}, ReportCase{IO, 3, 412}, ReportCase{IO, 4, 413},
        ReportCase{IO, 5, 414}, ReportCase{IO, 6, 419}, ReportCase{IO, 7, 417}, ReportCase{IO, 8, 418},
        ReportCase{IO, 9, 601}, ReportCase{IO, 10, 602}, ReportCase{IO, 12, 426}, ReportCase{IO, 0, 0},
        ReportCase{IO, 11, 0}, ReportCase{IO, 13, 0}, ReportCase{IO, 0xFFFF, 0},
        ReportCase{MOTOR, 1, 274}, ReportCase{MOTOR, 2, 275}, ReportCase{MOTOR, 3, 276}, ReportCase{MOTOR, 4, 277},
        ReportCase{MOTOR, 5, 278}, ReportCase{MOTOR, 6, 279}, ReportCase{MOTOR, 7, 280}, ReportCase{MOTOR, 8, 281},
        ReportCase{MOTOR, 12, 264}, ReportCase{MOTOR, 13, 260}, ReportCase{MOTOR, 15, 263},
        ReportCase{MOTOR, 16, 265}, ReportCase{MOTOR, 17, 266}, ReportCase{MOTOR, 18, 267},
        ReportCase{MOTOR, 19, 284}, ReportCase{MOTOR, 0, 0}, ReportCase{MOTOR, 9, 0}, ReportCase{MOTOR, 10, 0},
        ReportCase{MOTOR, 11, 0}, ReportCase{MOTOR, 14, 0}, ReportCase{MOTOR, 20, 0},
        ReportCase{OTHER_LINK, 1, 0}),
    [](const auto& info) { return ::testing::PrintToString(info.param); });

}  // namespace
