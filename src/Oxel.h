// The machine singleton: program-wide constants and the objects the machines reach through it.
#pragma once

#include "machine/Fault.h"
#include "oxeldata/PostData.h"
#include "oxeldata/SampleData.h"

#include <QObject>
#include <QString>

#include <memory>

class AcmPort;
class Config;
class ConfigSource;
class FaultHandler;
class Gpio;
class I2cBus;
class Keyboard;
class LanguageHandler;
class MachineData;
class MachineInfo;
class Motor;
namespace Img {
class PlanePool;
}

class OxelActuator;
class OxelButtons;
class OxelCamera;
class OxelFan;
class OxelGlobalError;
class OxelKeys;
class OxelLamp;
class OxelLcd;
class OxelLid;
class OxelMenu;
class OxelPreferences;
class OxelPrinter;
class OxelTempSense;
class PacketLink;
class SystemInfo;

// The one machine object. Paths are the instrument's own; users place them under the path root
// with PathRoot::map when they open a file.
class Oxel : public QObject {
    Q_OBJECT
public:
    static const QString NAND_PATH;
    static const QString INTERNAL_USB_PATH;
    static const QString EXTERNAL_USB_PATH;
    static const QString IMAGE_STORAGE_PATH;
    static const QString DATA_STORAGE_PATH;
    static const QString CONFIG_PATH;
    static const QString LOG_FILE_PATH;
    static const QString IO_BOARD_MIN_SW_VERSION;
    // From this I/O board software on, keys arrive as key id and state (packet 961).
    static const QString IO_BOARD_NEW_INTERFACE_SW_VERSION;
    static const QString MOTOR_BOARD_MIN_SW_VERSION;
    // The configuration files in the order they are tried, ending with null.
    static ConfigSource* const* const configFileList;

    // Image scale in pixels per millimetre when "camera.tube.ppm" is absent.
    static constexpr int DEFAULT_PPM = 44;
    // Hold time in seconds given with the rotor's go-to-home-position command.
    static constexpr int DEFAULT_HOME_HOLD_TIME = 5;
    // Least free memory in kB.
    static constexpr int MIN_FREE_DRAM_MEM = 1000;
    // Least free space in kB of the three storage locations.
    static constexpr int MIN_FREE_INT_USB_SPACE = 2800;
    static constexpr int MIN_FREE_EXT_USB_SPACE = 2800;
    static constexpr int MIN_FREE_NAND_SPACE = 2800;
    // Board ids as the boards report them; the links of these boards carry the same ids.
    static constexpr int ioBoardId = 4;
    static constexpr int juxMotorBoardId = 5;

    // The one instance: the first call builds it, running the whole start-up sequence (boards,
    // rotor drive, devices, records) on the calling thread, which must be the main thread before
    // any other thread exists; later calls return it. A test may install an instance of its own.
    static Oxel* Instance();

    // Deletes what start-up created, links stopped first; a test instance deletes nothing.
    ~Oxel() override;

    // The board links and board checks of the start-up, called by the constructor and init().
    // Fills sioPortStr and motorPortStr from the boards' identity replies on the "ttyACM*" nodes.
    void setupUsbPorts();
    // Opens the I/O board's port and link (link id 4); fault 409 when the port does not open.
    void setupSioLink();
    // Reads motor.type (default 1) and creates the rotor drive; fault 800 for an unknown type.
    // Without a drive, `motor` is the absent-drive stand-in, so callers never meet null.
    void setupMotorLink();
    void initPMDBoards();
    // Opens the motor board's port and link (link id 5) on `portPath` and, when it opened, the
    // motor board drive; fault 282 otherwise.
    void initJuxBoards(QString portPath);
    // Writes the board's version as "%d.%02d" into `versionText`; true when it reaches `minimum`
    // as a number, else raises `fault` and returns false.
    bool validateBoardSoftwareVersion(const QString& boardName, MachineInfo* info, const QString& minimum,
                                      const e_fault& fault, QString& versionText);
    // The I/O board's software, and the motor board's when motorType is 2.
    void validateBoardSoftwareVersions();

