// The record of the interfaces found in one tube image, with the tube type.
#include "ifinder/BoxOInterfaces.h"

#include "OutputFile.h"
#include "oxeldata/DomText.h"

#include <QDomDocument>
#include <QTextStream>

BoxOInterfaces::BoxOInterfaces()
{
    // The constructor and reuse go through the same reset, so a new record starts with every
    // interface unset and the tube UNCLASSIFIED.
    init();
}

void BoxOInterfaces::init()
{
    // Any new TubeInterface member has to be added here, to toXML's table if it is to be written,
    // and to formatInterfaces.
    for (TubeInterface* entry : {&tubeTop, &tubeBottom, &closure, &meniscus, &floatTop, &floatBottom, &pltPlasma,
                                 &rbcGrans, &bottomOfLms, &lmPlt, &pltControl, &controlLm, &centerRow,
                                 &buffyCenterRow, &topOfGrans, &fillLine1, &fillLine2, &fillLine3, &fillLine4})
        entry->init();
    tubeType = UNCLASSIFIED;
}

// Top of Grans, the fill lines, the tube type and the version are not part of the element.
void BoxOInterfaces::toXML(QDomDocument& doc, QDomNode& parent, const QString& name) const
{
    // Fourteen entries, in this order. Some keys differ from the member names ("plateletsPlasma",
    // "gransLymphMonos", "lymphMonosPlatelets"), and readers of the file must use these keys.
    const std::pair<const char*, const TubeInterface*> written[] = {
        {"tubeTop", &tubeTop},
        {"tubeBottom", &tubeBottom},
        {"closure", &closure},
        {"meniscus", &meniscus},
        {"floatTop", &floatTop},
        {"floatBottom", &floatBottom},
        {"plateletsPlasma", &pltPlasma},
        {"rbcGrans", &rbcGrans},
        {"gransLymphMonos", &bottomOfLms},
        {"lymphMonosPlatelets", &lmPlt},
        {"controlLm", &controlLm},
        {"pltControl", &pltControl},
        {"centerRow", &centerRow},
        {"buffyCenterRow", &buffyCenterRow},
    };
    // The path element is appended to `parent` beside the interfaces element, not inside it.
    QDomElement path = doc.createElement(QStringLiteral("interfacefsmpath"));
    path.setAttribute(QStringLiteral("value"), fsmPath);
    parent.appendChild(path);
    QDomElement interfaces = doc.createElement(QStringLiteral("interfaces"));
    interfaces.setAttribute(QStringLiteral("name"), name);
    for (const auto& [key, entry] : written) {
        QDomElement element = doc.createElement(QStringLiteral("interface"));
        element.setAttribute(QStringLiteral("name"), QLatin1String(key));
        // The value has fixed notation with two decimals, so 123.456 is written as "123.46".
        element.setAttribute(QStringLiteral("value"), QString::number(entry->get(), 'f', 2));
        // The attribute name is "List" with a capital L.
        element.setAttribute(QStringLiteral("List"), entry->list());
        interfaces.appendChild(element);
    }
    parent.appendChild(interfaces);
}

bool BoxOInterfaces::writeXML(const QString& fileName, const QString& rootTag) const
{
    QDomDocument doc;
    QDomElement root = doc.createElement(rootTag);
    doc.appendChild(root);
    // The interfaces element gets an empty name in this standalone file.
    toXML(doc, root, QString());
    return writeXMLFile(fileName, doc);
}

bool BoxOInterfaces::writeXMLFile(const QString& fileName, QDomDocument& doc, QString* error)
{
    return OutputFile::write(fileName, DomText::toString(doc, 2).toUtf8(), error);
}

QString BoxOInterfaces::formatInterfaces() const
{
    // All nineteen interfaces appear here, including topOfGrans and the fill lines, which toXML
    // leaves out. Some labels have no colon.
    const std::pair<const char*, const TubeInterface*> lines[] = {
        {" tubeTop:     ", &tubeTop},     {" tubeBottom:  ", &tubeBottom},  {" closure:     ", &closure},
        {" meniscus:    ", &meniscus},    {" floatTop:    ", &floatTop},    {" floatBottom: ", &floatBottom},
        {" pltPlasma:   ", &pltPlasma},   {" rbcGrans:    ", &rbcGrans},    {" bottomOfLms: ", &bottomOfLms},
        {" topOfGrans:  ", &topOfGrans},  {" lmPlt:       ", &lmPlt},       {" controlLm:   ", &controlLm},
        {" pltControl:  ", &pltControl},  {" centerRow:   ", &centerRow},   {" buffyCenter  ", &buffyCenterRow},
        {" fillLine1    ", &fillLine1},   {" fillLine2    ", &fillLine2},   {" fillLine3    ", &fillLine3},
        {" fillLine4    ", &fillLine4},
    };
    // LUMOGEN, CALROD, UNCLASSIFIED and any other value print as "Unknown".
    const char* typeName = "Unknown";
    switch (tubeType) {
    case HUMAN_BLOOD: typeName = "Human Blood"; break;
    case PORCINE: typeName = "Porcine Control"; break;
    case SYNTHETIC: typeName = "Synthetic Control"; break;
    default: break;
    }
    QString text;
    QTextStream out(&text);
    out << "Interface Locations (pixels):      version: " << version << '\n';
    out << " Tube Type    " << typeName << '\n';
    // Positions use QTextStream's default real formatting, up to six significant digits, not
    // toXML's two decimals.
    for (const auto& [label, entry] : lines)
        out << label << entry->get() << '\n';
    // The flush moves any buffered output into `text`. The stream's destructor would run only
    // after `text` has been copied out.
    out.flush();
    return text;
}

std::ostream& operator<<(std::ostream& stream, const BoxOInterfaces& interfaces)
{
    return stream << interfaces.formatInterfaces().toLocal8Bit().constData();
}
