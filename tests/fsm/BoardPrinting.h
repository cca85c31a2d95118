// The results printout on the simulated I/O board's internal printer, for machine tests.
#pragma once

#include "boards/SimIoBoard.h"
#include "machine/devices/DeviceFixture.h"
#include "printer/ExternalPrinter.h"
#include "printer/OxelInternalPrinter.h"
#include "printer/OxelPrinter.h"
#include "printer/Printer.h"
#include "support/FakeMachineClock.h"

#include <QByteArray>
#include <QList>

#include <mutex>

// The internal driver on the program's link to the board, the external one absent, the composer
// over both, and every finished job the board printed. A status query waits on the test clock
// for the board's reply. Stop the link before this goes.
class BoardPrinting {
public:
    static constexpr int DELIVERY_MS = 20000;

    void start(SimIoBoard& board, PacketLink* link, FakeMachineClock& clock, OxelPreferences& prefs,
               LanguageHandler& lang)
    {
        board.printer().setJobHandler([this](const QByteArray& job) {
            std::lock_guard locker(jobLock);
            jobs.append(job);
        });
        internal.wait = [this, &clock](int ms) {
            waitUntil([&] { return internal.replyReceived.load(); }, DELIVERY_MS);
            clock.advance(std::chrono::milliseconds(ms));
        };
        internal.link = link;
        internal.init(&prefs, QStringLiteral("LOW"));
        external.initialize();
        Printer::state = Printer::IDLE;
        composer.init(&prefs, &lang, &internal, &external);
    }
    // Leaves the composer's shared state as the next test expects it.
    static void reset()
    {
        OxelPrinter::initialized = false;
        OxelPrinter::printer = OxelPrinter::intPrinter = OxelPrinter::extPrinter = nullptr;
        Printer::state = Printer::IDLE;
    }
    // The printouts so far, after waiting for `atLeast` of them.
    QList<QByteArray> printouts(int atLeast = 0)
    {
        waitUntil([&] {
            std::lock_guard locker(jobLock);
            return jobs.size() >= atLeast;
        }, atLeast > 0 ? DELIVERY_MS : 0);
        std::lock_guard locker(jobLock);
        return jobs;
    }
    void clear()
    {
        std::lock_guard locker(jobLock);
        jobs.clear();
    }

    OxelInternalPrinter internal;
    ExternalPrinter external;
    OxelPrinter composer;

private:
    std::mutex jobLock;
    QList<QByteArray> jobs;
};
