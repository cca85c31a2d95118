// The machine record: gathering its values and the fourteen children of its file.
#include "oxeldata/MachineData.h"

#include "Log.h"
#include "Tools.h"
#include "cbc/Cbc.h"
#include "ifinder/FullAnalysis.h"
#include "machine/MachineInfo.h"
#include "machine/OxelCamera.h"
#include "machine/SystemInfo.h"
#include "machine/config/Config.h"
#include "platform/PathRoot.h"

#include <QDomElement>
#include <QFile>

// Copied into softwareVersion by each populate call, so the version written to the file is this
// built-in text, not one read back.
const QString MachineData::SOFTWARE_VERSION = QStringLiteral("20170510  7.02");

namespace {

// A serial text that makes populate fall back to the configured machine serial; it is also that
// fallback's default.
const QString NO_SERIAL = QStringLiteral("000000000");

// A configured window or position; values outside 16 bits keep their low 16 bits.
qint16 configured(Config* config, const char* key, int defaultValue)
{
    // The cast keeps only the low 16 bits: 70000 becomes 4464 and 40000 becomes -25536, while
    // values from -32768 to 32767 pass unchanged.
    return qint16(config->integerValue(QLatin1String(key), defaultValue));
}

}  // namespace

MachineData::MachineData(QString dir, Config* config_, SystemInfo* systemInfo_, MachineInfo* ioInfo_,
                         MachineInfo* motorInfo_)
    : config(config_), systemInfo(systemInfo_), ioInfo(ioInfo_), motorInfo(motorInfo_)
{
    LOG_TRACE_BEGIN();
    name = QStringLiteral("MachineData");
    // The fixed name is appended to `dir` with no separator added, so `dir` must already end with
    // one.
    fileName = dir + QStringLiteral("machinedata.xml");
    // Loads and gathers during construction, so config, systemInfo and ioInfo must already be
    // usable here; only motorInfo may be null.
    MachineData::initialize();
    LOG_TRACE_END();
}

void MachineData::initialize()
{
    LOG_TRACE_BEGIN();
    home = tube = calLabel = 0;
    tubeRect.set(0, 0, 0, 0);
    calRect.set(0, 0, 0, 0);
    // Every text is emptied; the two motor board texts stay empty after populate when motorInfo is
    // null.
    for (QString* text : {&serialNumber, &softwareVersion, &ioBoardSoftwareVersion, &motorBoardSoftwareVersion,
                          &ioHardwareID, &motorHardwareID, &cbcVersion, &interfaceFinderVersions})
        text->clear();
    // Loading comes first because populate takes thrownTubes from the loaded document; a missing
    // file leaves it nothing to find.
    loadMachineData();
    populate();
    LOG_TRACE_END();
}

void MachineData::loadMachineData()
{
    LOG_TRACE_BEGIN();
    if (QFile::exists(PathRoot::map(fileName))) {
        LOG_FILE(LogLevel::TRACE, QStringLiteral("Found the machine data file: %1").arg(fileName));
        const ReadResult result = readRecordFile(fileName);
        // Only a corrupt file is moved aside; one that could not be read stays where it is.
        if (result == ReadResult::Corrupt)
            keepCorruptFile(fileName);
        const bool read = result == ReadResult::Read;
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Machine data file %1: %2").arg(read ? QStringLiteral("read") : QStringLiteral("not read"), fileName));
    }
    LOG_TRACE_END();
}

