// The machine singleton's board links and board software checks: which USB node is which board,
// the I/O board's link, the rotor drive of the configured type, the boards' minimum software.
#include "Oxel.h"

#include "Log.h"
#include "machine/AcmIdentify.h"
#include "machine/FaultHandler.h"
#include "machine/MachineInfo.h"
#include "machine/config/Config.h"
#include "machine/link/AcmPort.h"
#include "machine/link/PacketLink.h"
#include "machine/motor/AbsentMotor.h"
#include "machine/motor/Motor.h"

void Oxel::setupUsbPorts()
{
    LOG_TRACE_BEGIN();
    {
        // The identifier lives only in this block and is gone before the link set-ups open any
        // port.
        AcmIdentify identify;
        identify.run();
        sioPortStr = identify.device(ioBoardId);
        motorPortStr = identify.device(juxMotorBoardId);
    }
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("sioPortStr   = %1").arg(sioPortStr));
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("motorPortStr = %1").arg(motorPortStr));
    LOG_TRACE_END();
}

void Oxel::setupSioLink()
{
    LOG_TRACE_BEGIN();
    sioPort = new AcmPort(QStringLiteral("sio"));
    sioPort->setDevice(sioPortStr);
    sioPort->connect();
    // The link is created whether or not the port opened, so sioLink is never null after this, and
    // later devices get a link whose port may be down.
    sioLink = new PacketLink(ioBoardId, QStringLiteral("sio"));
    sioLink->setPort(sioPort);
    if (sioLink->port()->connected()) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Connection to I/O board SUCCEDED"));
    } else {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Connection to I/O board FAILED"));
        reportFault(e_fault(409), LOC_FULL);
    }
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("sioLink %1").arg(quintptr(sioLink), 0, 16)));
    LOG_TRACE_END();
}

void Oxel::setupMotorLink()
{
    LOG_TRACE_BEGIN();
    // An absent motor.type means the motion chip.
    motorType = config->integerValue(QStringLiteral("motor.type"), Motor::MotionChip);
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Motor Type is %1").arg(motorType));
    // Type 1 drives the chip and type 2 the motor board on motorPortStr; any other value leaves
    // motor null and raises fault 800.
    if (motorType == Motor::MotionChip)
        initPMDBoards();
    else if (motorType == Motor::MotorBoard)
        initJuxBoards(motorPortStr);
    else
        emit fault(e_fault(800), LOC_FULL);
    // Without a drive the machines and the motor slice call a stand-in that refuses every
    // command, while the fault just raised keeps the instrument disabled.
    if (!motor)
        motor = new AbsentMotor();
    LOG_TRACE_END();
}

void Oxel::initPMDBoards()
{
    LOG_TRACE_BEGIN();
    // The configured number is converted to the factory's type before the drive is built.
    motor = Motor::factory(QStringLiteral("motor"), Motor::type(motorType));
    // The chip's drive reads its settings in init, where it also starts its serial thread.
    motor->setConfig(config);
    motor->init();
    LOG_TRACE_END();
}

void Oxel::initJuxBoards(QString portPath)
{
    LOG_TRACE_BEGIN();
    motorPort = new AcmPort(QStringLiteral("motor"));
    motorPort->setDevice(portPath);
    motorPort->connect();
    motorLink = new PacketLink(juxMotorBoardId, QStringLiteral("motor"));
    motorLink->setPort(motorPort);
    if (motorLink->port()->connected()) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Connection to Jux Motor board SUCCEDED"));
        motor = Motor::factory(QStringLiteral("motor"), Motor::type(motorType));
        // The board's drive registers its receiver on the link in init.
        motor->setLink(motorLink);
        motor->init();
    } else {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Connection to Jux Motor board FAILED!"));
        emit fault(e_fault(282), LOC_FULL);
    }
    LOG_TRACE_END();
}

bool Oxel::validateBoardSoftwareVersion(const QString& boardName, MachineInfo* info, const QString& minimum,
                                        const e_fault& fault, QString& versionText)
{
    LOG_TRACE_BEGIN();
    // With a board at "0.08" against a minimum of "0.09", 0.08 < 0.09, so the fault is raised, the
    // log says WRONG and false is returned; versionText, the caller's ioBoardVersion or
    // motorBoardVersion, is written in either case.
    const unsigned swVersion = info->swVersion;
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("swVersion = %1").arg(swVersion)));
    versionText = MachineInfo::versionText(swVersion);
    const bool correct = versionText.toFloat() >= minimum.toFloat();
    if (!correct)
        reportFault(fault, LOC_FULL);
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("The %1 board software version is %2. %3")
                                     .arg(boardName, correct ? QStringLiteral("CORRECT") : QStringLiteral("WRONG"),
                                          QStringLiteral("board/Min Ver: %1/%2").arg(versionText, minimum)));
    LOG_TRACE_END();
    return correct;
}

void Oxel::validateBoardSoftwareVersions()
{
    // The results are not used; a board below its minimum shows only as its fault, 401 for the I/O
    // board and 283 for the motor board.
    validateBoardSoftwareVersion(QStringLiteral("IO"), ioBoardInfo, IO_BOARD_MIN_SW_VERSION, e_fault(401), ioBoardVersion);
    if (motorType == Motor::MotorBoard)
        validateBoardSoftwareVersion(QStringLiteral("Motor"), motorBoardInfo, MOTOR_BOARD_MIN_SW_VERSION, e_fault(283),
                                     motorBoardVersion);
}
