// Machine tests that take images: the machine rig with the camera set up on the simulated sensor
// and frame store, the temperatures, and the scene in the rotor.
#pragma once

#include "MachineRig.h"

#include "camera/SimGpioTree.h"
#include "machine/Gpio.h"
#include "machine/I2cBus.h"
#include "machine/OxelTempSense.h"
#include "platform/I2cDev.h"
#include "platform/Platform.h"
#include "platform/sim/SimCameraDevices.h"
#include "scene/RotorScene.h"

#include <QElapsedTimer>

#include <mutex>
#include <vector>

class CameraMachineRig : public MachineRig {
protected:
    void SetUp() override
    {
        MachineRig::SetUp();
        frameStore().faults = {};
        ASSERT_TRUE(SimGpioTree::create());
        takeImage.init(47, Gpio::OUT, Gpio::LOW);
        cameraReset.init(53, Gpio::OUT, Gpio::LOW);
        toIdle.init(48, Gpio::OUT, Gpio::LOW);
        cameraError.init(54, Gpio::IN, Gpio::LOW);
        i2c.setDevice(QStringLiteral("/dev/i2c-0"));
        i2c.init();
        QObject::connect(&camera, &OxelCamera::fault, &camera,
                         [this](e_fault code, const QString&) {
                             std::lock_guard locker(cameraFaultLock);
                             cameraFaultCodes.push_back(int(code));
                         },
                         Qt::DirectConnection);
        ASSERT_TRUE(camera.init(&config, &i2c, &takeImage, &cameraReset, &toIdle, &cameraError));
        // The camera's waits pass no time.
        camera.setSleep([](int) {});
        oxel.oxel().tempSense = &tempSense;
    }
    void TearDown() override
    {
        camera.abortImageAcquisition();
        camera.wait();
        frameStore().faults = {};
        MachineRig::TearDown();
    }

    static SimFrameStore& frameStore() { return SimCameraDevices::instance().frameStore; }
    std::vector<int> cameraFaults()
    {
        std::lock_guard locker(cameraFaultLock);
        return cameraFaultCodes;
    }
    // Ticks `machine` until it is done (its exit code) or, with the camera working on its own
    // thread, a generous real time has passed (-1).
    static int tickToEnd(FsmBase& machine, e_msg msg = NO_MSG)
    {
        QElapsedTimer timer;
        timer.start();
        int exitCode = -1;
        while (timer.elapsed() < BOARD_WAIT_MS) {
            if (machine.fsm(msg, exitCode) == FsmBase::FSM_DONE)
                return exitCode;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }

    Gpio takeImage{QStringLiteral("gpTakeImg")};
    Gpio cameraReset{QStringLiteral("gpCamRst")};
    Gpio toIdle{QStringLiteral("gpToIdle")};
    Gpio cameraError{QStringLiteral("gpCamErr")};
    I2cBus i2c{QStringLiteral("i2c0"), Platform::makeI2cDev()};
    OxelTempSense tempSense{QStringLiteral("temps")};
    RotorScene scene;
    std::mutex cameraFaultLock;
    std::vector<int> cameraFaultCodes;
};
