// The machine singleton: program-wide constants, the start-up sequence and the objects the
// machines reach through it.
#include "Oxel.h"

#include "Keyboard.h"
#include "Log.h"
#include "OxelKeys.h"
#include "OxelMenu.h"
#include "menus/MenuBase.h"
#include "ifinder/PlanePool.h"
#include "machine/FaultHandler.h"
#include "machine/Gpio.h"
#include "machine/I2cBus.h"
#include "machine/LanguageHandler.h"
#include "machine/MachineInfo.h"
#include "machine/OxelActuator.h"
#include "machine/OxelButtonsIO.h"
#include "machine/OxelButtonsMotor.h"
#include "machine/OxelCamera.h"
#include "machine/OxelFan.h"
#include "machine/OxelGlobalError.h"
#include "machine/OxelLamp.h"
#include "machine/OxelLid.h"
#include "machine/OxelPreferences.h"
#include "machine/OxelTempSense.h"
#include "machine/SystemInfo.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/link/AcmPort.h"
#include "machine/link/PacketLink.h"
#include "machine/motor/Motor.h"
#include "oxeldata/MachineData.h"
#include "printer/OxelPrinter.h"

const QString Oxel::NAND_PATH = QStringLiteral("/");
const QString Oxel::INTERNAL_USB_PATH = QStringLiteral("/mnt/storage/");
const QString Oxel::EXTERNAL_USB_PATH = QStringLiteral("/mnt/usbstick/");
// NAND_PATH is defined earlier in this file, so it is already built when this runs: "/" +
// "root/data/" gives "/root/data/", the same text as DATA_STORAGE_PATH.
const QString Oxel::IMAGE_STORAGE_PATH = Oxel::NAND_PATH + QStringLiteral("root/data/");
const QString Oxel::DATA_STORAGE_PATH = Oxel::NAND_PATH + QStringLiteral("root/data/");
const QString Oxel::CONFIG_PATH = Oxel::NAND_PATH + QStringLiteral("root/config/");
const QString Oxel::LOG_FILE_PATH = Oxel::INTERNAL_USB_PATH;
const QString Oxel::IO_BOARD_MIN_SW_VERSION = QStringLiteral("0.09");
const QString Oxel::IO_BOARD_NEW_INTERFACE_SW_VERSION = QStringLiteral("1.10");
const QString Oxel::MOTOR_BOARD_MIN_SW_VERSION = QStringLiteral("0.10");
// This is filled during static initialisation, before main runs, and points to whatever list
// Config::programSources() returns.
ConfigSource* const* const Oxel::configFileList = Config::programSources();

Oxel* Oxel::m_pInstance = nullptr;

namespace {

// Gives lower-case hexadecimal with no "0x" prefix, for log lines: a pointer of 0x1f40 gives
// "1f40" and null gives "0".
QString hexAddress(const void* pointer)
{
    return QString::number(quintptr(pointer), 16);
}

}  // namespace

// m_pInstance is set only once the constructor, and so the whole start-up, has returned; a call
// made during start-up still finds null.
Oxel* Oxel::Instance()
{
    if (!m_pInstance)
        m_pInstance = new Oxel();
    return m_pInstance;
}

// ownsMembers stays false, so the destructor frees nothing, not even the config given here; the
// records and the plane pool are still built.
Oxel::Oxel(Config* config_)
    : config(config_), sampleData(DATA_STORAGE_PATH), postData(DATA_STORAGE_PATH),
      planePool(std::make_shared<Img::PlanePool>())
{
    setObjectName(QStringLiteral("Oxel"));
}

Oxel::Oxel()
    : QObject(nullptr), sampleData(DATA_STORAGE_PATH), postData(DATA_STORAGE_PATH),
      planePool(std::make_shared<Img::PlanePool>()), ownsMembers(true)
{
    LOG_TRACE_BEGIN();
    setObjectName(QStringLiteral("Oxel"));
    initPtr();

    // This is connected before any link or drive is set up, since setupMotorLink and initJuxBoards
    // emit fault, and Qt drops a signal that has no receiver.
    faultHandler = FaultHandler::Instance();
    connect(this, &Oxel::fault, faultHandler, &FaultHandler::generalFault);

    // The configuration is loaded before the links because setupMotorLink reads motor.type from
    // it.
    config = new Config();
    config->init(configFileList);
    LOG_CON(LogLevel::TRACE, QStringLiteral("config addr = %1").arg(hexAddress(config)));

    // setupUsbPorts fills sioPortStr and motorPortStr, which the two link set-ups then open, so
    // this order is required.
    setupUsbPorts();
    setupSioLink();
    setupMotorLink();
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("sioLink, motorLink = %1, %2").arg(hexAddress(sioLink), hexAddress(motorLink)));

    preferences = new OxelPreferences(QStringLiteral("prefs"));
    preferences->init(config);
    languageHandler = new LanguageHandler();
    languageHandler->init(preferences);
    // The LCD gets its link before init and shows the system-check screen before init() probes the
    // boards and builds the devices.
    lcd = new OxelLcd(QStringLiteral("lcd"));
    lcd->link = sioLink;
    lcd->init(preferences, languageHandler);
    lcd->display_SYSTEM_CHECK();
    lcd->update();

    init();
    LOG_TRACE_END();
}

