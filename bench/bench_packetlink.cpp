// Board link figures over a pty: board-information round trip, LCD band throughput, idle CPU.
#include "boards/SimIoBoard.h"
#include "machine/link/AcmPort.h"
#include "machine/link/PacketLink.h"
#include "machine/link/PacketRecipient.h"
#include "platform/PathRoot.h"
#include "Log.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace {

constexpr uint16_t BOARD_INFO_REQUEST = 896;
constexpr uint16_t BOARD_INFO_REPLY = 897;
constexpr uint16_t LCD_BAND = 0x0392;
constexpr int BAND_PAYLOAD = 168;  // 8 bytes of head, 160 bytes of image

// Counts replies and lets the sender wait for the next one.
class ReplyCounter : public PacketRecipient {
public:
    void receive(int, const Packet*) override
    {
        std::lock_guard locker(lock);
        ++count;
        changed.notify_all();
    }
    bool waitBeyond(long seen)
    {
        std::unique_lock locker(lock);
        return changed.wait_for(locker, std::chrono::seconds(1), [&] { return count > seen; });
    }
    std::mutex lock;
    std::condition_variable changed;
    long count = 0;
};

// The simulated I/O board and the program's port and link to it, on a fresh path root.
struct Bench {
    Bench() : port(QStringLiteral("sio"))
    {
        PathRoot::setRoot(root.path());
        board = std::make_unique<SimIoBoard>();
        port.setDevice(PathRoot::map(QStringLiteral("/dev/ttyACM0")));
        port.connect();
        link = std::make_unique<PacketLink>(4, QStringLiteral("sio"));
        link->setPort(&port);
        QList<int> types = {BOARD_INFO_REPLY};
        link->setHandler(&replies, &types);
        board->link().respond(LCD_BAND, [this](const BoardPacket&) { ++bands; });
    }
    ~Bench()
    {
        port.reader.stop();
        link.reset();
    }
    bool send(uint16_t type, int length)
    {
        packet.type = type;
        packet.length = uint16_t(length);
        return link->sendPacket(&packet);
    }

    QTemporaryDir root;
    std::unique_ptr<SimIoBoard> board;
    AcmPort port;
    std::unique_ptr<PacketLink> link;
    ReplyCounter replies;
    std::atomic<long> bands{0};
    Packet packet{};
};

double processCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_BoardInfoRoundTrip(benchmark::State& state)
{
    Bench bench;
    for (auto _ : state) {
        long seen;
        {
            std::lock_guard locker(bench.replies.lock);
            seen = bench.replies.count;
        }
        bench.send(BOARD_INFO_REQUEST, 0);
        if (!bench.replies.waitBeyond(seen)) {
            state.SkipWithError("no reply within 1 s");
            break;
        }
    }
}
BENCHMARK(BM_BoardInfoRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A burst of LCD bands, each queued only when the send ring has room for it, until the board has
// decoded every one.
void BM_LcdBandBurst(benchmark::State& state)
{
    const int burst = int(state.range(0));
    Bench bench;
    for (int i = 0; i < BAND_PAYLOAD; ++i)
        bench.packet.payload[i] = uint8_t(0xA0 + i);
    for (auto _ : state) {
        const long target = bench.bands + burst;
        for (int i = 0; i < burst; ++i) {
            while (!bench.port.writer.canEnqueue(2 * BAND_PAYLOAD + 10))
                QThread::yieldCurrentThread();
            bench.send(LCD_BAND, BAND_PAYLOAD);
        }
        while (bench.bands < target)
            QThread::yieldCurrentThread();
    }
    state.SetItemsProcessed(state.iterations() * burst);
    state.SetBytesProcessed(state.iterations() * burst * (BAND_PAYLOAD + 5));
}
BENCHMARK(BM_LcdBandBurst)->Arg(20)->Arg(200)->UseRealTime()->Unit(benchmark::kMillisecond);

// CPU the program's three link threads and the board's thread use while nothing is sent.
void BM_IdleCpu(benchmark::State& state)
{
    Bench bench;
    QThread::msleep(50);
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        QThread::msleep(500);
        cpu += processCpuSeconds() - before;
    }
    state.counters["cpu_percent"] = 100.0 * cpu / (0.5 * double(state.iterations()));
}
BENCHMARK(BM_IdleCpu)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    dprintfInit();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
