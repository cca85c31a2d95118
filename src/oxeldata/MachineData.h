// The machine record "machinedata.xml": identity, versions, thrown tubes, positions and windows.
#pragma once

#include "oxeldata/ImageRect.h"
#include "oxeldata/XmlData.h"

class Config;
class MachineInfo;
class SystemInfo;

// The record of the instrument itself, gathered from the configuration, the system information
// in the I/O board's EEPROM, the boards' machine information and the built-in versions. Of its
// file only the thrown-tube count is read back.
class MachineData : public XmlData {
    Q_OBJECT
public:
    static const QString SOFTWARE_VERSION;

    // `motorInfo` is null when the rotor is not driven by the motor board. None is owned.
    MachineData(QString dir, Config* config, SystemInfo* systemInfo, MachineInfo* ioInfo, MachineInfo* motorInfo);

    // Clears positions, windows and texts, then loads the file and gathers every value.
    void initialize() override;
    // Makes the record file the read document, when it exists; a corrupt file is kept aside
    // under a dated name, so the record written at machine start does not replace it.
    void loadMachineData();
    // Gathers every value from its sources; writes nothing. Waits for the EEPROM's reply.
    void populate();
    void toXML(QDomDocument& document, QDomNode& node, const QString& name) override;
    // One more thrown tube, written to the record's own file at once.
    void incrementThrownTubeCount();

    QString serialNumber;
    QString softwareVersion;
    QString ioBoardSoftwareVersion;
    QString motorBoardSoftwareVersion;
    QString ioHardwareID;
    QString motorHardwareID;
    QString cbcVersion;
    QString interfaceFinderVersions;
    qint32 thrownTubes = 0;
    qint16 home = 0;
    qint16 tube = 0;
    qint16 calLabel = 0;
    ImageRect tubeRect;
    ImageRect calRect;
    Config* config;
    SystemInfo* systemInfo;
    MachineInfo* ioInfo;
    MachineInfo* motorInfo;
    bool populated = false;
};
