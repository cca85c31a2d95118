// Whole sample runs through the top machine itself, with its own exit maps, fault override and
// fault machine: a run ended by the fault handling and the run after it.
#include "SampleRunRig.h"

#include "fsm/OxelFsm.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

// Stands in for a machine the runs do not need: ends with `exitCode` on its first tick after the
// entry tick, or on the first tick that brings `awaited`.
class StandIn : public FsmBase {
public:
    StandIn(Oxel* oxel, int exitCode, e_msg awaited = NO_MSG) : FsmBase(oxel, nullptr), exitCode(exitCode), awaited(awaited)
    {
    }
    e_fsm_result fsm(e_msg msg, int& exit) override
    {
        if (awaited != NO_MSG && msg != awaited)
            return FSM_RUNNING;
        exit = exitCode;
        return FSM_DONE;
    }
    void init() override {}

private:
    const int exitCode;
    const e_msg awaited;
};

class TopMachineRun : public SampleRunRig {
protected:
    void TearDown() override
    {
        top.reset();
        SampleRunRig::TearDown();
    }
    // The top machine with the instrument's machines for the run, the analysis, the results and
    // the fault; the start-up, machine start and self test pass at once, and idle waits for the
    // run button.
    void startTop()
    {
        FaultHandler::Instance()->clear_fault();
        top = std::make_unique<OxelFsm>(&oxel.oxel(), [this](int state, Oxel* o) -> FsmBase* {
            FsmBase* child = nullptr;
            switch (state) {
            case OxelFsm::STARTUP: child = new StandIn(o, 13); break;
            case OxelFsm::MACHINE_START: child = new StandIn(o, 1); break;
            case OxelFsm::POST: child = new StandIn(o, 35); break;
            case OxelFsm::IDLE: child = new StandIn(o, 7, RUN_BUTTON); break;
            default: child = OxelFsm::instrumentChild(state, o); break;
            }
            current = child;
            return child;
        });
    }
    // One service tick of the top machine, `key` pressed; the states passed through are noted.
    void tick(e_msg key = NO_MSG)
    {
        const e_msg msg = serviceTick(key);
        if (msg != NO_MSG)
            top->event_handler(msg);
        top->run();
        if (road.isEmpty() || road.last() != top->currentState())
            road.append(top->currentState());
    }
    // Ticks, pressing `key` on each, until `until` holds (true) or a generous real time has passed.
    bool tickUntil(const std::function<bool()>& until, e_msg key = NO_MSG)
    {
        QElapsedTimer timer;
        timer.start();
        while (!until()) {
            if (timer.elapsed() > 4 * BOARD_WAIT_MS)
                return false;
            tick(key);
        }
        return true;
    }
    // From idle (past its entry tick) the run button starts a run.
    bool startRunFromIdle()
    {
        if (!tickUntil([&] { return top->currentState() == OxelFsm::IDLE; }))
            return false;
        tick();
        tick(RUN_BUTTON);
        return top->currentState() == OxelFsm::RUN_SAMPLE;
    }
    template <typename T>
    T* running() const
    {
        return qobject_cast<T*>(current.data());
    }

    std::unique_ptr<OxelFsm> top;
    QPointer<FsmBase> current;
    QList<int> road;
};

}  // namespace

