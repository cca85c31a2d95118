// The camera: sensor set-up over I2C, exposure through GPIO pulses, rows read over SPI.
#pragma once

#include "machine/Fault.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class Config;
class Gpio;
class I2cBus;
class RawImage;
class SpiDev;

// One acquisition per run of the camera's own thread: pulse the sensor to idle, write and verify
// its registers for the image type, pulse the take-image line twice with a two-second wait after
// each pulse, then read the frame's rows over SPI into the caller's frame and save it. The main
// thread starts a run, polls the status flags and may ask for an abort at any time. Faults go
// out on the camera's own fault signal.
class OxelCamera : public QObject {
    Q_OBJECT
public:
    // Pixels the SPI device delivers for every sensor row, whatever the frame.
    static constexpr int CAMERA_ROW_LENGTH = 2592;
    // Pixels per SPI read: a row takes exactly nine reads.
    static constexpr int READ_CHUNK = 288;
    // The exposure and acquisition waits: this many steps of WAIT_STEP_MS each.
    static constexpr int WAIT_STEPS = 20;
    static constexpr int WAIT_STEP_MS = 100;
    static constexpr int SENSOR_ADDRESS = 0x5D;
    static constexpr int SENSOR_IDENTITY = 0x1801;
    static constexpr unsigned char SHUTTER_WIDTH_REGISTER = 0x09;
    static QString spiDevice() { return QStringLiteral("/dev/spidev0.1"); }

    // Waits `milliseconds` on the calling thread. Every wait of the camera goes through one.
    using Sleep = std::function<void(int milliseconds)>;
    using RegisterSet = QMap<int, unsigned short>;

    // A camera on the platform's SPI device.
    explicit OxelCamera(const QString& name);
    OxelCamera(const QString& name, std::unique_ptr<SpiDev> spi);
    // Asks a running acquisition to abort and waits for its thread.
    ~OxelCamera() override;

    // Replaces the wait (a sleep of the machine clock by default, so the exposure waits keep the
    // time scale of every other wait); only while no acquisition runs.
    void setSleep(Sleep sleep);

    // Stores configuration, bus and lines, then sets the sensor up; its result.
    bool init(Config* config, I2cBus* bus, Gpio* takeImage, Gpio* cameraReset, Gpio* toIdle, Gpio* cameraError);
    bool initializeCamera();
    void i2cDefaultParameters();
    bool i2cInitialize();
    bool i2cConfigureCamera();
    bool i2cSetExposure(int imageType);
    bool i2cWriteCameraParams(RegisterSet set);
    void setTubeShutterWidth(int width);
    int getTubeShutterWidth() const;
    // The SPI settings of every transfer: mode 2, most significant bit first, 8-bit words and
    // `speed` in Hz, for the next acquisition; only while none runs. Always true.
    bool spiInit(int speed);
    bool reset();
    bool applyExposure();
    bool triggerImageAcquisition();

    // Starts one acquisition into `image`, or refuses while one runs. The frame must stay alive
    // and untouched until the run has ended.
    void acquireImage(QString fileName, RawImage* image, int imageType, bool save);
    void abortImageAcquisition();
    bool imageAcquisitionComplete() const { return acquisitionComplete.load(std::memory_order_acquire); }
    bool imageAcquisitionAborted() const { return acquisitionAborted.load(std::memory_order_acquire); }
    bool imageTransferComplete() const { return transferComplete.load(std::memory_order_acquire); }
    bool imageSaveComplete() const { return saveComplete.load(std::memory_order_acquire); }
    bool imageSaveSuccessful() const { return saveSuccessful.load(std::memory_order_acquire); }
    // Whether an acquisition's thread is running.
    bool isRunning() const { return running.load(std::memory_order_acquire); }
    // Waits until the current acquisition, if any, has ended.
    void wait();

    // The service loop's 10 Hz slice: the camera has nothing to do in it.
    void slice_10Hz() {}

    const RegisterSet& gainSet() const { return gainParams; }
    const RegisterSet& blackLevelSet() const { return blackLevelParams; }
    const RegisterSet& tubeExposureSet() const { return tubeExposureParams; }
    const RegisterSet& labelExposureSet() const { return labelExposureParams; }

signals:
    void fault(e_fault code, QString moreInfo);

private:
    void run();
    void abortAcquisition();
    void setAcquisitionParams(QString fileName, RawImage* image, int imageType, bool save);
    bool pulse(Gpio* line);
    // Counts down one wait; false when an abort was asked for.
    bool waitSteps(int& remaining, bool exposure);
    bool initializeTransfer();
    bool spiOpen();
    void selectCameraRow(int row);
    void transferOneRow(int row);
    void endTransfer();
    bool spiClose();

    QString name;
    Config* configuration = nullptr;

    std::atomic<bool> acquisitionComplete{false};
    std::atomic<bool> acquisitionAborted{false};
    std::atomic<bool> transferComplete{false};
    std::atomic<bool> saveComplete{false};
    std::atomic<bool> saveSuccessful{false};
    std::atomic<bool> abortRequest{false};
    std::atomic<bool> running{false};

    int imageAcquisitionTime = WAIT_STEPS;
    int imageExposureTime = WAIT_STEPS;
    RawImage* frame = nullptr;
    bool saveImage = false;
    QString fileName;
    int imageType = 0;
    int currentRow = 0;
    int endRow = 0;
    int rowSettleDelay = 1;
    int bitSumErrorCount = 0;

    RegisterSet gainParams;
    RegisterSet blackLevelParams;
    RegisterSet tubeExposureParams;
    RegisterSet labelExposureParams;
    QMap<int, QString> registerNames;

    quint32 spiSpeed = 2000000;
    quint8 spiMode = 2;
    quint8 spiLsbFirst = 0;
    quint8 spiBitsPerWord = 0;
    std::unique_ptr<SpiDev> spi;
    std::array<quint8, 2 * READ_CHUNK> readBuffer{};

    Gpio* takeImage = nullptr;
    Gpio* cameraReset = nullptr;
    Gpio* toIdle = nullptr;
    Gpio* cameraError = nullptr;
    I2cBus* i2cBus = nullptr;

    Sleep sleep;
    std::thread thread;
};