Oxel::~Oxel()
{
    if (!ownsMembers)
        return;
    // The links' threads end once their ports' readers stop; only then may the devices whose
    // receivers they call go.
    for (AcmPort* port : {sioPort, motorPort})
        if (port)
            port->reader.stop();
    delete sioLink;
    delete motorLink;
    if (menu) {
        // The host deletes no menu of its own: the open ones and the main menu go here.
        menu->returnToMainMenu();
        delete menu->currentMenu();
    }
    // Deleting a null member does nothing, so members that start-up left unset, such as motorLink
    // or motorButtons without a motor board, need no check.
    delete menu;
    delete keyboard;
    delete keys;
    delete camera;
    delete printer;
    delete gpCamErr;
    delete gpToIdle;
    delete gpCamRst;
    delete gpTakeImg;
    delete i2cBus;
    delete motorButtons;
    delete ioButtons;
    delete globalError;
    delete lamp;
    delete lidLatch;
    delete lidSwitches;
    delete tempSense;
    delete fan;
    delete actuator;
    delete machineData;
    delete ioBoardInfo;
    delete motorBoardInfo;
    delete systemInfo;
    delete lcd;
    delete languageHandler;
    delete preferences;
    delete motor;
    delete sioPort;
    delete motorPort;
    // The configuration goes after every object that was handed it in start-up; faultHandler came
    // from FaultHandler::Instance() and is not deleted here.
    delete config;
}

void Oxel::initPtr()
{
    LOG_TRACE_BEGIN();
    // faultHandler is not reset here; the constructor assigns it right after this call.
    config = nullptr;
    sioPort = nullptr;
    sioLink = nullptr;
    motorPort = nullptr;
    motorLink = nullptr;
    globalError = nullptr;
    ioBoardInfo = nullptr;
    motorBoardInfo = nullptr;
    preferences = nullptr;
    languageHandler = nullptr;
    lcd = nullptr;
    actuator = nullptr;
    machineData = nullptr;
    systemInfo = nullptr;
    motor = nullptr;
    fan = nullptr;
    tempSense = nullptr;
    lidSwitches = nullptr;
    lidLatch = nullptr;
    i2cBus = nullptr;
    gpTakeImg = nullptr;
    gpCamRst = nullptr;
    gpToIdle = nullptr;
    gpCamErr = nullptr;
    camera = nullptr;
    printer = nullptr;
    ioButtons = nullptr;
    motorButtons = nullptr;
    lamp = nullptr;
    menu = nullptr;
    keyboard = nullptr;
    keys = nullptr;
    LOG_TRACE_END();
}

