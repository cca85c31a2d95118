// The application object: start-up of the instrument and its 50 ms service loop.
#include "OxelApp.h"

#include "Log.h"
#include "Oxel.h"
#include "OxelMenu.h"
#include "ServiceSlices.h"
#include "ServiceTickLog.h"
#include "fsm/DeferredRelease.h"
#include "fsm/OxelFsm.h"
#include "machine/OxelActuator.h"
#include "machine/OxelCamera.h"
#include "machine/OxelFan.h"
#include "machine/OxelTempSense.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"
#include "platform/PathRoot.h"
#include "platform/Platform.h"

#include <QDir>
#include <QThread>
#include <QTimer>

#include <ctime>
#include <exception>

OxelApp::OxelApp(int& argc, char** argv) : QApplication(argc, argv)
{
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
    m_loop = std::make_unique<ServiceLoop>(static_cast<ServiceLoop::Driven&>(*this));
    m_tickLog = ServiceTickLog::fromEnvironment();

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
    switch (slice) {
    case ServiceSlices::MOTOR:
        m_oxel->motor->motorSlice_20Hz();
        break;
    case ServiceSlices::LCD:
        m_oxel->lcd->slice_10Hz();
        break;
    case ServiceSlices::CAMERA:
        m_oxel->camera->slice_10Hz();
        break;
    case ServiceSlices::ACTUATOR:
        m_oxel->actuator->slice_10Hz();
        break;
    case ServiceSlices::FAN:
        m_oxel->fan->slice_10Hz();
        break;
    case ServiceSlices::MENU:
        m_oxel->menu->menuSlice_2Hz();
        break;
    case ServiceSlices::CONFIG:
        m_oxel->config->slice_1Hz();
        break;
    case ServiceSlices::TEMPERATURE:
        m_oxel->tempSense->slice_1Hz();
        break;
    }
}
