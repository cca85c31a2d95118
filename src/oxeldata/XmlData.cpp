// The record file base: safe writes, checked reads and the lookups and edits of the read document.
#include "oxeldata/XmlData.h"

#include "Log.h"
#include "machine/config/XmlDepthLimit.h"
#include "oxeldata/DomText.h"
#include "platform/PathRoot.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace {

// Whether `node` is `ancestor` or lies below it.
bool isWithin(QDomNode node, const QDomNode& ancestor)
{
    for (; !node.isNull(); node = node.parentNode())
        if (node == ancestor)
            return true;
    return false;
}

}  // namespace

const QString XmlData::dateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString XmlData::valueAttr = QStringLiteral("value");
const QString XmlData::nameAttr = QStringLiteral("name");
QDomDocument XmlData::read_domDocument;

bool XmlData::writeXML(const QString& file, const QString& rootTag)
{
    LOG_TRACE_BEGIN();
    QDomDocument doc;
    QDomElement root = doc.createElement(rootTag);
    doc.appendChild(root);
    toXML(doc, root, QString());
    LOG_TRACE_END();
    return writeXMLFile(file, doc);
}

bool XmlData::writeXMLFile(const QString& file, QDomDocument& doc)
{
    const QByteArray bytes = DomText::toString(doc, 2).toUtf8();
    // A file that the reader would refuse is not written.
    QString error;
    if (!checkRecordText(bytes, error)) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Cannot write XML file: %1: %2").arg(file, error));
        return false;
    }
    QSaveFile out(PathRoot::map(file));
    // Unbuffered, so a short write shows in write()'s count: a buffered write that the file
    // system cuts short is dropped in the flush without an error.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered)) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Cannot open XML file: %1").arg(file));
        return false;
    }
    bool written = out.write(bytes) == bytes.size();
    if (written)
        beforeCommit();
    // The commit flushes and syncs the temporary file and renames it; without it the temporary
    // file is removed and the old file stays.
    written = written && out.commit();
    if (!written) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Cannot write to XML file: %1").arg(file));
        return false;
    }
    return true;
}

bool XmlData::checkRecordText(const QByteArray& bytes, QString& error)
{
    if (bytes.size() > MAX_FILE_SIZE) {
        error = QStringLiteral("larger than %1 bytes").arg(MAX_FILE_SIZE);
        return false;
    }
    // Read as the DOM reads it, without namespace processing.
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    XmlDepthLimit nesting;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            nesting.enter(reader);
        else if (token == QXmlStreamReader::EndElement)
            nesting.leave();
    }
    if (reader.hasError()) {
        error = QStringLiteral("%1 (line %2, column %3)")
                    .arg(reader.errorString())
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber());
        return false;
    }
    return true;
}

bool XmlData::parseRecord(const QByteArray& bytes, QDomDocument& doc, QString& error)
{
    if (!checkRecordText(bytes, error))
        return false;
    QString message;
    int line = 0;
    int column = 0;
    QDomDocument parsed;
    if (!parsed.setContent(bytes, &message, &line, &column)) {
        error = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
        return false;
    }
    doc = parsed;
    return true;
}

bool XmlData::readXMLFile(QString file)
{
    return readRecordFile(file) == ReadResult::Read;
}

XmlData::ReadResult XmlData::readRecordFile(const QString& file)
{
    LOG_FILE(LogLevel::ALL, QStringLiteral("readXMLFile: Begin: %1").arg(file));
    ReadResult result = ReadResult::NotRead;
    QFile in(PathRoot::map(file));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LOG_FILE(LogLevel::ERROR, QStringLiteral("Cannot read XML file: %1").arg(file));
    } else {
        // One byte past the limit tells a file that is too large without reading all of it.
        const QByteArray bytes = in.read(MAX_FILE_SIZE + 1);
        QString error;
        if (in.error() != QFileDevice::NoError) {
            LOG_FILE(LogLevel::ERROR, QStringLiteral("Cannot read XML file: %1").arg(file));
        } else if (!parseRecord(bytes, read_domDocument, error)) {
            // A file that does not parse is not read: the document keeps the last good file, so
            // no caller edits an empty document and writes it back over the damaged one.
            LOG_FILE(LogLevel::ERROR, QStringLiteral("Cannot parse XML file: %1: %2").arg(file, error));
            result = ReadResult::Corrupt;
        } else {
            LOG_FILE(LogLevel::ALL, QStringLiteral("Found XML file: %1").arg(file));
            result = ReadResult::Read;
        }
    }
    LOG_FILE(LogLevel::ALL, QStringLiteral("readXMLFile: Done reading: %1").arg(file));
    return result;
}

