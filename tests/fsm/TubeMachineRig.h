// Machine tests on the tube window: the camera rig with the tube imaging position and window in
// the machine record, a sample record, the printout composer on a capturing internal driver, and
// the configuration written from elements.
#pragma once

#include "CameraMachineRig.h"

#include "fsm/DeferredRelease.h"
#include "fsm/TubeCheckFsm.h"
#include "machine/devices/DeviceFixture.h"
#include "printer/ExternalPrinter.h"
#include "printer/OxelPrinter.h"
#include "printer/Printer.h"
#include "printout/CapturingInternalPrinter.h"
#include "support/SkewedTubeClasses.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

class TubeMachineRig : public CameraMachineRig {
protected:
    void SetUp() override
    {
        CameraMachineRig::SetUp();
        machineData->tube = RotorScene::TUBE_POSITION;
        const auto w = RotorScene::TUBE_WINDOW;
        machineData->tubeRect.set(w.firstRow, w.firstCol, w.height, w.width);
        SkewedTube::addTo(scene.classes());
        QString error;
        ASSERT_TRUE(scene.setView(RotorScene::View::Tube, error)) << error.toStdString();
        configure();
        root.makeDir(QStringLiteral("/root/data"));
        SampleData& sample = oxel.oxel().sampleData;
        sample.config = &config;
        sample.initialize();
        sample.sampleID = QStringLiteral("S-1");
        sample.startTime = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
        QFile node(root.makeDir(QStringLiteral("/dev")) + QStringLiteral("/lp0"));
        ASSERT_TRUE(node.open(QIODevice::WriteOnly));
        node.close();
        external.initialize();
        Printer::state = Printer::IDLE;
        composer.init(&prefs, &lang, &internal, &external);
        oxel.oxel().printer = &composer;
        oxel.oxel().calibrationAuto = false;
    }
    void TearDown() override
    {
        TubeCheckFsm::analysisRun = nullptr;
        EXPECT_TRUE(waitUntil([] {
            DeferredRelease::shared().poll();
            return DeferredRelease::shared().pending() == 0;
        }, BOARD_WAIT_MS));
        OxelPrinter::initialized = false;
        OxelPrinter::printer = OxelPrinter::intPrinter = OxelPrinter::extPrinter = nullptr;
        config.clean();
        Config::configFileList = nullptr;
        CameraMachineRig::TearDown();
    }

    // The configuration file holds `elements` and nothing else.
    void configure(const QByteArray& elements = QByteArray())
    {
        config.clean();
        ASSERT_TRUE(root.writeConfiguration(elements));
        config.init(Oxel::configFileList);
    }
    void setTube(const QString& name, quint32 seed = 1)
    {
        QString error;
        ASSERT_TRUE(scene.setTubeClass(name, seed, error)) << error.toStdString();
    }
    template <typename Machine>
    std::unique_ptr<Machine> make()
    {
        auto machine = std::make_unique<Machine>(&oxel.oxel());
        QObject::connect(machine.get(), &FsmBase::fault, [this](e_fault code, const QString&) { faults.append(int(code)); });
        machine->init();
        return machine;
    }
    // Ticks `machine` until `stop` holds before a tick (true), or until it ends first (false, its
    // exit code in `exitCode`) or a generous real time has passed (false, -1).
    template <typename Stop>
    static bool tickUntil(FsmBase& machine, Stop stop, int& exitCode)
    {
        QElapsedTimer timer;
        timer.start();
        exitCode = -1;
        while (!stop()) {
            if (timer.elapsed() > BOARD_WAIT_MS || machine.fsm(NO_MSG, exitCode) == FsmBase::FSM_DONE)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    SampleData& sample() { return oxel.oxel().sampleData; }
    bool errorActive(OxelResultSet::errors id)
    {
        const OxelError* error = oxel.oxel().sampleData.cbcResults.getError(id);
        return error && error->active();
    }
    // The raw image files in `dir` under the path root.
    QStringList rawFiles(const QString& dir) const
    {
        return QDir(PathRoot::map(dir)).entryList({QStringLiteral("*.raw")}, QDir::Files, QDir::Name);
    }
    QString printed() const { return QString::fromLatin1(internal.bytes); }

    CapturingInternalPrinter internal;
    ExternalPrinter external;
    OxelPrinter composer;
    QList<int> faults;
};
