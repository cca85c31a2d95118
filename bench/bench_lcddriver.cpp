// Speed of drawing a full LCD screen through the driver and sending its changed bands to the
// simulated I/O board on a pseudo-terminal.
#include "boards/SimIoBoard.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/link/AcmPort.h"
#include "machine/link/PacketLink.h"
#include "platform/PathRoot.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

// Counts the heap allocations of the calling thread, so the figures show what drawing and
// queueing the bands allocate (the link's and the board's threads are left out).
namespace {
thread_local long allocations = 0;
}
void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The driver on its link to the simulated I/O board, under a temporary root.
struct Instrument {
    Instrument() : prefs(QStringLiteral("prefs")), lcd(QStringLiteral("lcd")), port(QStringLiteral("sio")),
                   link(4, QStringLiteral("sio"))
    {
        PathRoot::setRoot(root.path());
        board = std::make_unique<SimIoBoard>();
        port.setDevice(PathRoot::map(QStringLiteral("/dev/ttyACM0")));
        port.connect();
        link.setPort(&port);
        lang.init(&prefs);
        lcd.link = &link;
        lcd.init(&prefs, &lang);
    }
    // The link's thread ends before the driver goes.
    ~Instrument() { port.reader.stop(); }
    // Waits until the writer thread has passed every queued byte to the line.
    void drain()
    {
        while (!port.writer.canEnqueue(PortWriter::RING_SIZE))
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }

    QTemporaryDir root;
    OxelPreferences prefs;
    LanguageHandler lang;
    OxelLcd lcd;
    std::unique_ptr<SimIoBoard> board;
    AcmPort port;
    PacketLink link;
};

// A results-like screen: a large title, eleven lines of medium text at unaligned columns and an
// inverted status line; `variant` shifts the texts so every band differs from the last screen.
void drawScreen(OxelLcd& lcd, int variant)
{
    lcd.clear();
    lcd.write_text_lcdwin(variant, 200, "10:05 Results", OxelLcd::largefont, OxelLcd::SOURCE);
    for (int row = 0; row < 10; ++row)
        lcd.write_text_lcdwin(22 + row * 12 + variant, 3 + variant,
                              "HCT 42.5 %  Dr\xc3\xbc" "cken \xc4\x93", OxelLcd::mediumfont, OxelLcd::SOURCE);
    lcd.write_inverted_text_lcdwin(145 + variant, "DONE", OxelLcd::smallfont, 10, 1);
}

void BM_DrawFullScreen(benchmark::State& state)
{
    Instrument instrument;
    const long before = allocations;
    int variant = 0;
    for (auto _ : state) {
        drawScreen(instrument.lcd, variant);
        variant ^= 1;
        benchmark::DoNotOptimize(instrument.lcd.plane1->getImage());
    }
    state.counters["allocs/iter"] = double(allocations - before) / double(state.iterations());
}
BENCHMARK(BM_DrawFullScreen);

// Drawing plus update(): band comparison, packets into the send ring, shadows refreshed. The
// line's own transfer to the board is waited for outside the timing.
void BM_DrawAndSendChangedBands(benchmark::State& state)
{
    Instrument instrument;
    long allocs = 0;
    int variant = 0;
    int bands = 0;
    for (auto _ : state) {
        const long before = allocations;
        drawScreen(instrument.lcd, variant);
        variant ^= 1;
        instrument.lcd.update();
        allocs += allocations - before;
        state.PauseTiming();
        instrument.drain();
        state.ResumeTiming();
    }
    for (int band = 0; band < OxelLcd::BANDS; ++band)
        bands += instrument.lcd.plane1->imageIsChanged(band * 8, 8) ? 0 : 1;
    state.counters["bandsInSync"] = bands;
    state.counters["allocs/iter"] = double(allocs) / double(state.iterations());
}
BENCHMARK(BM_DrawAndSendChangedBands)->UseRealTime();

// A one-line change: the usual screen update, one or two bands.
void BM_ChangeOneLineAndSend(benchmark::State& state)
{
    Instrument instrument;
    drawScreen(instrument.lcd, 0);
    instrument.lcd.update();
    instrument.drain();
    long allocs = 0;
    int second = 0;
    char clock[16];
    for (auto _ : state) {
        const long before = allocations;
        std::snprintf(clock, sizeof clock, "0:%02d", second = (second + 1) % 60);
        instrument.lcd.clear_text_line_lcdwin(80, OxelLcd::mediumfont, false);
        instrument.lcd.write_text_lcdwin(80, 200, clock, OxelLcd::mediumfont, OxelLcd::SOURCE);
        instrument.lcd.update();
        allocs += allocations - before;
        state.PauseTiming();
        instrument.drain();
        state.ResumeTiming();
    }
    state.counters["allocs/iter"] = double(allocs) / double(state.iterations());
}
BENCHMARK(BM_ChangeOneLineAndSend)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