bool XmlData::keepCorruptFile(const QString& file)
{
    const QString kept = file + QStringLiteral(".corrupt-") + now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // rename() does not replace an existing file.
    if (!QFile::rename(PathRoot::map(file), PathRoot::map(kept))) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Cannot keep the corrupt XML file %1 as %2").arg(file, kept));
        return false;
    }
    LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Corrupt XML file %1 kept as %2").arg(file, kept));
    return true;
}

bool XmlData::writeModifiedFile(const QString& file)
{
    return writeXMLFile(file, read_domDocument);
}

bool XmlData::write()
{
    return writeModifiedFile(fileName);
}

void XmlData::addElement(QDomDocument& doc, QDomNode& parent, const QString& tag, const QString& value)
{
    QDomElement element = doc.createElement(tag);
    element.setAttribute(valueAttr, value);
    parent.appendChild(element);
}

void XmlData::setAttr(QDomNode& node, QString attr, QString value)
{
    node.toElement().setAttribute(attr, value);
}

void XmlData::add(QDomDocument& doc, QDomNode& parent)
{
    QDomNode element = doc.createElement(name);
    toXML(doc, element, QString());
    parent.appendChild(element);
}

QDomNode XmlData::createNode(QString roleName)
{
    LOG_TRACE_BEGIN();
    QDomDocument scratch;
    QDomNode dummy = scratch.createElement(QStringLiteral("dummy"));
    setAttr(dummy, nameAttr, roleName);
    toXML(scratch, dummy, QString());
    // An import, not a clone: a clone would still name the scratch document, which is gone on
    // return, as its owner.
    const QDomNode copy = read_domDocument.importNode(dummy.firstChild(), true);
    if (copy.isNull())
        LOG_FILE(LogLevel::WARN, QStringLiteral("The cloned node is NULL: %1").arg(roleName));
    LOG_TRACE_END();
    return copy;
}

QDomNode XmlData::findNamedNode(QString& tag)
{
    return findNamedNode(read_domDocument, tag);
}

QDomNode XmlData::findNamedNode(QDomDocument& doc, QString& tag)
{
    const QDomNode node = doc.elementsByTagName(tag).item(0);
    if (!node.isNull())
        LOG_FILE(LogLevel::ALL, QStringLiteral("Found the tag: %1 for name: %2").arg(tag, node.toElement().attribute(nameAttr)));
    return node;
}

QDomNode XmlData::findNamedNode(QDomNode& parent, QString& tag)
{
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling())
        if (child.nodeName() == tag)
            return child;
    return QDomNode();
}

bool XmlData::getValue(QString& tag, QString& value)
{
    const QDomNode node = findNamedNode(tag);
    if (node.isNull()) {
        LOG_FILE(LogLevel::WARN, QStringLiteral("Failed to get the node: %1 to set: %2").arg(tag, value));
        return false;
    }
    value = node.toElement().attribute(valueAttr);
    return true;
}

QString XmlData::getValue(QDomNode node, QString tag)
{
    return findNamedNode(node, tag).toElement().attribute(valueAttr);
}

bool XmlData::setValue(QString& tag, QString& value)
{
    QDomNode node = findNamedNode(tag);
    if (node.isNull()) {
        LOG_FILE(LogLevel::ERROR, QStringLiteral("Failed to get the node: %1 to set").arg(tag));
        return false;
    }
    setAttr(node, valueAttr, value);
    return true;
}

QString XmlData::findAttribute(QDomNode& node, const QString& attr, bool& found)
{
    const QDomElement element = node.toElement();
    found = element.hasAttribute(attr);
    return found ? element.attribute(attr) : QString();
}

QDomNode XmlData::findChildNode(QDomNode& parent, QString& tag, QString& name)
{
    if (!parent.hasChildNodes()) {
        LOG_FILE(LogLevel::WARN, QStringLiteral("Nothing found for tag: %1 for name: %2").arg(tag, QString()));
        return QDomNode();
    }
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        LOG_FILE(LogLevel::ALL, QStringLiteral("name: %1").arg(child.nodeName()));
        if (child.nodeName() != tag)
            continue;
        LOG_FILE(LogLevel::ALL, QStringLiteral("Found the tag: %1 name: %2").arg(tag, child.nodeName()));
        if (child.toElement().attribute(nameAttr) == name)
            return child;
    }
    return QDomNode();
}

