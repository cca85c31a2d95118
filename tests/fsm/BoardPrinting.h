// The results printout on the simulated I/O board's internal printer, for machine tests.
#pragma once

#include "TestTimeInternalPrinter.h"

#include "boards/SimIoBoard.h"
#include "machine/devices/DeviceFixture.h"
#include "printer/ExternalPrinter.h"
#include "printer/OxelInternalPrinter.h"
#include "printer/OxelPrinter.h"
#include "printer/Printer.h"
#include "support/FakeMachineClock.h"
#include "support/HangBound.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <mutex>

// The internal driver on the program's link to the board, the external one absent, the composer
// over both, and every finished job the board printed. A status query waits on the test clock
// for the board's reply (TestTimeInternalPrinter). Stop the link before this goes.
class BoardPrinting {
public:
    void start(SimIoBoard& board, PacketLink* link, FakeMachineClock& clock, OxelPreferences& prefs,
               LanguageHandler& lang)
    {
        // The board's thread may still hand over a job while this goes: the handler shares the
        // list instead of pointing into this object.
        board.printer().setJobHandler([printed = printed](const QByteArray& job) {
            std::lock_guard locker(printed->lock);
            printed->jobs.append(job);
        });
        internal.attach(board.printer(), clock);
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
            std::lock_guard locker(printed->lock);
            return printed->jobs.size() >= atLeast;
        }, atLeast > 0 ? HANG_BOUND_MS : 0);
        std::lock_guard locker(printed->lock);
        return printed->jobs;
    }
    void clear()
    {
        std::lock_guard locker(printed->lock);
        printed->jobs.clear();
    }

    TestTimeInternalPrinter internal;
    ExternalPrinter external;
    OxelPrinter composer;

private:
    struct Printed {
        std::mutex lock;
        QList<QByteArray> jobs;
    };
    std::shared_ptr<Printed> printed = std::make_shared<Printed>();
};
