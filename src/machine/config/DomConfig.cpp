// The DOM configuration store: read, look-ups, typed values, countdown and write.
#include "machine/config/DomConfig.h"

#include "Log.h"
#include "machine/config/ValueText.h"
#include "platform/PathRoot.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

// Shared by every handle: only the first constructor reads the file, and later handles use the
// document already loaded.
bool DomConfig::initialized = false;
int DomConfig::dirty = 0;
// Read and write use different files, so what a write stores is not what the next read loads
// unless these names are changed; both go through the path root when used.
QString DomConfig::readConfigFileName = QStringLiteral("/mnt/usbstick/config.xml");
QString DomConfig::writeConfigFileName = QStringLiteral("/mnt/usbstick/configout.xml");
QDomDocument DomConfig::domDocument(QStringLiteral("oxelmConfig"));
bool DomConfig::readError = false;
QString DomConfig::errorMsg;
const QString DomConfig::valueAttr = QStringLiteral("value");
// A null node returned when no element matches.
QDomNode DomConfig::emptyNode;
// The one buffer that findAttribute returns by reference; each call overwrites it.
QString DomConfig::emptyString;

namespace {

const char* nodeTypeName(QDomNode::NodeType type)
{
    switch (type) {
    case QDomNode::ElementNode: return "ElementNode";
    case QDomNode::AttributeNode: return "AttributeNode";
    case QDomNode::TextNode: return "TextNode";
    case QDomNode::CDATASectionNode: return "CDATASectionNode";
    case QDomNode::EntityReferenceNode: return "EntityReferenceNode";
    case QDomNode::EntityNode: return "EntityNode";
    case QDomNode::ProcessingInstructionNode: return "ProcessingInstructionNode";
    case QDomNode::CommentNode: return "CommentNode";
    case QDomNode::DocumentNode: return "DocumentNode";
    case QDomNode::DocumentTypeNode: return "DocumentTypeNode";
    case QDomNode::DocumentFragmentNode: return "DocumentFragmentNode";
    case QDomNode::NotationNode: return "NotationNode";
    case QDomNode::BaseNode: return "BaseNode";
    case QDomNode::CharacterDataNode: return "CharacterDataNode";
    }
    // Reached for values outside the listed enumerators.
    return "-Unknown-";
}

}  // namespace

DomConfig::DomConfig()
{
    if (initialized)
        return;
    DPRINTF(LogLevel::DEBUG, ": begin\n");
    initialize();
    initialized = true;
}

void DomConfig::initialize()
{
    DPRINTF(LogLevel::DEBUG, ": begin\n");
    readConfigFile();
    DPRINTF(LogLevel::DEBUG, ": end\n");
}

void DomConfig::readConfigFile()
{
    // Reset so that each call reports only its own outcome.
    readError = false;
    const QString path = PathRoot::map(readConfigFileName);
    QFile file(path);
    // When the file cannot be opened, the document loaded before stays as it was.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        DPRINTF(LogLevel::DEBUG, "DomConfig::readConfigFile: ERROR: Cannot open config file: %s\n", CSTR(path));
        readError = true;
        return;
    }
    DPRINTF(LogLevel::DEBUG, "DomConfig::readConfigFile: Config file found: %s\n", CSTR(path));
    int line = 99;
    int column = 98;
    // On success the parsed content replaces the whole document.
    readError = !domDocument.setContent(&file, &errorMsg, &line, &column);
    DPRINTF(LogLevel::DEBUG, "DomConfig::readConfigFile: readError/line/col = %d/%d/%d\n", int(readError), line,
            column);
    if (readError) {
        // The parser may have kept what came before the error; settings of a broken file are
        // not used.
        domDocument = QDomDocument(QStringLiteral("oxelmConfig"));
        errorMsg += QStringLiteral(" (%1,%2)").arg(line).arg(column);
        DPRINTF(LogLevel::DEBUG, ": ERROR: (%s): %s\n", CSTR(path), CSTR(errorMsg));
    }
}

bool DomConfig::writeConfigFile()
{
    const QString path = PathRoot::map(writeConfigFileName);
    // A temporary file that takes the old file's place only when it is whole.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&file);
        // Written with an indent of two spaces per level.
        domDocument.save(out, 2);
        out.flush();
        // Commit replaces the target only when the stream reported no error; otherwise the old
        // file stays as it was.
        if (out.status() == QTextStream::Ok && file.commit())
            return true;
        file.cancelWriting();
    }
    DPRINTF(LogLevel::DEBUG, ": ERROR: Cannot write config file: %s\n", CSTR(path));
    return false;
}

void DomConfig::configSlice_1Hz()
{
    if (dirty <= 0)
        return;
    // The same countdown as Config's, fed by setAttribute; the write's result is ignored and dirty
    // is already 0, so a failed write is tried again only after the next change.
    --dirty;
    DPRINTF(LogLevel::DEBUG, ": write pending: %d\n", dirty);
    if (dirty == 0) {
        writeConfigFile();
        DPRINTF(LogLevel::DEBUG, ": config file written\n");
    }
}

QDomNode DomConfig::findNamedNode(const QString& key)
{
    // The search covers the whole document at any depth, so the match used is the earliest in
    // document order.
    const QDomNodeList nodes = domDocument.elementsByTagName(key);
    if (nodes.isEmpty()) {
        DPRINTF(LogLevel::WARN, ": WARN: No config value for tag %s\n", CSTR(key));
        return emptyNode;
    }
    // Duplicates are only logged; the later ones can be neither read nor set.
    if (nodes.size() > 1)
        DPRINTF(LogLevel::WARN, ": WARN: Multiple (%d) config values for tag %s\n", int(nodes.size()), CSTR(key));
    return nodes.at(0);
}

