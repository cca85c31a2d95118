// The internal printer's driver with its status-reply waits on the test clock.
#pragma once

#include "Log.h"
#include "boards/SimInternalPrinter.h"
#include "machine/devices/DeviceFixture.h"
#include "printer/OxelInternalPrinter.h"
#include "support/FakeMachineClock.h"
#include "support/HangBound.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

// Each 10 ms reply wait advances the machine clock, and lasts in real time only until a reply due
// by then has arrived. The first wait of a status query looks once whether the link took the
// query and, if it did, lasts until the query has reached the board; a query the link refused
// ("queue full") gets no reply, and its waits cost no real time, as those of a printer that does
// not answer. attach() names the board and the clock before the first query.
class TestTimeInternalPrinter : public OxelInternalPrinter {
public:
    TestTimeInternalPrinter() = default;
    TestTimeInternalPrinter(SimInternalPrinter& board, FakeMachineClock& clock) { attach(board, clock); }

    void attach(SimInternalPrinter& board, FakeMachineClock& clock)
    {
        m_board = &board;
        m_clock = &clock;
        wait = [this](int ms) { waitStep(ms); };
    }
    int getPrinterState() override
    {
        m_queryStart = m_clock->elapsed();
        m_queriesBefore = m_board->queries();
        m_logBefore = logSize();
        m_looked = false;
        return OxelInternalPrinter::getPrinterState();
    }

private:
    void waitStep(int ms)
    {
        if (!m_looked) {
            m_looked = true;
            m_querySent = !linkRefusedSince(m_logBefore)
                          && waitUntil([&] { return m_board->queries() > m_queriesBefore; }, HANG_BOUND_MS);
        }
        m_clock->advance(std::chrono::milliseconds(ms));
        const SimInternalPrinter::Faults faults = m_board->faults();
        if (m_querySent && !faults.silent
            && m_clock->elapsed() - m_queryStart >= std::chrono::milliseconds(faults.lateReplyMs))
            waitUntil([&] { return replyReceived.load(); }, HANG_BOUND_MS);
    }
    // The size of the log file the program writes now.
    static qint64 logSize() { return QFileInfo(Log::Instance()->logFilePath()).size(); }
    // Whether the link has reported a refused packet since the log file held `from` bytes; the
    // link reports it on this thread, inside the send.
    static bool linkRefusedSince(qint64 from)
    {
        QFile file(Log::Instance()->logFilePath());
        if (!file.open(QIODevice::ReadOnly) || !file.seek(std::min(from, file.size())))
            return false;
        return file.readAll().contains(": queue full");
    }

    SimInternalPrinter* m_board = nullptr;
    FakeMachineClock* m_clock = nullptr;
    std::chrono::nanoseconds m_queryStart{0};
    int m_queriesBefore = 0;
    qint64 m_logBefore = 0;
    bool m_looked = false;
    bool m_querySent = false;
};
