// Whole sample runs against the simulated instrument in test time: the sample run, analysis and
// results machines chained as the top machine chains them, the motion chip drive turning the
// rotor and spinning the tube in the scene, the camera, the lid and the internal printer.
#pragma once

#include "BoardPrinting.h"
#include "CameraMachineRig.h"

#include "OxelEvent.h"
#include "SimTime.h"
#include "boards/SimMotionChip.h"
#include "fsm/AnalysisFsm.h"
#include "fsm/DeferredRelease.h"
#include "fsm/ResultsFsm.h"
#include "fsm/RunSampleFsm.h"
#include "fsm/TubeCheckFsm.h"
#include "ifinder/FullAnalysis.h"
#include "machine/motor/MotorTestSupport.h"
#include "machine/motor/motorpmd/MotorController.h"
#include "machine/motor/motorpmd/PmdSio.h"
#include "scene/SceneFollower.h"
#include "support/FaultLog.h"
#include "support/HangBound.h"
#include "support/RecordXml.h"
#include "support/SkewedTubeClasses.h"

#include <QDomDocument>
#include <QFile>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>

// The top machine's part in a run: each machine runs as the child of its stage from the tick
// after the stage is entered, and its exit code picks the next stage. A fault that leaves the
// registry faulted takes the run into the fault handling, where nothing more is ticked.
class RunChain {
public:
    enum Stage { RUN_SAMPLE, ANALYSIS, RESULTS, NEW_SAMPLE, REINITIALISE, FAULT_HANDLING, UNMAPPED };
    struct Exit {
        QString machine;
        int code;
        bool operator==(const Exit&) const = default;
    };

    explicit RunChain(Oxel* oxel) : m_oxel(oxel) { enter(RUN_SAMPLE); }

    void tick(e_msg msg)
    {
        if (!m_machine)
            return;
        int code = -1;
        const bool done = m_machine->fsm(msg, code) == FsmBase::FSM_DONE;
        if (done) {
            exits.append({m_machine->objectName(), code});
            enter(next(code));
        }
        if (FaultHandler::Instance()->has_faulted()) {
            m_machine.reset();
            m_stage = FAULT_HANDLING;
        }
    }
    Stage stage() const { return m_stage; }
    // The running machine as `T`, or null.
    template <typename T>
    T* machine() const
    {
        return qobject_cast<T*>(m_machine.get());
    }

    QList<Exit> exits;

private:
    Stage next(int code) const
    {
        static const QMap<int, Stage> runSample = {{121, ANALYSIS},   {115, RESULTS},    {120, REINITIALISE},
                                                   {119, NEW_SAMPLE}, {126, NEW_SAMPLE}, {127, NEW_SAMPLE}};
        static const QMap<int, Stage> analysis = {{104, RESULTS}, {105, RESULTS}, {106, NEW_SAMPLE}, {108, NEW_SAMPLE}};
        static const QMap<int, Stage> results = {{14, NEW_SAMPLE}};
        const QMap<int, Stage>& map = m_stage == RUN_SAMPLE ? runSample : m_stage == ANALYSIS ? analysis : results;
        return map.value(code, UNMAPPED);
    }
    void enter(Stage stage)
    {
        m_stage = stage;
        m_machine.reset();
        if (stage == RUN_SAMPLE)
            m_machine = std::make_unique<RunSampleFsm>(m_oxel);
        else if (stage == ANALYSIS)
            m_machine = std::make_unique<AnalysisFsm>(m_oxel);
        else if (stage == RESULTS)
            m_machine = std::make_unique<ResultsFsm>(m_oxel);
        if (m_machine)
            m_machine->init();
    }

    Oxel* m_oxel;
    Stage m_stage = RUN_SAMPLE;
    std::unique_ptr<FsmBase> m_machine;
};

inline void PrintTo(const RunChain::Exit& exit, std::ostream* os)
{
    *os << exit.machine.toStdString() << ' ' << exit.code;
}

class SampleRunRig : public CameraMachineRig {
protected:
    static constexpr double START_SECONDS = 1000;

    void SetUp() override
    {
        CameraMachineRig::SetUp();
        takeRunStepEvents();
        previousScale = SimTime::scale();
        SimTime::setScale(1000);
        root.makeDir(Oxel::DATA_STORAGE_PATH);
        configure();
        actuator.init(&config);
        ASSERT_TRUE(waitUntil([&] { return instrument.actuator.releasePosition() == 650; }, BOARD_WAIT_MS));

        machineData->tube = RotorScene::TUBE_POSITION;
        const auto w = RotorScene::TUBE_WINDOW;
        machineData->tubeRect.set(w.firstRow, w.firstCol, w.height, w.width);
        SkewedTube::addTo(scene.classes());
        QString error;
        ASSERT_TRUE(scene.setView(RotorScene::View::Tube, error)) << error.toStdString();

        tempSense.intake = 80;
        tempSense.exhaust = 95;
        printing.start(instrument.io, io.link.get(), clock, prefs, lang);
        Oxel& o = oxel.oxel();
        o.printer = &printing.composer;
        o.sampleData.config = &config;
        o.sampleData.initialize();
        o.sampleData.sampleID = QStringLiteral("S-1");
        o.calibrationAuto = false;
        system.get();

        // The drive and the chip keep the machine clock's time.
        chip = std::make_unique<SimMotionChip>([this] { return seconds() - START_SECONDS; });
        chip->setObserver(SceneFollower::observer(scene, sceneLock));
        drive = std::make_unique<MotorController>([this] { return seconds(); },
                                                  chipLinkClock([this] { return chip->isIdle(); }));
        drive->setConfig(&config);
        ASSERT_TRUE(chip->isOpen());
        ASSERT_TRUE(drive->init());
        ASSERT_TRUE(serviceWhile([&] { return drive->busy.load(); }, 30));
        // The instrument's start-up finds the index before the first run.
        ASSERT_TRUE(drive->command(Motor::CaptureIndex, 0, 0));
        ASSERT_TRUE(serviceWhile([&] { return drive->busy.load(); }, 60));
        ASSERT_TRUE(drive->commandComplete(Motor::CaptureIndex));
        o.motor = drive.get();

        // The 1 s pause after the latch fires lets the popped lid report itself open.
        clock.onSleep = [this](std::chrono::milliseconds pause) {
            if (pause == std::chrono::milliseconds(1000) && !instrument.lid.latchSticks())
                lidReads(1);
        };
    }
    void TearDown() override
    {
        chain.reset();
        TubeCheckFsm::analysisRun = nullptr;
        EXPECT_TRUE(waitUntil([] {
            DeferredRelease::shared().poll();
            return DeferredRelease::shared().pending() == 0;
        }, BOARD_WAIT_MS));
        oxel.oxel().motor = &motor;
        drive.reset();
        chip.reset();
        takeRunStepEvents();
        io.port.reader.stop();
        BoardPrinting::reset();
        config.clean();
        Config::configFileList = nullptr;
        SimTime::setScale(previousScale);
        CameraMachineRig::TearDown();
    }

