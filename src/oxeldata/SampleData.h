// The sample record "sampledata.xml": IDs, times, temperatures, results and image conditions.
#pragma once

#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/ImageEnvironment.h"
#include "oxeldata/XmlData.h"

#include <QDateTime>

class Config;

// The record of the current sample, reused for every sample: reset before a run, filled by the
// run and the analysis, written by the results machine. The program never reads the file back.
class SampleData : public XmlData {
    Q_OBJECT
public:
    // The temperature value that stands for no valid reading.
    static constexpr float NO_TEMPERATURE = 1024.0f;

    explicit SampleData(QString dir);

    // Resets the record for a new sample; scale and serial number come from the configuration.
    void initialize() override;
    void toXML(QDomDocument& doc, QDomNode& node, const QString& name) override;
    // The base's write, raising fault 509 when it fails.
    bool writeXMLFile(const QString& file, QDomDocument& doc) override;

    // A temperature in whole °F as the file holds it: °C with one decimal, or "1024" for none.
    static QString celsiusText(float fahrenheit);
    // "<type text> (<id>)" of the first shown active error; empty when there is none.
    QString resErrorText() const;

    QString sampleID;
    QString operatorID;
    QDateTime startTime;
    QDateTime endTime;
    float startTempIntake = 0;
    float startTempExhaust = 0;
    float endTempIntake = 0;
    float endTempExhaust = 0;
    OxelResultSet cbcResults{QStringLiteral("SampleData")};
    BoxOInterfaces interfaces;
    ImageEnvironment imgEnvironment;
    bool eqc1Passed = false;
    bool eqc2Passed = false;
    bool eqc3Passed = false;
    // The fault that took the instrument over before the run could end, when the record was
    // stored all the same; 0 for none. Written as the element "fault" only when set.
    int runFault = 0;
    // Not owned; set by the singleton before the first initialize().
    Config* config = nullptr;
};
