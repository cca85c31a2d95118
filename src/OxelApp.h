// The application object: start-up of the instrument and its 50 ms service loop.
#pragma once

#include "ServiceLoop.h"

#include <QApplication>

#include <memory>

class Oxel;
class OxelFsm;
class ServiceTickLog;

// Opens the log, writes the start banner, builds the machine singleton and the top machine, runs
// the top machine's start-up to its end and then, from the event loop, one service tick every
// 50 ms: the top machine, then the device slices of the tick. Main thread only.
class OxelApp : public QApplication, private ServiceLoop::Driven {
    Q_OBJECT
public:
    static constexpr int SERVICE_PERIOD_MS = 50;

    // `argc` must be main's own variable: the base keeps a reference to it.
    OxelApp(int& argc, char** argv);
    ~OxelApp() override;

    void initialize_application();

public slots:
    void service_loop();

private:
    // The loop's view of the instrument: the top machine and the singleton's devices.
    int runMachine() override;
    bool machineInStartup() const override;
    void runSlice(ServiceSlices::Slice slice) override;

    OxelFsm* m_fsm = nullptr;
    Oxel* m_oxel = nullptr;
    std::unique_ptr<ServiceLoop> m_loop;
    // The ticks' times, for measuring the loop; null unless asked for.
    std::unique_ptr<ServiceTickLog> m_tickLog;
};