    // Raises `faultInvalid` when nothing is mounted at `path`, else `faultLow` when its free space
    // is below `minimumKB`.
    void validateStorage(QString path, long minimumKB, e_fault faultLow, e_fault faultInvalid);
    // The internal USB storage (516 invalid, 519 low), the USB stick (517, 520) and the flash root
    // (518 both), each checked whatever the others gave.
    void checkStorage();
    // True when a mount point of the kernel's mount table begins with the stick's ("/mnt/usbstick").
    static bool externalUSBExists();

    // The devices, records and services every machine reaches, created by start-up; a test
    // instance holds only what the test sets.
    FaultHandler* faultHandler = nullptr;
    Config* config = nullptr;
    AcmPort* sioPort = nullptr;
    PacketLink* sioLink = nullptr;
    // The motor board's port and link; null unless motorType is 2.
    AcmPort* motorPort = nullptr;
    PacketLink* motorLink = nullptr;
    OxelGlobalError* globalError = nullptr;
    MachineInfo* ioBoardInfo = nullptr;
    MachineInfo* motorBoardInfo = nullptr;
    OxelPreferences* preferences = nullptr;
    LanguageHandler* languageHandler = nullptr;
    OxelLcd* lcd = nullptr;
    OxelActuator* actuator = nullptr;
    MachineData* machineData = nullptr;
    SystemInfo* systemInfo = nullptr;
    Motor* motor = nullptr;
    OxelFan* fan = nullptr;
    OxelTempSense* tempSense = nullptr;
    OxelLid* lidSwitches = nullptr;
    OxelLid* lidLatch = nullptr;
    I2cBus* i2cBus = nullptr;
    Gpio* gpTakeImg = nullptr;
    Gpio* gpCamRst = nullptr;
    Gpio* gpToIdle = nullptr;
    Gpio* gpCamErr = nullptr;
    OxelCamera* camera = nullptr;
    OxelPrinter* printer = nullptr;
    OxelButtons* ioButtons = nullptr;
    OxelButtons* motorButtons = nullptr;
    OxelLamp* lamp = nullptr;
    SampleData sampleData;
    PostData postData;
    // The colour planes the machines' tube analyses reuse; shared, so an analysis left to finish
    // after its machine has gone keeps the pool alive.
    std::shared_ptr<Img::PlanePool> planePool;
    OxelMenu* menu = nullptr;
    Keyboard* keyboard = nullptr;
    OxelKeys* keys = nullptr;

    // Modes from the configuration, set once by the start-up machine: the centrifuge burn-in
    // after a passed self test, auto-calibration on the reference articles, the label burn-in.
    bool burnIn = false;
    bool calibrationAuto = false;
    bool burnLabel = false;
    // Set when the self test is due again (by the top machine's self-test timer), cleared by the
    // idle machine.
    bool postDue = false;

    // The rotor drive fitted: 1 the motion chip, 2 the motor board.
    int motorType = 0;
    QString sioPortStr;
    QString motorPortStr;
    QString ioBoardVersion;
    QString motorBoardVersion;

signals:
    void fault(e_fault fault, QString moreInfo);

private:
    // The start-up sequence, first half: records, configuration, board links, rotor drive, the
    // preferences, texts and the LCD with its system-check screen; then init().
    Oxel();
    // Every owned-object pointer to null.
    void initPtr();
    // The start-up sequence, second half: board identities and checks, every device, the camera,
    // key devices, keyboard capture and menu host, in the fixed order of the instrument.
    void init();

    // An instance holding `config` and nothing else, for tests that set the members they need
    // without the instrument's start-up.
    explicit Oxel(Config* config);
    friend class OfflineOxel;
    friend class StartedOxel;

    // Set by the start-up constructor: the destructor deletes the members.
    bool ownsMembers = false;

    static Oxel* m_pInstance;
};
