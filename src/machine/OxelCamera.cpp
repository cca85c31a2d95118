// The camera: one acquisition per run of its thread, and the flags the machines poll.
#include "machine/OxelCamera.h"

#include "Log.h"
#include "Tools.h"
#include "fsm/MachineClock.h"
#include "ifinder/RawImage.h"
#include "platform/Platform.h"
#include "platform/SpiDev.h"

// The SPI device comes from the platform; the delegated constructor below owns it from then on.
OxelCamera::OxelCamera(const QString& name) : OxelCamera(name, Platform::makeSpiDev())
{
}

// The default wait sleeps on the machine clock; setSleep can replace it, and pulse, waitSteps and
// every other camera wait go through it.
OxelCamera::OxelCamera(const QString& name, std::unique_ptr<SpiDev> spiDevice)
    : name(name), spi(std::move(spiDevice)),
      sleep([](int milliseconds) { MachineClock::instance().sleep(std::chrono::milliseconds(milliseconds)); })
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
}

OxelCamera::~OxelCamera()
{
    // The abort request comes first, so a run still in its waits or its row loop returns at its
    // next check; without it the join could last through both two-second waits and the whole
    // transfer.
    abortImageAcquisition();
    wait();
}

void OxelCamera::setSleep(Sleep newSleep)
{
    sleep = std::move(newSleep);
}

void OxelCamera::wait()
{
    // Joining a thread that was never started or was already joined throws std::system_error, so
    // this check lets wait be called any number of times.
    if (thread.joinable())
        thread.join();
}

void OxelCamera::setAcquisitionParams(QString name, RawImage* image, int type, bool save)
{
    DPRINTF(LogLevel::ALL, "%s", "");
    fileName = name;
    frame = image;
    imageType = type;
    saveImage = save;
}

void OxelCamera::acquireImage(QString name, RawImage* image, int type, bool save)
{
    LOG_TRACE_BEGIN();
    DPRINTF(LogLevel::ALL, ": begin\n");
    // running is cleared by the thread only after run returns, so a finished run is refused here
    // only until that store, and then collected by wait.
    if (isRunning()) {
        LOG_FILE(LogLevel::WARN, QStringLiteral("FAIL: image acquisition already active"));
    } else {
        // The previous run has ended; its thread is collected before the next one starts.
        wait();
        setAcquisitionParams(name, image, type, save);
        // The flags are cleared before running is set and the thread starts, so a poller never
        // reads the previous run's results as this run's.
        acquisitionAborted.store(false, std::memory_order_release);
        acquisitionComplete.store(false, std::memory_order_release);
        transferComplete.store(false, std::memory_order_release);
        saveComplete.store(false, std::memory_order_release);
        abortRequest.store(false, std::memory_order_release);
        running.store(true, std::memory_order_release);
        // A new thread on Linux inherits the priority of the thread that starts it.
        thread = std::thread([this] {
            run();
            running.store(false, std::memory_order_release);
        });
    }
    DPRINTF(LogLevel::ALL, ": end\n");
    LOG_TRACE_END();
}

void OxelCamera::abortImageAcquisition()
{
    // Only the flag is set: the thread sees it after setup, after each wait step, after
    // initializeTransfer and after each row.
    abortRequest.store(true, std::memory_order_release);
}

void OxelCamera::abortAcquisition()
{
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("Aborting camera acquisition"));
    // The caller's frame is emptied, so an aborted run leaves no partial image behind.
    frame->clear();
    if (spi->isOpen() && !spiClose())
        LOG_FILE(LogLevel::ERROR, QStringLiteral("Failed to close spi"));
    acquisitionAborted.store(true, std::memory_order_release);
}

bool OxelCamera::waitSteps(int& remaining, bool exposure)
{
    // remaining is the member itself and is counted down to zero, so with 20 steps of 100 ms each
    // wait lasts 2 s, and an abort is seen within one step.
    while (remaining > 0) {
        if (exposure) {
            DPRINTF(LogLevel::ALL, ": imageExposureTime = %d\n", remaining);
            LOG_FILE(LogLevel::TRACE, QStringLiteral("imageExposureTime = %1").arg(remaining));
        } else {
            LOG_CON_FILE(LogLevel::ALL, QStringLiteral("imageAcquisitionTime = %1").arg(remaining));
        }
        sleep(WAIT_STEP_MS);
        --remaining;
        if (abortRequest.load(std::memory_order_acquire))
            return false;
    }
    return true;
}

