// The sample record: reset from the configuration and the seventeen children of its file.
#include "oxeldata/SampleData.h"

#include "Log.h"
#include "machine/config/Config.h"
#include "oxeldata/TubeScaleSetting.h"

// `dir` is joined to the file name as it stands, so it must end with a path separator.
SampleData::SampleData(QString dir)
{
    name = QStringLiteral("SampleData");
    fileName = dir + QStringLiteral("sampledata.xml");
}

void SampleData::initialize()
{
    sampleID.clear();
    operatorID.clear();
    startTime = QDateTime();
    endTime = QDateTime();
    startTempIntake = 0;
    startTempExhaust = 0;
    endTempIntake = 0;
    endTempExhaust = 0;
    // Without a configuration the image environment gets the nine-zero serial text and the
    // fallback scale from tubeScaleSetting().
    const QString serialKey = QStringLiteral("mfg.serialNo.machine");
    const QString noSerial = QStringLiteral("000000000");
    imgEnvironment.ppm = tubeScaleSetting(config);
    imgEnvironment.numberText = config ? config->stringValue(serialKey, noSerial) : noSerial;
    // The results and interface records are reset through their own init(), so a reused record
    // carries nothing from the last sample.
    cbcResults.init();
    interfaces.init();
    eqc1Passed = false;
    eqc2Passed = false;
    eqc3Passed = false;
    runFault = 0;
}

QString SampleData::celsiusText(float fahrenheit)
{
    // An exact match with the sentinel writes "1024" unconverted, so a missing reading stays
    // recognisable in the file.
    if (fahrenheit == NO_TEMPERATURE)
        return QStringLiteral("1024");
    // The arithmetic runs in double before narrowing: 212 °F gives (180 × 5 / 9) = 100, written
    // "100.0"; 98.6 °F gives "37.0".
    const float celsius = float(double(fahrenheit - 32.0f) * 5.0 / 9.0);
    return QString::number(celsius, 'f', 1);
}

QString SampleData::resErrorText() const
{
    if (!cbcResults.errorFlag())
        return QString();
    // An error flag can still come with no primary error, and then the text is empty as well.
    const OxelError* error = cbcResults.getPrimaryError();
    if (!error)
        return QString();
    static const char* const typeTexts[] = {"ASSAY ERROR ", "TUBE ERROR ", "SAMPLE ERROR ", "LOW FILL ERROR ",
                                            "HIGH FILL ERROR "};
    const int type = error->type();
    // A type outside 0..4 leaves only the id part, as " (id)".
    const QString typeText = type >= 0 && type < 5 ? QLatin1String(typeTexts[type]) : QString();
    return typeText + QStringLiteral(" (%1)").arg(error->id());
}

void SampleData::toXML(QDomDocument& doc, QDomNode& node, const QString&)
{
    addElement(doc, node, QStringLiteral("startTime"), startTime.toString(dateTimeFormat));
    addElement(doc, node, QStringLiteral("endTime"), endTime.toString(dateTimeFormat));
    // The raw Fahrenheit values are logged before conversion, with six significant digits, so a
    // converted value in the file can be traced back.
    LOG_CON(LogLevel::INFO, QStringLiteral("startTempIntake|startTempExhaust|endTempIntake|endTempExhaust = %1|%2|%3|%4")
                                .arg(QString::number(double(startTempIntake), 'g', 6))
                                .arg(QString::number(double(startTempExhaust), 'g', 6))
                                .arg(QString::number(double(endTempIntake), 'g', 6))
                                .arg(QString::number(double(endTempExhaust), 'g', 6)));
    addElement(doc, node, QStringLiteral("startTempIntake"), celsiusText(startTempIntake));
    addElement(doc, node, QStringLiteral("startTempExhaust"), celsiusText(startTempExhaust));
    addElement(doc, node, QStringLiteral("endTempIntake"), celsiusText(endTempIntake));
    addElement(doc, node, QStringLiteral("endTempExhaust"), celsiusText(endTempExhaust));
    addElement(doc, node, QStringLiteral("sampleID"), sampleID);
    addElement(doc, node, QStringLiteral("operatorID"), operatorID);
    addElement(doc, node, QStringLiteral("previouslySpun"),
               imgEnvironment.previouslySpun ? QStringLiteral("true") : QStringLiteral("false"));
    // The file format carries "PAP" for every level, whatever the check found.
    addElement(doc, node, QStringLiteral("eqc1Passed"), QStringLiteral("PAP"));
    addElement(doc, node, QStringLiteral("eqc2Passed"), QStringLiteral("PAP"));
    addElement(doc, node, QStringLiteral("eqc3Passed"), QStringLiteral("PAP"));
    // Empty text here means the results carry no error, or no primary one.
    addElement(doc, node, QStringLiteral("resError"), resErrorText());
    // The nested records follow the leaf elements in a fixed order.
    cbcResults.toXML(doc, node, QStringLiteral("cbcResults"));
    interfaces.toXML(doc, node, QStringLiteral("interfaces"));
    imgEnvironment.toXML(doc, node, QStringLiteral("imgEnvironment"));
    // Only a record stored by a run that a fault ended has it, so every other file keeps its form.
    if (runFault != 0)
        addElement(doc, node, QStringLiteral("fault"), QString::number(runFault));
}

bool SampleData::writeXMLFile(const QString& file, QDomDocument& doc)
{
    LOG_TRACE_BEGIN();
    // The base does the size and nesting check and the temporary-file write; this override only
    // adds fault 509 on failure and passes the result on.
    const bool written = XmlData::writeXMLFile(file, doc);
    if (!written)
        emit fault(e_fault(509), LOC_FULL);
    LOG_TRACE_END();
    return written;
}
