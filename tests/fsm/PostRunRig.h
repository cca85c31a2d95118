// Whole self tests against the simulated instrument in test time: the sample-run rig's drive,
// camera, scene and printer, with the calibration label at its position, the label widths of its
// truth in the configuration and a self-test record file, the self test run as the top machine
// runs its child.
#pragma once

#include "SampleRunRig.h"

#include "boards/SimActuator.h"
#include "fsm/PostFsm.h"
#include "images/CalLabelScene.h"
#include "support/FaultLog.h"

#include <QDomDocument>

class PostRunRig : public SampleRunRig {
protected:
    // What runToEnd() returns when a fault took the run into the fault handling.
    static constexpr int FAULTED = -1;
    static constexpr int TIMED_OUT = -2;

    void SetUp() override
    {
        SampleRunRig::SetUp();
        const auto w = RotorScene::LABEL_WINDOW;
        machineData->calLabel = RotorScene::LABEL_POSITION;
        machineData->calRect.set(w.firstRow, w.firstCol, w.height, w.width);
        machineData->home = HOME;
        lastSlice = clock.elapsed();
        configurePost();
        oxel.oxel().postData.initialize();
    }
    void TearDown() override
    {
        post.reset();
        SampleRunRig::TearDown();
    }

    // The configuration: the label's own widths, then `more` elements.
    void configurePost(const QByteArray& more = QByteArray())
    {
        QByteArray elements;
        const CalLabelScene label;
        for (int k = 0; k < 3; ++k)
            elements += QStringLiteral("<label.level%1.widths value=\"%2\"/>\n").arg(k + 1).arg(label.widthsText(k)).toUtf8();
        configure(elements + more);
    }

    void startPost()
    {
        FaultHandler::Instance()->clear_fault();
        post = std::make_unique<PostFsm>(&oxel.oxel());
        post->init();
    }
    // One service tick, with the actuator's 10 Hz slices of the test time it passed. The board
    // moves the actuator in its own time, which test time does not drive: while an answering
    // actuator moves, the tick first waits for its arrival.
    e_msg postTick(e_msg msg = NO_MSG)
    {
        if (!instrument.actuator.faults().silent)
            waitUntil([&] { return actuator.state.load() != OxelActuator::MOVING; }, BOARD_WAIT_MS);
        const e_msg message = serviceTick(msg);
        while (clock.elapsed() - lastSlice >= std::chrono::milliseconds(100)) {
            lastSlice += std::chrono::milliseconds(100);
            actuator.slice_10Hz();
        }
        return message;
    }
    // Ticks the self test, pressing `key` on every tick, until `until` holds before a tick (true),
    // or it ends, a fault stops it or a generous real time has passed (false; exitCode as
    // runToEnd() gives it).
    bool runPostUntil(const std::function<bool()>& until, e_msg key = NO_MSG)
    {
        QElapsedTimer timer;
        timer.start();
        while (!until()) {
            if (timer.elapsed() > 8 * BOARD_WAIT_MS) {
                exitCode = TIMED_OUT;
                return false;
            }
            int code = -1;
            const bool done = post->fsm(postTick(key), code) == FsmBase::FSM_DONE;
            if (done) {
                exitCode = code;
                return false;
            }
            // The top machine's fault override: it ticks the self test no more.
            if (FaultHandler::Instance()->has_faulted()) {
                exitCode = FAULTED;
                return false;
            }
        }
        return true;
    }
    bool runToState(int state, e_msg key = NO_MSG)
    {
        return runPostUntil([&] { return post->currentState() == state; }, key);
    }
    // The exit code, FAULTED or TIMED_OUT.
    int runToEnd(e_msg key = NO_MSG)
    {
        runPostUntil([] { return false; }, key);
        return exitCode;
    }

    // The logged fault codes, the link's full queues left out.
    QList<int> faultCodes() const
    {
        QList<int> codes;
        for (const auto& fault : loggedFaultsBesidesFullQueues(log))
            codes.append(fault.first);
        return codes;
    }
    QString recordPath() const { return PathRoot::map(Oxel::DATA_STORAGE_PATH + QStringLiteral("postdata.xml")); }
    QByteArray recordFile() const
    {
        QFile file(recordPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The value of the record's first element `tag` (within the current label for its fields).
    QString recordValue(const QString& tag) const
    {
        QDomDocument doc;
        if (!doc.setContent(recordFile()))
            return QString();
        const QDomElement element = doc.elementsByTagName(tag).item(0).toElement();
        return element.isNull() ? QString() : element.attribute(QStringLiteral("value"));
    }
    int tubeChecks() const { return int(log.lines().filter(QStringLiteral("PostTubeCheckFsm: on Entry")).size()); }

    static constexpr int HOME = 1950;
    std::unique_ptr<PostFsm> post;
    int exitCode = -1;
    std::chrono::nanoseconds lastSlice{};
};