void OxelCamera::run()
{
    LOG_TRACE_BEGIN();
    DPRINTF(LogLevel::ALL, ": begin\n");
    // Both counts are reset here because waitSteps leaves them at zero after each run.
    imageExposureTime = WAIT_STEPS;
    imageAcquisitionTime = WAIT_STEPS;

    if (!reset()) {
        LOG_FILE(LogLevel::ERROR, QStringLiteral("Failed to reset camera."));
        return abortAcquisition();
    }
    if (!i2cConfigureCamera()) {
        LOG_FILE(LogLevel::ERROR, QStringLiteral("Failed to configure camera."));
        return abortAcquisition();
    }
    if (!i2cSetExposure(imageType)) {
        LOG_FILE(LogLevel::ERROR, QStringLiteral("Failed to set camera exposure."));
        return abortAcquisition();
    }
    if (!applyExposure()) {
        LOG_FILE(LogLevel::ERROR, QStringLiteral("Failed to apply camera exposure."));
        return abortAcquisition();
    }
    // The set-up steps never check the flag, so one check here catches an abort asked for during
    // them.
    const bool abortAsked = abortRequest.load(std::memory_order_acquire);
    LOG_FILE(LogLevel::TRACE, QStringLiteral("Abort Acquisition value: %1").arg(abortAsked ? 1 : 0));
    LOG_FILE(LogLevel::TRACE, QStringLiteral("Acquisition Aborted  value: %1").arg(imageAcquisitionAborted() ? 1 : 0));
    if (abortAsked)
        return abortAcquisition();
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral(": Setup complete"));

    if (!waitSteps(imageExposureTime, true))
        return abortAcquisition();
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Exposure complete"));
    if (!triggerImageAcquisition()) {
        LOG_FILE(LogLevel::ERROR, QStringLiteral("Failed to trigger acquistition."));
        return abortAcquisition();
    }
    if (!waitSteps(imageAcquisitionTime, false))
        return abortAcquisition();
    // Set before the transfer: it means only that both waits have ended, not that the frame has
    // been read.
    acquisitionComplete.store(true, std::memory_order_release);
    LOG_FILE(LogLevel::ALL, QStringLiteral("acquisition complete"));

    const bool ready = initializeTransfer();
    // An abort wins over the result of initializeTransfer, whether that succeeded or failed.
    if (abortRequest.load(std::memory_order_acquire))
        return abortAcquisition();
    // On this path neither transferComplete nor acquisitionAborted becomes true.
    if (!ready) {
        if (spi->isOpen())
            spiClose();
        LOG_FILE(LogLevel::ERROR, QStringLiteral("FAILED to initialize image transfer."));
        LOG_TRACE_END();
        return;
    }
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("transfer row first/last = %1/%2").arg(currentRow).arg(endRow));
    // currentRow and endRow come from initializeTransfer; checking after each row means at most
    // one more row is read once an abort is asked for.
    while (currentRow < endRow) {
        transferOneRow(currentRow);
        ++currentRow;
        if (abortRequest.load(std::memory_order_acquire))
            return abortAcquisition();
    }
    endTransfer();
    transferComplete.store(true, std::memory_order_release);
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("transfer complete"));

    // Any bit sum error raises fault 315 and aborts, clearing the frame even though
    // transferComplete is already true.
    if (bitSumErrorCount > 0) {
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("bit sum error count = %1").arg(bitSumErrorCount));
        emit fault(e_fault(315), LOC_FULL);
        return abortAcquisition();
    }
    // saveComplete becomes true only when a save was asked for; saveSuccessful carries the
    // writer's result.
    if (saveImage) {
        // A frame cut short by a failed read is refused by the writer, which then leaves no file.
        saveSuccessful.store(frame->writeFile(fileName), std::memory_order_release);
        saveComplete.store(true, std::memory_order_release);
        DPRINTF(LogLevel::ALL, ": saving file complete\n");
    }
    DPRINTF(LogLevel::ALL, ": end\n");
    LOG_TRACE_END();
}
