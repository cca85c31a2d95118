// The burn-in record file: each cycle's values merged under its cycle node, the final positions at the top.
#include "fsm/BurnInRecord.h"

#include "Log.h"
#include "Tools.h"
#include "fsm/BurnInFsm.h"
#include "oxeldata/MyXML.h"
#include "platform/PathRoot.h"

#include <QStringList>

namespace BurnInRecord {

QString recordPath(const QString& serialNumber)
{
    if (BurnInFsm::BURN_PATH.isEmpty() || serialNumber.isEmpty() || Tools::safeFileName(serialNumber) != serialNumber)
        return {};
    return BurnInFsm::BURN_PATH + serialNumber + QStringLiteral(".xml");
}

namespace {

// Sets each key of `record` under `parent`: a value node already there takes the new value, a
// missing one is added after the others.
void mergeValues(MyXML& xml, MyXML::tree* parent, const QMap<QString, QString>& record, const QString& where)
{
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        DPRINTF(LogLevel::DEBUG, "Testing addition of key %s\n", CSTR(it.key()));
        if (MyXML::tree* node = xml.getTree(parent, it.key())) {
            node->value = it.value();
        } else {
            DPRINTF(LogLevel::DEBUG, "ADDING %s/%s to ryx.xml%s\n", CSTR(it.key()), CSTR(it.value()), CSTR(where));
            xml.addTree(parent, xml.newValue(it.key(), it.value()));
        }
    }
}

// Reads the record file at `path`, lets `change` work on its tree and writes it back; false when
// there is no path or no readable record (nothing is written then).
template <typename Change>
bool changeRecord(const QString& path, Change change)
{
    if (path.isEmpty())
        return false;
    MyXML xml;
    const QString file = PathRoot::map(path);
    MyXML::tree* root = xml.readXML(file);
    if (!root)
        return false;
    change(xml, root);
    xml.writeXML(root, file);
    xml.deleteTree(&root);
    return true;
}

}  // namespace

bool mergeCycle(const QString& path, int cycleNumber, const QMap<QString, QString>& record)
{
    return changeRecord(path, [&](MyXML& xml, MyXML::tree* root) {
        const QString name = QStringLiteral("Cycle") + QString::number(cycleNumber);
        MyXML::tree* cycle = xml.getTree(root, name);
        if (!cycle) {
            DPRINTF(LogLevel::DEBUG, "ADDING BODY %s to ryx.xml\n", CSTR(name));
            cycle = xml.addTree(root, xml.newTree(name));
        }
        mergeValues(xml, cycle, record, QStringLiteral(" -> ") + name);
    });
}

bool mergeFinal(const QString& path, const QMap<QString, QString>& record)
{
    return changeRecord(path, [&](MyXML& xml, MyXML::tree* root) { mergeValues(xml, root, record, QString()); });
}

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

QString numberList(const QList<double>& values)
{
    QStringList texts;
    for (double value : values)
        texts.append(number(value));
    return texts.join(QLatin1Char(','));
}

QString textDate(const QDateTime& time)
{
    return time.toString(Qt::TextDate);
}

QString tubeTypeText(int analysisResult)
{
    switch (analysisResult) {
    case 0:
        return QStringLiteral("Prespun Tube");
    case 2:
        return QStringLiteral("Lumogen Tube");
    case 3:
        return QStringLiteral("Alignment Rod");
    case 5:
        return QStringLiteral("Unspun Tube");
    case 8:
        return QStringLiteral("No Tube");
    default:
        return QStringLiteral("Unknown Tube");
    }
}

}  // namespace BurnInRecord
