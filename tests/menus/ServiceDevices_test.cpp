// Which device each slice of the service loop serves, seen on the devices of a machine singleton.
#include "MenuHostRig.h"

#include "ServiceDevices.h"
#include "fsm/RecordingMotor.h"
#include "machine/OxelCamera.h"
#include "machine/OxelFan.h"
#include "machine/OxelTempSense.h"
#include "menus/SupportFileMenu.h"

#include <string>

namespace {

using namespace ServiceSlices;

// The singleton holds every device a slice reaches; the menu host shows the support-file menu,
// whose 2 Hz slice moves its machine on. Each device's slice leaves a mark the test reads: the
// drive counts its slices, the actuator's reply wait and the configuration's write-back count
// go down, the temperature query takes the clock's time and the menu's machine leaves its first
// state. The LCD's, the camera's and the fan's slices do nothing a test can see.
class ServiceDevicesTest : public MenuHostTest {
protected:
    void SetUp() override
    {
        MenuHostTest::SetUp();
        Oxel& oxel = instance.oxel();
        oxel.motor = &motor;
        oxel.lcd = &lcd;
        oxel.camera = &camera;
        oxel.fan = &fan;
        oxel.menu = &host;
        oxel.tempSense = &tempSense;
        tempSense.secondsNow = [] { return int64_t(1000); };
        select(4);
        key(ENTER);
        key(ENTER);
        ASSERT_EQ(currentName(), "SupportFileMenu");
        fileMenu = static_cast<SupportFileMenu*>(host.currentMenu());
    }

    // The devices whose marks `slice` leaves, from a fresh start of every mark, in the order of
    // the singleton's members.
    std::string devicesServedBy(Slice slice)
    {
        motor.slices = 0;
        actuator.replyWait = WAIT;
        Config::dirty = WAIT;
        tempSense.lastQuery = 0;
        fileMenu->state = 1;
        ServiceDevices::run(instance.oxel(), slice);
        std::string served;
        if (motor.slices != 0)
            served += " motor";
        if (actuator.replyWait != WAIT)
            served += " actuator";
        if (fileMenu->state != 1)
            served += " menu";
        if (Config::dirty != WAIT)
            served += " config";
        if (tempSense.lastQuery != 0)
            served += " temperatures";
        return served;
    }

    // More slices than one, so that one slice neither sends nor writes anything.
    static constexpr int WAIT = 5;
    RecordingMotor motor;
    OxelCamera camera{QStringLiteral("camera")};
    OxelFan fan{QStringLiteral("fan")};
    OxelTempSense tempSense{QStringLiteral("temperatures")};
    SupportFileMenu* fileMenu = nullptr;
};

TEST_F(ServiceDevicesTest, EachSliceServesItsOwnDevice)
{
    const struct {
        Slice slice;
        const char* served;
    } cases[] = {
        {MOTOR, " motor"}, {LCD, ""},       {CAMERA, ""},          {ACTUATOR, " actuator"},
        {FAN, ""},         {MENU, " menu"}, {CONFIG, " config"}, {TEMPERATURE, " temperatures"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(devicesServedBy(c.slice), c.served) << c.slice;
}

}  // namespace