// A run aborted with the run button (607) ends through the fault handling; the next run starts
// with a fresh record, so its sample ID is stamped once, not onto the aborted run's, and the
// record stored and printed after it carries that ID.
TEST_F(TopMachineRun, ARunEndedByTheFaultHandlingLeavesTheNextRunAFreshRecord)
{
    configure("<lab.tdStampAsSID value=\"true\"/>\n");
    const QRegularExpression stampedOnce(QStringLiteral("^000000000_\\d{12}$"));
    setTube(QStringLiteral("unspun_tube"), 3);
    startTop();
    ASSERT_TRUE(startRunFromIdle());
    const SampleData& sample = oxel.oxel().sampleData;
    ASSERT_TRUE(tickUntil([&] {
        const RunSampleFsm* run = running<RunSampleFsm>();
        return run && run->currentState() == RunSampleFsm::TUBE_CHECK;
    }));
    const QString aborted = sample.sampleID;
    EXPECT_TRUE(stampedOnce.match(aborted).hasMatch()) << aborted.toStdString();

    road.clear();
    tick(RUN_BUTTON);
    ASSERT_TRUE(tickUntil([&] { return top->currentState() == OxelFsm::IDLE; }));
    EXPECT_EQ(road, (QList<int>{OxelFsm::RUN_SAMPLE, OxelFsm::FAULT, OxelFsm::NEW_SAMPLE, OxelFsm::IDLE}));
    const auto raised = loggedFaults(log);
    EXPECT_TRUE(std::any_of(raised.begin(), raised.end(), [](const auto& fault) { return fault.first == 607; }));
    EXPECT_TRUE(sample.sampleID.isEmpty()) << sample.sampleID.toStdString();

    // The next run, to its results.
    ASSERT_TRUE(setLid(false));
    ASSERT_TRUE(startRunFromIdle());
    ASSERT_TRUE(tickUntil([&] {
        const ResultsFsm* results = running<ResultsFsm>();
        return results && results->currentState() == ResultsFsm::WAIT_FOR_KEY;
    }));
    const QString next = sample.sampleID;
    EXPECT_TRUE(stampedOnce.match(next).hasMatch()) << next.toStdString();
    const QList<QByteArray> printed = printing.printouts(1);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed.first().contains(next.toLatin1()));
    QFile stored(PathRoot::map(Oxel::DATA_STORAGE_PATH + QStringLiteral("sampledata.xml")));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray record = stored.readAll();
    EXPECT_TRUE(record.contains("<sampleID value=\"" + next.toLatin1() + "\"/>")) << record.left(2000).toStdString();
}

// The actuator does not capture the rotor after the count (417, which disables the instrument):
// the fault handling takes over before the results are shown, as the order of the run has it,
// but the count is stored first, marked with the fault.
TEST_F(TopMachineRun, ACountIsStoredMarkedWithTheFaultThatStopsTheRotorBeingParked)
{
    setTube(QStringLiteral("unspun_tube"), 3);
    const QString file = PathRoot::map(Oxel::DATA_STORAGE_PATH + QStringLiteral("sampledata.xml"));
    QFile::remove(file);
    startTop();
    ASSERT_TRUE(startRunFromIdle());
    ASSERT_TRUE(tickUntil([&] { return running<ResultsFsm>() != nullptr; }));
    instrument.actuator.setFaults({.silent = false, .stuck = true});
    ASSERT_TRUE(tickUntil([&] { return top->currentState() == OxelFsm::DISABLE_SYSTEM; }));
    instrument.actuator.setFaults({});
    // The actuator's link thread raises the fault and then writes its block to the log: the top
    // machine can act on the fault before the block is whole.
    EXPECT_TRUE(waitUntil([&] {
        const auto raised = loggedFaults(log);
        return std::any_of(raised.begin(), raised.end(), [](const auto& fault) { return fault.first == 417; });
    }));
    EXPECT_TRUE(printing.printouts().isEmpty()) << "the results machine went no further";

    const SampleData& sample = oxel.oxel().sampleData;
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << "the count was lost";
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(&stored));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.firstChildElement(QStringLiteral("fault")).attribute(QStringLiteral("value")), QStringLiteral("417"));
    EXPECT_FALSE(root.firstChildElement(QStringLiteral("endTime")).attribute(QStringLiteral("value")).isEmpty());
    const QStringList results = resultsIn(file);
    ASSERT_EQ(results.size(), 9);
    const double hct = sample.cbcResults.getResult(OxelResultSet::HCT)->get();
    EXPECT_GT(hct, 0);
    EXPECT_EQ(results.first(), QStringLiteral("HCT true %1").arg(hct, 0, 'f', 1));
}
