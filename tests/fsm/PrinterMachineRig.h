// The machine singleton for the printer machines: the LCD and the internal printer on the
// simulated I/O board, the external printer on the simulated FIFO, the composer over both drivers,
// and every wait on the test clock.
#pragma once

#include "TestTimeInternalPrinter.h"

#include "boards/SimIoBoard.h"
#include "fsm/FsmBase.h"
#include "machine/FaultHandler.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/config/Config.h"
#include "machine/devices/DeviceFixture.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/link/LinkFixture.h"
#include "platform/Platform.h"
#include "printer/ExternalPrinter.h"
#include "printer/OxelInternalPrinter.h"
#include "printer/OxelPrinter.h"
#include "printer/Printer.h"
#include "printers/SimExternalPrinter.h"
#include "support/FakeMachineClock.h"
#include "support/FaultLog.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"
#include "support/MemInfo.h"
#include "support/OxelTestInstance.h"
#include "support/PlatformClockReset.h"
#include "support/ScopedRoot.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>

// A delivery between threads is waited for until it has happened, on any load.
constexpr int PRINTER_DELIVERY_MS = HANG_BOUND_MS;

class PrinterMachineRig : public ::testing::Test {
protected:
    // Windows the machines open.
    enum class Window { None, InternalOffline, InternalNoPaper, ExternalOffline };