void MachineData::populate()
{
    LOG_TRACE_BEGIN();
    // Refreshed before use, since serialNumber here and runCount in toXML both come from it.
    systemInfo->get();
    serialNumber = systemInfo->serialNumber;
    if (serialNumber == NO_SERIAL)
        serialNumber = config->stringValue(QStringLiteral("mfg.serialNo.machine"), NO_SERIAL);
    ioBoardSoftwareVersion = MachineInfo::versionText(ioInfo->swVersion);
    ioHardwareID = binToHexStr(ioInfo->hardwareId, sizeof ioInfo->hardwareId);
    if (motorInfo) {
        motorBoardSoftwareVersion = MachineInfo::versionText(motorInfo->swVersion);
        motorHardwareID = binToHexStr(motorInfo->hardwareId, sizeof motorInfo->hardwareId);
    }
    // Each window and encoder position is the configured value or the default given here, cut to
    // 16 bits; with no "camera.tubeImage.height" key the tube window's height is 200.
    tubeRect.firstRow = configured(config, "camera.tubeImage.firstRow", 850);
    tubeRect.firstCol = configured(config, "camera.tubeImage.firstCol", 0);
    tubeRect.height = configured(config, "camera.tubeImage.height", 200);
    tubeRect.width = configured(config, "camera.tubeImage.width", OxelCamera::CAMERA_ROW_LENGTH);
    calRect.firstRow = configured(config, "camera.calImage.firstRow", 740);
    calRect.firstCol = configured(config, "camera.calImage.firstCol", 1200);
    calRect.height = configured(config, "camera.calImage.height", 400);
    calRect.width = configured(config, "camera.calImage.width", 836);
    tube = configured(config, "encoder.location.tubeRead", 855);
    calLabel = configured(config, "encoder.location.calRead", 905);
    home = configured(config, "encoder.location.home", 1950);
    softwareVersion = SOFTWARE_VERSION;
    cbcVersion = CBC::cbc_sw_version;
    interfaceFinderVersions = FullAnalysis::_VERSION;
    QString tag = QStringLiteral("thrownTubes");
    QString text;
    bool number = false;
    // The count is the file's decimal text: "12" gives 12, while a missing tag, empty text or
    // "12a" gives 0, because a failed getValue or toInt leaves `number` false.
    thrownTubes = getValue(tag, text) ? text.toInt(&number, 10) : 0;
    if (!number)
        thrownTubes = 0;
    populated = true;

    // The serial number logs at TRACE; every other value, the windows included, logs at ALL.
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("serialNumber = %1").arg(serialNumber));
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("ioBoardSoftwareVersion = %1").arg(ioBoardSoftwareVersion));
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("ioHardwareID = %1").arg(ioHardwareID));
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("motorBoardSoftwareVersion = %1").arg(motorBoardSoftwareVersion));
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("motorHardwareID = %1").arg(motorHardwareID));
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("Tube Rect Positions:"));
    tubeRect.print();
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("Cal Rect Positions:"));
    calRect.print();
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("Rotor Positions:"));
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("rotorPositions.tube = %1").arg(tube));
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("rotorPositions.cal  = %1").arg(calLabel));
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("rotorPositions.home = %1").arg(home));
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("softwareVersion = %1").arg(softwareVersion));
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("cbcVersion      = %1").arg(cbcVersion));
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("ifinderVersion  = %1").arg(interfaceFinderVersions));
    LOG_TRACE_END();
}

// Writes the values straight under `node`, which the caller provides as the root; the name
// argument is not used. The file's element order is the order of these calls.
void MachineData::toXML(QDomDocument& document, QDomNode& node, const QString&)
{
    LOG_TRACE_BEGIN();
    // The time of writing, not a stored field, so each write changes it; the colons are quoted so
    // the format takes them literally.
    addElement(document, node, QStringLiteral("dateTime"), now().toString(QStringLiteral("yyyyMMdd hh':'mm':'ss")));
    // Read from systemInfo when written; the record keeps no copy.
    addElement(document, node, QStringLiteral("runCount"), QString::number(systemInfo->runCount));
    addElement(document, node, QStringLiteral("serialNumber"), serialNumber);
    addElement(document, node, QStringLiteral("softwareVersion"), softwareVersion);
    addElement(document, node, QStringLiteral("ioBoardSoftwareVersion"), ioBoardSoftwareVersion);
    addElement(document, node, QStringLiteral("ioHardwareID"), ioHardwareID);
    addElement(document, node, QStringLiteral("motorBoardSoftwareVersion"), motorBoardSoftwareVersion);
    addElement(document, node, QStringLiteral("motorHardwareID"), motorHardwareID);
    addElement(document, node, QStringLiteral("cbcVersion"), cbcVersion);
    addElement(document, node, QStringLiteral("interfaceFinderVersions"), interfaceFinderVersions);
    addElement(document, node, QStringLiteral("thrownTubes"), QString::number(thrownTubes));
    // The three encoder positions share one "encoderPosition" element, after thrownTubes and
    // before the two windows.
    QDomElement positions = document.createElement(QStringLiteral("encoderPosition"));
    addElement(document, positions, QStringLiteral("home"), QString::number(home));
    addElement(document, positions, QStringLiteral("tube"), QString::number(tube));
    addElement(document, positions, QStringLiteral("calLabel"), QString::number(calLabel));
    node.appendChild(positions);
    tubeRect.toXML(document, node, QStringLiteral("tubeImagePosition"));
    calRect.toXML(document, node, QStringLiteral("calImagePosition"));
    LOG_TRACE_END();
}

void MachineData::incrementThrownTubeCount()
{
    // Writes the whole record, not just the count, so dateTime, runCount and every gathered value
    // are written again too, under the root "machinedata".
    ++thrownTubes;
    writeXML(fileName, QStringLiteral("machinedata"));
}
