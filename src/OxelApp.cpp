// The application object: start-up of the instrument and its 50 ms service loop.
#include "OxelApp.h"

#include "Log.h"
#include "Oxel.h"
#include "ServiceDevices.h"
#include "ServiceTickLog.h"
#include "fsm/DeferredRelease.h"
#include "fsm/OxelFsm.h"
#include "machine/OxelFan.h"
#include "platform/PathRoot.h"
#include "platform/Platform.h"

#include <QDir>
#include <QThread>
#include <QTimer>

#include <ctime>
#include <exception>

OxelApp::OxelApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // The log opens first, in the directory LOG_FILE_PATH maps to (created when missing), so the
    // banner and every later start-up line reach the file.
    const QString logDir = PathRoot::map(Oxel::LOG_FILE_PATH);
    QDir().mkpath(logDir);
    Log::Instance()->setLogFile(QStringLiteral("Oxelm.log"), logDir);
    const QString dashes(40, QLatin1Char('-'));
    for (const QString& line : {QString(), dashes, QStringLiteral("STARTING APPLICATION"), dashes, QString()})
        Log::Instance()->logBoth(LogLevel::INFO, line);
    LOG_TRACE_BEGIN();
    try {
        const std::time_t now = std::time_t(Platform::currentDateTime().toSecsSinceEpoch());
        std::tm local{};
        localtime_r(&now, &local);
        char text[32] = {};
        // asctime_r writes a fixed-width text of 26 bytes, newline included, so the 32-byte buffer
        // holds it.
        asctime_r(&local, text);
        LOG_CON_FILE(LogLevel::INFO, QString::fromLatin1(text));

        setObjectName(QStringLiteral("MainThread"));
        LOG_CON_FILE(LogLevel::INFO, QStringLiteral("Main thread name: %1").arg(objectName()));
        thread()->setPriority(QThread::HighPriority);
        LOG_CON_FILE(LogLevel::INFO, QStringLiteral("Main thread priority: %1").arg(int(thread()->priority())));

        initialize_application();
    } catch (int code) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("ERROR: %1 %2").arg(code).arg(LOC_FULL));
        throw;
    } catch (...) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("ERROR: UNDEFINED") + LOC_FULL);
        throw;
    }
    LOG_TRACE_END();
}

OxelApp::~OxelApp() = default;

void OxelApp::initialize_application()
{
    LOG_TRACE_BEGIN();
    FsmBase::check_DRAM_FreeMemory(LOC_FULL);
    m_oxel = Oxel::Instance();
    m_fsm = new OxelFsm(m_oxel);
    // The loop calls back into this object through runMachine, machineInStartup and runSlice.
    m_loop = std::make_unique<ServiceLoop>(static_cast<ServiceLoop::Driven&>(*this));
    m_tickLog = ServiceTickLog::fromEnvironment();

    // The timer runs from here, but its timeouts are handled only once the event loop runs, so no
    // tick overlaps the start-up below.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &OxelApp::service_loop);
    timer->start(SERVICE_PERIOD_MS);

    m_oxel->fan->off();
    // The start-up runs back to back, before the event loop.
    m_loop->runStartup();
    LOG_TRACE_END();
}

void OxelApp::service_loop()
{
    if (m_tickLog)
        m_tickLog->tickStarted();
    // Deferred releases are polled before the tick's own work.
    DeferredRelease::shared().poll();
    m_loop->tick();
    if (m_tickLog)
        m_tickLog->tickEnded();
}

int OxelApp::runMachine()
{
    return m_fsm->run();
}

bool OxelApp::machineInStartup() const
{
    return m_fsm->inStartup();
}

void OxelApp::runSlice(ServiceSlices::Slice slice)
{
    // Each slice the loop names is run on the singleton's devices.
    ServiceDevices::run(*m_oxel, slice);
}