    void SetUp() override
    {
        writeMemInfo();
        FaultHandler::Instance()->ignore_faults = false;
        FaultHandler::Instance()->clear_fault();
        useConfiguration(QByteArray());
        ASSERT_TRUE(io.connected);
        PacketLink* link = io.link.get();
        lcd.setSleepFunction([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
        lcd.link = link;
        lcd.init(&prefs, &lang);

        board.printer().setClock([this] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(clock.elapsed());
        });
        board.printer().setJobHandler([this](const QByteArray& job) { keepJob(internalJobs, job); });
        extBoard.setJobHandler([this](const QByteArray& job) { keepJob(externalJobs, job); });
        setExternalPresent(true);
        internal.link = link;
        internal.init(&prefs, QStringLiteral("LOW"));
        external.initialize();
        Printer::state = Printer::IDLE;
        composer.init(&prefs, &lang, &internal, &external);

        Oxel& o = oxel.oxel();
        o.faultHandler = FaultHandler::Instance();
        o.preferences = &prefs;
        o.languageHandler = &lang;
        o.lcd = &lcd;
        o.printer = &composer;

        // A window of the caller's lies beneath the machines' windows: they must close only their own.
        lcd.display_NOW_PRINTING_win();
        lcd.update();
        callerWindows = lcd.windepth;
        callerScreen = screen();
    }
    void TearDown() override
    {
        OxelPrinter::initialized = false;
        OxelPrinter::printer = OxelPrinter::intPrinter = OxelPrinter::extPrinter = nullptr;
        Printer::state = Printer::IDLE;
        Config().clean();
        Config::configFileList = nullptr;
        FaultHandler::Instance()->clear_fault();
    }

    // Makes the configuration the given elements (for example a printer key) and nothing else.
    void useConfiguration(const QByteArray& elements)
    {
        Config().clean();
        Config::dirty = 0;
        Config::configFileList = nullptr;
        ASSERT_TRUE(root.writeConfiguration(elements));
        Config().init(Config::programSources());
    }
    // Plugs the simulated external printer in or out.
    void setExternalPresent(bool present)
    {
        if (present == extBoard.isPresent())
            return;
        if (!present) {
            extBoard.disconnect();
            return;
        }
        QString error;
        ASSERT_TRUE(extBoard.connect(&error)) << error.toStdString();
    }
    void setInternalFaults(const SimInternalPrinter::Faults& faults) { board.printer().setFaults(faults); }

    // One tick of `machine` after TICK_MS of test time, watching the windows it opens. The tick
    // starts once the I/O board's link has sent everything earlier ticks queued, as it has between
    // two of the instrument's ticks: a simulator thread starved on a loaded machine does not leave
    // the send ring full for the next tick's printout.
    FsmBase::e_fsm_result tick(FsmBase& machine, e_msg msg, int& exitCode)
    {
        const PortWriter& writer = io.link->port()->writer;
        EXPECT_TRUE(waitUntil([&] { return writer.canEnqueue(PortWriter::RING_SIZE); }, PRINTER_DELIVERY_MS));
        clock.advance(std::chrono::milliseconds(tickMs));
        const FsmBase::e_fsm_result result = machine.fsm(msg, exitCode);
        if (lcd.windepth > callerWindows && openedScreen.isEmpty()) {
            openedScreen = screen();
            windowOpenedAt = clock.elapsed();
        }
        return result;
    }
    // Milliseconds of machine time since the window opened.
    qint64 sinceWindowMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.elapsed() - windowOpenedAt).count();
    }
    // Which window the machine opened first, judged against each window drawn over the screen
    // that lies beneath once the machine has closed its windows.
    Window openedWindow()
    {
        if (openedScreen.isEmpty())
            return Window::None;
        const std::pair<Window, void (OxelLcd::*)()> windows[] = {
            {Window::InternalOffline, &OxelLcd::display_INTERNAL_PRINTER_OFFLINE_win},
            {Window::InternalNoPaper, &OxelLcd::display_INTERNAL_PRINTER_NOPAPER_win},
            {Window::ExternalOffline, &OxelLcd::display_EXTERNAL_PRINTER_OFFLINE_win},
        };
        for (const auto& [window, draw] : windows) {
            (lcd.*draw)();
            const bool same = std::memcmp(lcd.plane1->getImage(), openedScreen.constData(), LcdImage::PIXEL_BYTES) == 0;
            lcd.close_lcdwin();
            if (same)
                return window;
        }
        return Window::None;
    }
    QByteArray screen() const
    {
        return QByteArray(reinterpret_cast<const char*>(lcd.plane1->getImage()), LcdImage::PIXEL_BYTES);
    }
    // Whether the machine has closed every window it opened, and only those.
    bool backToCallersScreen() const { return lcd.windepth == callerWindows && screen() == callerScreen; }
    // Whether the simulated board shows the program's screen.
    bool boardShowsProgramScreen()
    {
        return waitUntil([&] {
            return std::memcmp(board.lcd().screen().plane1.data(), lcd.plane1->getImage(), LcdImage::PIXEL_BYTES) == 0;
        }, PRINTER_DELIVERY_MS);
    }

    QList<QByteArray> jobs(const QList<QByteArray>& list)
    {
        std::lock_guard locker(jobLock);
        return list;
    }
    // Waits until `count` jobs have come out of the printer (a moment when none is expected).
    QList<QByteArray> jobsAfter(const QList<QByteArray>& list, int count)
    {
        waitUntil([&] { return jobs(list).size() >= count; }, count > 0 ? PRINTER_DELIVERY_MS : 0);
        return jobs(list);
    }
    void clearJobs()
    {
        std::lock_guard locker(jobLock);
        internalJobs.clear();
        externalJobs.clear();
        order.clear();
    }
    QStringList jobOrder()
    {
        std::lock_guard locker(jobLock);
        return order;
    }
    // The time of day a printout shows.
    static QString printedTime(const QByteArray& job)
    {
        return QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d")).match(QString::fromLatin1(job)).captured();
    }
    // The time of day on the system clock now, as a printout shows it.
    static QString timeNow()
    {
        return QDateTime::fromSecsSinceEpoch(Platform::currentDateTime().toSecsSinceEpoch(), Qt::UTC)
            .toString(QStringLiteral("hh:mm:ss"));
    }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    FakeMachineClock clock;
    PlatformClockReset clockReset;
    Config config;
    OxelPreferences prefs{QStringLiteral("prefs")};
    LanguageHandler lang;
    // Before the simulated printers, whose threads hand the jobs over.
    std::mutex jobLock;
    QList<QByteArray> internalJobs;
    QList<QByteArray> externalJobs;
    // "internal" and "external" in the order the printouts came out.
    QStringList order;
    SimIoBoard board;
    SimExternalPrinter extBoard;
    OxelLcd lcd{QStringLiteral("lcd")};
    TestTimeInternalPrinter internal{board.printer(), clock};
    ExternalPrinter external;
    OxelPrinter composer;
    OxelTestInstance oxel{&config};
    int tickMs = 50;
    int callerWindows = 0;
    QByteArray callerScreen;
    QByteArray openedScreen;
    std::chrono::nanoseconds windowOpenedAt{0};
    // The link goes first, before the devices whose receivers it serves.
    ProgramLink io{QStringLiteral("sio")};

private:
    void keepJob(QList<QByteArray>& list, const QByteArray& job)
    {
        std::lock_guard locker(jobLock);
        list.append(job);
        order.append(&list == &internalJobs ? QStringLiteral("internal") : QStringLiteral("external"));
    }
};
