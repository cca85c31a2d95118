// The calibration record: reset and its "calLabel" XML element.
#include "ifinder/Cal.h"

#include <QDomElement>

Cal::Cal()
{
    // The constructor calls the same reset that reuse does.
    init();
}

void Cal::init()
{
    level1Interfaces.init();
    level2Interfaces.init();
    level3Interfaces.init();
    level1Results.init();
    level2Results.init();
    level3Results.init();
    // 255 is the unset marker and is written to XML unchanged.
    lampIntensity = 255;
    version.clear();
    // A default QDateTime is null, and toXML then writes an empty postTime.
    postTime = QDateTime();
    passed = false;
}

void Cal::toXML(QDomDocument& doc, QDomNode& parent, const QString& name) const
{
    // Children appear in this order: version, lampIntensity, postTime, passed, then Level1 to
    // Level3.
    QDomElement record = doc.createElement(CAL_LABEL_TAG);
    record.setAttribute(QStringLiteral("name"), name);
    CalInterfaces::addElement(doc, record, QStringLiteral("version"), version);
    CalInterfaces::addElement(doc, record, QStringLiteral("lampIntensity"), QString::number(int(lampIntensity)));
    // A null time formats as the empty text.
    CalInterfaces::addElement(doc, record, QStringLiteral("postTime"), postTime.toString(dateTimeFormat));
    CalInterfaces::addElement(doc, record, QStringLiteral("passed"),
                              passed ? QStringLiteral("successful") : QStringLiteral("failed"));
    // Each level is a single element whose value lists its seven positions, "-1,-1,-1,-1,-1,-1,-1"
    // right after init.
    level1Interfaces.toXML(doc, record, QStringLiteral("Level1"));
    level2Interfaces.toXML(doc, record, QStringLiteral("Level2"));
    level3Interfaces.toXML(doc, record, QStringLiteral("Level3"));
    parent.appendChild(record);
}