QDomNode XmlData::getNode(QVector<aNode> path, QDomNode& start)
{
    // Every step is looked up from the same start; the node of the last step is the result.
    QDomNode node;
    for (aNode& step : path) {
        node = start.isNull() ? findNamedNode(step.tag) : findChildNode(start, step.tag, step.name);
        if (node.isNull()) {
            LOG_FILE(LogLevel::WARN, QStringLiteral("Failed to find the node: %1 name %2").arg(step.tag, step.name));
            return QDomNode();
        }
    }
    return node;
}

bool XmlData::moveNode(QVector<aNode>& parentPath, QVector<aNode>& movePath, QVector<aNode>& oldPath,
                       QVector<aNode>& beforePath)
{
    QDomNode none;
    QDomNode parent = getNode(parentPath, none);
    if (parent.isNull()) {
        LOG_FILE(LogLevel::WARN, QStringLiteral("parentNode does not exist."));
        return false;
    }
    QDomNode moving = getNode(movePath, parent);
    if (moving.isNull()) {
        LOG_FILE(LogLevel::WARN, QStringLiteral("moveNode does not exist."));
        return false;
    }
    QDomNode old = getNode(oldPath, parent);
    if (old.isNull()) {
        LOG_FILE(LogLevel::WARN, QStringLiteral("oldNode does not exist."));
        return false;
    }
    QDomNode copy = moving.cloneNode(true);
    if (copy.isNull()) {
        LOG_FILE(LogLevel::WARN, QStringLiteral("clonedNode Is null."));
        return false;
    }
    // The place of the copy: the first element with the before-path's tag once the two
    // elements are gone. It is found, and checked to be a child of the parent, before anything
    // is removed, so a move that cannot be finished leaves the document whole.
    QDomNode before;
    if (!beforePath.isEmpty()) {
        const QDomNodeList candidates = read_domDocument.elementsByTagName(beforePath.first().tag);
        for (int i = 0; i < candidates.count() && before.isNull(); ++i) {
            const QDomNode candidate = candidates.item(i);
            if (!isWithin(candidate, old) && !isWithin(candidate, moving))
                before = candidate;
        }
    }
    if (!before.isNull() && before.parentNode() != parent) {
        LOG_FILE(LogLevel::WARN, QStringLiteral("INSERT FAILED"));
        return false;
    }
    parent.removeChild(old);
    parent.removeChild(moving);
    copy.toElement().setAttribute(nameAttr, oldPath.isEmpty() ? QString() : oldPath.first().name);
    // A null reference makes the copy the parent's first child.
    parent.insertBefore(copy, before);
    return true;
}

bool XmlData::insertNode(insertWhere where, QString tag, QDomNode& node)
{
    LOG_TRACE_BEGIN();
    QDomNode parent = findNamedNode(name);
    if (parent.isNull()) {
        LOG_FILE(LogLevel::WARN, QStringLiteral("parentNode does not exist: %1").arg(name));
        return false;
    }
    const QDomNode reference = findNamedNode(tag);
    if (reference.isNull()) {
        LOG_FILE(LogLevel::WARN, QStringLiteral("Could not find node to insert before/after: %1").arg(tag));
        return false;
    }
    // A node that holds the parent would become its own ancestor.
    if (isWithin(parent, node)) {
        LOG_FILE(LogLevel::WARN, QStringLiteral("INSERT FAILED"));
        return false;
    }
    QDomNode inserted;
    if (where == BEFORE) {
        LOG_FILE(LogLevel::TRACE, QStringLiteral("Inserting before"));
        inserted = parent.insertBefore(node, reference);
    } else if (where == AFTER) {
        LOG_FILE(LogLevel::TRACE, QStringLiteral("Inserting after"));
        inserted = parent.insertAfter(node, reference);
    }
    // Qt inserts nothing, and gives a null node, when the reference is not a child of the parent.
    if (inserted.isNull()) {
        LOG_FILE(LogLevel::WARN, QStringLiteral("INSERT FAILED"));
        return false;
    }
    return true;
}

bool XmlData::stringToBool(QString text, bool& value)
{
    value = text != QLatin1String("false");
    return text == QLatin1String("true") || text == QLatin1String("false");
}
