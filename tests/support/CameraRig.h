// A camera on simulated devices under a fresh path root, with its waits taking no time.
#pragma once

#include "camera/SimGpioTree.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "machine/Gpio.h"
#include "machine/I2cBus.h"
#include "machine/OxelCamera.h"
#include "machine/config/Config.h"
#include "platform/I2cDevSim.h"
#include "platform/PathRoot.h"
#include "platform/SpiDevSim.h"
#include "platform/sim/SimFrameStore.h"
#include "platform/sim/SimI2cBus.h"
#include "platform/sim/SimImageSensor.h"
#include "support/ScopedRoot.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The camera's lines, bus and SPI frame store as the machine singleton sets them up, all
// simulated; every fault the camera or its bus raises is recorded with its code. Build the
// camera with start() after setting any switch that initialisation should meet.
class CameraRig {
public:
    // The default windows of the tube and calibration-label images.
    static constexpr short TUBE_ROW = 850, TUBE_COL = 0, TUBE_HEIGHT = 200, TUBE_WIDTH = 2592;
    static constexpr short LABEL_ROW = 740, LABEL_COL = 1200, LABEL_HEIGHT = 400, LABEL_WIDTH = 836;

    explicit CameraRig(SimSpiDevice* spiDevice = nullptr)
        : takeImage(QStringLiteral("gpTakeImg")), cameraReset(QStringLiteral("gpCamRst")),
          toIdle(QStringLiteral("gpToIdle")), cameraError(QStringLiteral("gpCamErr"))
    {
        Config().clean();
        SimGpioTree::create();
        bus.attach(SimImageSensor::ADDRESS, &sensor);
        i2c = std::make_unique<I2cBus>(QStringLiteral("i2c0"), std::make_unique<I2cDevSim>(bus));
        QObject::connect(i2c.get(), &I2cBus::fault, [this](e_fault code, const QString&) { record(code); });
        spi = spiDevice ? spiDevice : &frameStore;
    }
    // The camera (and any run of its thread) goes first, while what it reports to still exists.
    ~CameraRig()
    {
        camera.reset();
        Config().clean();
    }

    // Lines, bus and camera as at start-up; the result of the camera's init.
    bool start()
    {
        takeImage.init(47, Gpio::OUT, Gpio::LOW);
        cameraReset.init(53, Gpio::OUT, Gpio::LOW);
        toIdle.init(48, Gpio::OUT, Gpio::LOW);
        cameraError.init(54, Gpio::IN, Gpio::LOW);
        i2c->setDevice(QStringLiteral("/dev/i2c-0"));
        i2c->init();
        camera = std::make_unique<OxelCamera>(QStringLiteral("camera"),
                                              std::make_unique<SpiDevSim>(*spi, OxelCamera::spiDevice()));
        camera->setSleep([this](int ms) { waits.push_back(ms); });
        QObject::connect(camera.get(), &OxelCamera::fault, camera.get(),
                         [this](e_fault code, const QString&) { record(code); }, Qt::DirectConnection);
        return camera->init(&config, i2c.get(), &takeImage, &cameraReset, &toIdle, &cameraError);
    }

    // One whole acquisition into `frame`, saved at `file` when asked.
    void acquire(RawImage& frame, int imageType, bool save = true)
    {
        camera->acquireImage(file, &frame, imageType, save);
        camera->wait();
    }

    // Publishes `scene` as the scene file that the frame store reads.
    static bool publish(RawImage& scene)
    {
        const QString path = PathRoot::map(SimFrameStore::sceneFile());
        QDir().mkpath(QFileInfo(path).path());
        return scene.writeFile(path);
    }

    // A picture with every 12-bit value spread over it, so a pixel read from a wrong row or
    // column, or with a wrong value, shows.
    static void paint(RawImage& frame)
    {
        frame.clear();
        for (int r = 0; r < frame.getHeight(); ++r)
            for (int c = 0; c < frame.getWidth(); ++c)
                frame.append((unsigned short)(((frame.getFirstRow() + r) * 2593 + (frame.getFirstCol() + c) * 7) & 0x0FFF));
        frame.setBayer(RawImage::bayerForWindow(frame.getFirstRow(), frame.getFirstCol()));
    }

    std::vector<int> faults() const
    {
        std::lock_guard<std::mutex> lock(faultLock);
        return faultCodes;
    }
    // How many of the waits were the 100 ms steps of the two long waits.
    int longWaitSteps() const { return int(std::count(waits.begin(), waits.end(), OxelCamera::WAIT_STEP_MS)); }

    ScopedRoot root;
    Config config;
    ImageEnvironment environment;
    SimI2cBus bus{QStringLiteral("/dev/i2c-0")};
    SimImageSensor sensor;
    SimFrameStore frameStore;
    SimSpiDevice* spi = nullptr;
    Gpio takeImage;
    Gpio cameraReset;
    Gpio toIdle;
    Gpio cameraError;
    QString file = root.path() + QStringLiteral("/image.raw");
    // The waits the camera asked for, in order.
    std::vector<int> waits;
    std::unique_ptr<I2cBus> i2c;
    std::unique_ptr<OxelCamera> camera;

private:
    void record(e_fault code)
    {
        std::lock_guard<std::mutex> lock(faultLock);
        faultCodes.push_back(int(code));
    }

    mutable std::mutex faultLock;
    std::vector<int> faultCodes;
};
