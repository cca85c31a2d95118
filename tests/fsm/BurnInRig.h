// Burn-in runs against the simulated instrument in test time: the sample-run rig's drive, camera,
// lid and printer, with the instrument's storage (internal storage, the USB stick), the burn-in
// folder and its record file seeded as the production line prepares them, and the calibration
// label in the rotor at its reading position.
#pragma once

#include "SampleRunRig.h"

#include "fsm/BurnInFsm.h"
#include "images/CalLabelScene.h"
#include "support/Mounts.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

class BurnInRig : public SampleRunRig {
protected:
    static inline const QString SERIAL = QStringLiteral("B1234");
    static inline const QByteArray EMPTY_RECORD = "<burnin>\n</burnin>\n";

    void SetUp() override
    {
        SampleRunRig::SetUp();
        setUpStorage();
        machineData->serialNumber = SERIAL;
        machineData->calLabel = RotorScene::LABEL_POSITION;
        const auto w = RotorScene::LABEL_WINDOW;
        machineData->calRect.set(w.firstRow, w.firstCol, w.height, w.width);
        oxel.oxel().burnIn = true;
        BurnInFsm::encoderCorrection = 0;
        burnFolder = root.makeDir(QStringLiteral("/mnt/storage/") + SERIAL + QStringLiteral("_VJ"));
        writeRecord(EMPTY_RECORD);
        configureBurnIn();
    }
    void TearDown() override
    {
        machine.reset();
        BurnInFsm::analysisRun = nullptr;
        BurnInFsm::BURN_PATH.clear();
        oxel.oxel().burnIn = false;
        SampleRunRig::TearDown();
    }

    // The burn-in mode on, the keys the burn-in writes back, the label's own widths, then `more`.
    void configureBurnIn(const QByteArray& more = QByteArray())
    {
        QByteArray elements = "<fsm.burnIn value=\"true\"/>\n"
                              "<burnIn.fullCycle.count value=\"0\"/>\n"
                              "<encoder.location.tubeRead value=\"855\"/>\n"
                              "<encoder.location.calRead value=\"905\"/>\n";
        const CalLabelScene label;
        for (int k = 0; k < 3; ++k)
            elements += QStringLiteral("<label.level%1.widths value=\"%2\"/>\n").arg(k + 1).arg(label.widthsText(k)).toUtf8();
        configure(elements + more);
    }
    void writeRecord(const QByteArray& text)
    {
        QFile file(recordFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QString recordFile() const { return burnFolder + QLatin1Char('/') + SERIAL + QStringLiteral(".xml"); }
    QByteArray recordText() const
    {
        QFile file(recordFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // What the internal printer has printed so far of the job it has not finished (the printed
    // burn-in log, which no form feed ends), without the printer setup sent before every line.
    // Wait for the board to catch up first.
    QString printedLog()
    {
        QByteArray job = instrument.io.printer().pendingJob();
        job.replace(QByteArray("\x1B\x21\x01\x1B\x7B\x00", 6), QByteArray());
        return QString::fromLatin1(job);
    }
    // Whether `text` is `pattern`, in which "{date}" stands for blanks and a date and time in Qt's
    // text form, "{number}" for a number and "{pad}" for blanks; everything else stands for itself.
    static ::testing::AssertionResult matchesPattern(const QString& text, const QString& pattern)
    {
        QString expression = QRegularExpression::escape(pattern);
        expression.replace(QRegularExpression::escape(QStringLiteral("{date}")),
                           QStringLiteral(" *[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]?[0-9] \\d\\d:\\d\\d:\\d\\d \\d{4}"));
        expression.replace(QRegularExpression::escape(QStringLiteral("{number}")),
                           QStringLiteral("-?[0-9]+(\\.[0-9]+)?(e[-+][0-9]+)?"));
        expression.replace(QRegularExpression::escape(QStringLiteral("{pad}")), QStringLiteral(" *"));
        if (QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(text).hasMatch())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the text\n" << text.toStdString() << "\ndoes not match\n"
                                             << pattern.toStdString();
    }

    // A new machine, initialised as its parent does on its entry tick.
    BurnInFsm& start()
    {
        FaultHandler::Instance()->clear_fault();
        machine = std::make_unique<BurnInFsm>(&oxel.oxel());
        QObject::connect(machine.get(), &FsmBase::fault, [this](e_fault code, const QString&) { raised.append(int(code)); });
        machine->init();
        return *machine;
    }
    // One tick of the machine with the service loop's message (else `msg`); the event loop runs
    // between ticks, as it delivers the archive programs' ends on the instrument.
    FsmBase::e_fsm_result tick(e_msg msg = NO_MSG)
    {
        QCoreApplication::processEvents();
        const FsmBase::e_fsm_result result = machine->fsm(serviceTick(msg), exitCode);
        if (result == FsmBase::FSM_DONE)
            done = true;
        return result;
    }
    // Ticks until `until` holds (true), or the machine ends first, stops where only the top
    // machine's fault handling goes on, or a generous real time has passed.
    bool tickUntil(const std::function<bool()>& until, e_msg msg = NO_MSG)
    {
        QElapsedTimer timer;
        timer.start();
        while (!until()) {
            const int state = machine->currentState();
            if (done || state == BurnInFsm::B_DOOR_OPEN || state == BurnInFsm::B_LABEL_UNALIGNED ||
                state == BurnInFsm::B_BAD_BURN || timer.elapsed() > 6 * BOARD_WAIT_MS)
                return false;
            tick(msg);
        }
        return true;
    }
    bool tickToState(int state, e_msg msg = NO_MSG)
    {
        return tickUntil([&] { return machine->currentState() == state; }, msg);
    }
    // Ticks until `state` is entered: its entry tick has run.
    bool tickIntoState(int state, e_msg msg = NO_MSG)
    {
        if (!tickToState(state, msg))
            return false;
        tick(msg);
        return machine->currentState() == state;
    }
    // The states the machine passes through until `until` holds.
    QList<int> statesUntil(const std::function<bool()>& until)
    {
        QList<int> states{machine->currentState()};
        tickUntil([&] {
            if (states.last() != machine->currentState())
                states.append(machine->currentState());
            return until();
        });
        return states;
    }

    // The operator shuts the lid that the latch popped and presses the run button in B_IDLE.
    bool operatorStartsBatch()
    {
        // The board has handled the latch pulse once it answers a later query.
        if (!tickToState(BurnInFsm::B_IDLE) || !boardCaughtUp() || !lidReads(1) || !setLid(false))
            return false;
        tick(RUN_BUTTON);
        return machine->currentState() == BurnInFsm::RELEASE_ROTOR;
    }

    QString burnFolder;
    std::unique_ptr<BurnInFsm> machine;
    QList<int> raised;
    int exitCode = -1;
    bool done = false;
};