    // The configuration file holds `elements` and nothing else.
    void configure(const QByteArray& elements = QByteArray())
    {
        config.clean();
        ASSERT_TRUE(root.writeConfiguration(elements));
        config.init(Oxel::configFileList);
        prefs.init(&config);
    }
    void setTube(const QString& name, quint32 seed = 1)
    {
        std::lock_guard locker(sceneLock);
        QString error;
        ASSERT_TRUE(scene.setTubeClass(name, seed, error)) << error.toStdString();
    }
    double seconds() const { return START_SECONDS + std::chrono::duration<double>(clock.elapsed()).count(); }

    // One 50 ms tick of the service loop: the drive's slice and at most one step event, which
    // becomes the message (else `msg`). Test time stands still while the camera or a worker
    // works in real time, or the chip's observer sets the scene, so no wait of the instrument runs
    // out meanwhile.
    e_msg serviceTick(e_msg msg = NO_MSG)
    {
        if (camera.isRunning() || QThreadPool::globalInstance()->activeThreadCount() > 0 || (chip && !chip->isIdle()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            clock.advance(std::chrono::milliseconds(50));
        drive->motorSlice_20Hz();
        if (++slices % 5 == 0) {
            EXPECT_TRUE(drive->sio->await(HANG_BOUND_MS));
        }
        DeferredRelease::shared().poll();
        if (QEvent* event = OxelEvent::getOxelEvent()) {
            if (event->type() == QEvent::Type(OxelEvent::RUN_STEP_STARTED))
                msg = MOTOR_STEP;
            delete event;
        }
        return msg;
    }
    bool serviceWhile(const std::function<bool()>& condition, double limitSeconds)
    {
        const double end = seconds() + limitSeconds;
        while (condition()) {
            if (seconds() > end)
                return false;
            serviceTick();
        }
        return true;
    }

    void startRun()
    {
        FaultHandler::Instance()->clear_fault();
        chain = std::make_unique<RunChain>(&oxel.oxel());
    }
    // Runs the chain, pressing `key` on every tick, until `until` holds (true) or the chain stops
    // at a new sample, a re-initialisation, the fault handling or an unmapped exit (false), or a
    // generous real time has passed (false).
    bool runUntil(const std::function<bool()>& until, e_msg key = NO_MSG)
    {
        QElapsedTimer timer;
        timer.start();
        while (!until()) {
            if (timer.elapsed() > 4 * BOARD_WAIT_MS || !running())
                return false;
            chain->tick(serviceTick(key));
        }
        return true;
    }
    bool running() const
    {
        const RunChain::Stage stage = chain->stage();
        return stage == RunChain::RUN_SAMPLE || stage == RunChain::ANALYSIS || stage == RunChain::RESULTS;
    }
    // Runs until the results machine waits for the operator after its printout.
    bool runToResults(e_msg key = NO_MSG)
    {
        return runUntil([&] {
            const ResultsFsm* results = chain->machine<ResultsFsm>();
            return results && results->currentState() == ResultsFsm::WAIT_FOR_KEY;
        }, key);
    }
    // Runs until the chain stops; the stage it stopped in.
    RunChain::Stage runToEnd(e_msg key = NO_MSG)
    {
        runUntil([] { return false; }, key);
        return chain->stage();
    }
    // Presses `key` once, then runs on without keys until the chain stops.
    RunChain::Stage press(e_msg key)
    {
        chain->tick(serviceTick(key));
        return runToEnd();
    }

    bool errorActive(OxelResultSet::errors id) const
    {
        const OxelError* error = const_cast<SampleRunRig*>(this)->oxel.oxel().sampleData.cbcResults.getError(id);
        return error && error->active();
    }
    bool showsResults()
    {
        reference.display_RESULTS(oxel.oxel().sampleData.cbcResults);
        reference.update();
        return shows(reference);
    }
    // The nine results of a record file's first result set: name, validity and value of each.
    static QStringList resultsIn(const QString& path) { return resultsInRecord(path); }

    BoardPrinting printing;
    std::mutex sceneLock;
    std::unique_ptr<SimMotionChip> chip;
    std::unique_ptr<MotorController> drive;
    std::unique_ptr<RunChain> chain;
    int slices = 0;
    double previousScale = 1;
};