void Oxel::init()
{
    LOG_TRACE_BEGIN();
    // The serial number falls back to a fixed text when mfg.serialNo.machine is absent.
    QString serialNumber = config->stringValue(QStringLiteral("mfg.serialNo.machine"), QStringLiteral("9999999999999"));
    systemInfo = new SystemInfo(QStringLiteral("sys"), serialNumber);
    systemInfo->setLink(sioLink);
    systemInfo->init();

    // Only a motor board has its own identity to probe; otherwise motorBoardInfo stays null and
    // reaches MachineData as null.
    if (motorType == Motor::MotorBoard) {
        motorBoardInfo = new MachineInfo(QStringLiteral("motor"));
        motorBoardInfo->link = motorLink;
        motorBoardInfo->init();
        motorBoardInfo->probe();
    }
    ioBoardInfo = new MachineInfo(QStringLiteral("sio"));
    ioBoardInfo->link = sioLink;
    ioBoardInfo->init();
    ioBoardInfo->probe();

    machineData = new MachineData(DATA_STORAGE_PATH, config, systemInfo, ioBoardInfo, motorBoardInfo);
    // This runs after both probes because it reads their swVersion, and it fills ioBoardVersion,
    // which picks the button device further down.
    validateBoardSoftwareVersions();

    actuator = new OxelActuator(QStringLiteral("firg"));
    actuator->link = sioLink;
    actuator->init(config);

    fan = new OxelFan(QStringLiteral("fan"));
    fan->link = sioLink;
    fan->init();

    // The list always holds the I/O board's link and holds the motor board's only for motor type
    // 2; temperature sensing and the global error device both get it.
    QList<PacketLink*> boardLinks{sioLink};
    if (motorType == Motor::MotorBoard)
        boardLinks.append(motorLink);
    tempSense = new OxelTempSense(QStringLiteral("temp"));
    tempSense->links = boardLinks;
    tempSense->init();

    // The lid switches sit on the motor board when it drives the rotor; the latch is always on
    // the I/O board. A board's own lid report at start is lost while its port opens, so the
    // switches are asked once: until a report comes the lid reads open.
    lidSwitches = new OxelLid(QStringLiteral("lidSwitches"));
    lidSwitches->link = motorType == Motor::MotorBoard ? motorLink : sioLink;
    lidSwitches->init();
    lidSwitches->query();
    lidLatch = new OxelLid(QStringLiteral("lidLatch"));
    lidLatch->link = sioLink;
    lidLatch->init();

    lamp = new OxelLamp(QStringLiteral("lamp"));
    lamp->setLink(sioLink);
    lamp->init();

    globalError = new OxelGlobalError(QStringLiteral("globalerr"));
    globalError->links = boardLinks;
    globalError->init(898);

    // Versions compare as decimal numbers: an I/O board at "1.05" gives 1.05 < 1.10 and gets
    // OxelButtonsIO, while "1.10" or later gets OxelButtonsMotor. An empty ioBoardVersion reads as
    // 0 and takes the older class.
    const float ioVersion = ioBoardVersion.toFloat();
    const float keyIdVersion = IO_BOARD_NEW_INTERFACE_SW_VERSION.toFloat();
    LOG_CON(LogLevel::TRACE, QStringLiteral("ioBoardVersion.toFloat(), IO_BOARD_NEW_INTERFACE_SW_VERSION.toFloat() = %1, %2")
                                 .arg(ioVersion)
                                 .arg(keyIdVersion));
    if (ioVersion < keyIdVersion)
        ioButtons = new OxelButtonsIO(QStringLiteral("IObutt"));
    else
        ioButtons = new OxelButtonsMotor(QStringLiteral("IObutt"));
    ioButtons->setLink(sioLink);
    ioButtons->init();
    // Motor board buttons exist only with a motor board; otherwise motorButtons stays null.
    if (motorType == Motor::MotorBoard) {
        motorButtons = new OxelButtonsMotor(QStringLiteral("Motorbutt"));
        motorButtons->setLink(motorLink);
        motorButtons->init();
    }

    // sampleData was built in the member initialisers without a configuration and receives it only
    // here.
    sampleData.config = config;

    // The bus and the four lines are set up before the camera, whose init takes all of them.
    i2cBus = new I2cBus(QStringLiteral("i2c0"));
    i2cBus->setDevice(QStringLiteral("/dev/i2c-0"));
    i2cBus->init();

    gpTakeImg = new Gpio(QStringLiteral("gpTakeImg"));
    gpCamRst = new Gpio(QStringLiteral("gpCamRst"));
    gpToIdle = new Gpio(QStringLiteral("gpToIdle"));
    gpCamErr = new Gpio(QStringLiteral("gpCamErr"));
    gpTakeImg->init(47, Gpio::OUT, Gpio::LOW);
    gpCamRst->init(53, Gpio::OUT, Gpio::LOW);
    gpToIdle->init(48, Gpio::OUT, Gpio::LOW);
    // gpCamErr is the only input; the three outputs start low.
    gpCamErr->init(54, Gpio::IN, Gpio::LOW);

    checkStorage();

    printer = new OxelPrinter();
    printer->link = sioLink;
    // The print speed falls back to "LOW" when printer.speed is absent.
    printer->init(preferences, languageHandler, config->stringValue(QStringLiteral("printer.speed"), QStringLiteral("LOW")));

    camera = new OxelCamera(QStringLiteral("camera"));
    camera->init(config, i2cBus, gpTakeImg, gpCamRst, gpToIdle, gpCamErr);

    keys = new OxelKeys();
    keys->initialize();
    keyboard = new Keyboard();
    keyboard->initialize();
    // The menu host keeps the address of the sampleData member, which stays valid for as long as
    // this instance lives; the menu is built last, after the LCD it draws on.
    menu = new OxelMenu();
    menu->initialize(lcd, &sampleData);
    LOG_TRACE_END();
}