QString& DomConfig::findAttribute(QDomNode& node, const QString& name, bool& found)
{
    // A node that is not an element gives a null element, which has no attributes, so the look-up
    // fails.
    const QDomElement element = node.toElement();
    found = element.hasAttribute(name);
    if (!found) {
        DPRINTF(LogLevel::DEBUG, "DomConfig::findAttribute: WARN: No %s attribute for tag %s\n", CSTR(name),
                CSTR(node.nodeName()));
        return emptyString;
    }
    // The reference stays valid only until the next call; lookUp copies it out at once.
    emptyString = element.attribute(name);
    return emptyString;
}

void DomConfig::setAttribute(QDomNode& node, const QString& name, const QString& value)
{
    QDomElement element = node.toElement();
    // Only existing attributes are changed; none is created and no countdown starts.
    if (!element.hasAttribute(name)) {
        DPRINTF(LogLevel::DEBUG, ": WARN: No %s attribute for tag %s\n", CSTR(name), CSTR(node.nodeName()));
        return;
    }
    DPRINTF(LogLevel::DEBUG, ": tag/attr/value = %s/%s/%s -> %s\n", CSTR(node.nodeName()), CSTR(name),
            CSTR(element.attribute(name)), CSTR(value));
    element.setAttribute(name, value);
    // Five slices, the same delay as Config::WRITE_DELAY_SLICES.
    dirty = 5;
}

bool DomConfig::lookUp(const QString& key, QString& value)
{
    QDomNode node = findNamedNode(key);
    if (node.isNull())
        return false;
    bool found = false;
    value = findAttribute(node, valueAttr, found);
    return found;
}

QString DomConfig::stringValue(QString key, QString defaultValue)
{
    QString value;
    // A missing element or attribute gives the default.
    if (!lookUp(key, value))
        return defaultValue;
    DPRINTF(LogLevel::DEBUG, ": tag/value = %s/%s\n", CSTR(key), CSTR(value));
    return value;
}

int DomConfig::integerValue(QString key, int defaultValue)
{
    QString text;
    if (!lookUp(key, text))
        return defaultValue;
    DPRINTF(LogLevel::DEBUG, ": tag/value = %s/%s\n", CSTR(key), CSTR(text));
    int value = 0;
    // Text that does not parse gives the default too, as with an absent key.
    if (!ValueText::parseInteger(text, value)) {
        DPRINTF(LogLevel::DEBUG, ": ERROR: failed to convert value to integer: tag/value = %s/%s\n", CSTR(key),
                CSTR(text));
        return defaultValue;
    }
    return value;
}

double DomConfig::doubleValue(QString key, double defaultValue)
{
    QString text;
    if (!lookUp(key, text))
        return defaultValue;
    DPRINTF(LogLevel::DEBUG, ": tag/value = %s/%s\n", CSTR(key), CSTR(text));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) {
        DPRINTF(LogLevel::DEBUG, ": ERROR: failed to convert value to double: tag/value = %s/%s\n", CSTR(key),
                CSTR(text));
        return defaultValue;
    }
    return value;
}

bool DomConfig::booleanValue(QString key, bool defaultValue)
{
    QString text;
    if (!lookUp(key, text))
        return defaultValue;
    DPRINTF(LogLevel::DEBUG, " tag/value = %s/%s\n", CSTR(key), CSTR(text));
    // A present value never falls back to the default: text that isTrue rejects gives false even
    // when the default is true.
    return ValueText::isTrue(text);
}

void DomConfig::setValueText(const QString& key, const QString& text)
{
    QDomNode node = findNamedNode(key);
    // A missing key is skipped silently.
    if (!node.isNull())
        setAttribute(node, valueAttr, text);
}

void DomConfig::setStringValue(QString key, QString value)
{
    setValueText(key, value);
}

void DomConfig::setIntegerValue(QString key, int value)
{
    setValueText(key, ValueText::fromInteger(value));
}

void DomConfig::setDoubleValue(QString key, double value)
{
    setValueText(key, ValueText::fromDouble(value));
}

void DomConfig::setBooleanValue(QString key, bool value)
{
    setValueText(key, ValueText::fromBoolean(value));
}

void DomConfig::traverseDom(int depth, QString indent, QDomNode node)
{
    // Example: called with depth 0, the start node and ten levels beneath it are logged, and the
    // eleventh level is cut off.
    if (depth >= 11) {
        DPRINTF(LogLevel::DEBUG, ": ERROR: depth limit exceeded\n");
        return;
    }
    DPRINTF(LogLevel::DEBUG, "%s%s  [%s] (%s)\n", CSTR(indent), CSTR(node.nodeName()), nodeTypeName(node.nodeType()),
            CSTR(node.nodeValue()));
    const QString deeper = indent + QStringLiteral("  ");
    const QDomNamedNodeMap attributes = node.attributes();
    // Attributes are logged as children ahead of the node's child nodes.
    for (int i = 0; i < attributes.count(); ++i)
        traverseDom(depth + 1, deeper, attributes.item(i));
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        traverseDom(depth + 1, deeper, child);
}
