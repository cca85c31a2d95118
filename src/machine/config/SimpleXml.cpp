// Reading, writing and typed access of the token-preserving settings document.
#include "machine/config/SimpleXml.h"

#include "Log.h"
#include "machine/config/ValueText.h"

#include <QRegularExpression>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>


// The base only stores the text; Config overrides it to stamp the change and schedule a write.
void SimpleXml::setAttributeValue(XmlAttribute* attribute, QString text)
{
    attribute->value = text;
}

// Reads one level of the document per call: the top call runs to the end, and each element start
// calls it again for that element's content, which returns at the matching end.
void SimpleXml::processXmlStream(QXmlStreamReader* reader, QTextStream& diagnostics)
{
    for (;;) {
        // Checked before each token, so an error raised by a handler stops reading on the next
        // turn.
        if (reader->hasError())
            return;
        if (reader->atEnd()) {
            diagnostics << "SimpleXml::processXmlStream: end: #tokens = " << tokens()->size() << Qt::endl;
            return;
        }
        switch (reader->readNext()) {
        case QXmlStreamReader::StartDocument:
            processDocumentStart(reader, diagnostics);
            break;
        case QXmlStreamReader::EndDocument:
            processDocumentEnd(reader, diagnostics);
            break;
        case QXmlStreamReader::StartElement:
            processElementStart(reader, diagnostics);
            break;
        case QXmlStreamReader::EndElement:
            // Ends the content of the element whose start opened this level.
            processElementEnd(reader, diagnostics);
            // Returning hands control back to processElementStart, which resumes the parent level.
            return;
        case QXmlStreamReader::Characters:
            processCharacters(reader, diagnostics);
            break;
        case QXmlStreamReader::Comment:
            processComment(reader, diagnostics);
            break;
        default:
            // Other token types are only logged and not stored, so a later write drops them.
            processUnexpectedToken(reader, diagnostics);
            break;
        }
    }
}

void SimpleXml::processDocumentStart(QXmlStreamReader*, QTextStream&)
{
    // Every kept token is appended in reading order, so writeXmlStream reproduces the file with
    // its comments and whitespace.
    tokens()->append(new XmlDocumentStart);
}

void SimpleXml::processDocumentEnd(QXmlStreamReader*, QTextStream&)
{
    tokens()->append(new XmlDocumentEnd);
}

void SimpleXml::processElementStart(QXmlStreamReader* reader, QTextStream& diagnostics)
{
    auto* element = new XmlElementStart(reader->name().toString());
    tokens()->append(element);
    const QXmlStreamAttributes attributes = reader->attributes();
    for (const QXmlStreamAttribute& read : attributes) {
        auto* attribute = new XmlAttribute(read.name().toString(), read.value().toString());
        element->addAttribute(attribute);
        // Only "value" attributes are indexed, keyed by the element name alone; QHash::insert
        // replaces, so of two elements with one name the later one is read and set.
        if (attribute->name == QLatin1String("value"))
            hash()->insert(element->name, attribute);
    }
    // Each level of nesting is one call deeper here.
    if (!nesting.enter(*reader))
        return;
    // Reads this element's content; the matching end element has been appended when it returns.
    processXmlStream(reader, diagnostics);
    nesting.leave();
}

void SimpleXml::processElementEnd(QXmlStreamReader*, QTextStream&)
{
    tokens()->append(new XmlElementEnd);
}

void SimpleXml::processCharacters(QXmlStreamReader* reader, QTextStream&)
{
    const QString text = reader->text().toString();
    // The text is kept verbatim, whitespace included, before it is checked.
    tokens()->append(new XmlCharacters(text));
    if (!reader->isWhitespace()) {
        static const QRegularExpression whitespace(QStringLiteral("\\s"));
        QString stripped = text;
        stripped.remove(whitespace);
        // Only whitespace may stand between elements; other text is an error whose message shows
        // it without whitespace, so "a b" gives "extraneous characters: ab".
        reader->raiseError(QStringLiteral("extraneous characters: ") + stripped);
    }
}

void SimpleXml::processComment(QXmlStreamReader* reader, QTextStream&)
{
    tokens()->append(new XmlComment(reader->text().toString()));
}

void SimpleXml::processUnexpectedToken(QXmlStreamReader* reader, QTextStream& diagnostics)
{
    // Only the type's number is logged.
    diagnostics << "SimpleXml::processUnexpectedToken: " << "XML token type: " << int(reader->tokenType())
                << Qt::endl;
}

bool SimpleXml::streamReadError(QXmlStreamReader* reader, QString& text)
{
    if (!reader->hasError())
        return false;
    text = QStringLiteral("XML error: (line %1) %2").arg(reader->lineNumber()).arg(reader->errorString());
    return true;
}

void SimpleXml::clean()
{
    *hash() = QHash<QString, XmlAttribute*>();
    QList<XmlToken*>* list = tokens();
    while (!list->isEmpty())
        delete list->takeLast();
}

// The index is shared with the caller so that it sees where writing stopped; writing ends after
// the first token whose toXmlStream returns true.
void SimpleXml::writeXmlStream(QXmlStreamWriter* writer, int& index)
{
    const QList<XmlToken*>* list = tokens();
    while (index < list->size()) {
        const bool documentEnd = list->at(index)->toXmlStream(writer);
        ++index;
        if (documentEnd)
            return;
    }
}

QString SimpleXml::stringValue(QString key, QString defaultValue)
{
    // Keys are element names; an element without a value attribute counts as missing and gives the
    // default.
    const XmlAttribute* attribute = hash()->value(key);
    if (!attribute) {
        DPRINTF(LogLevel::ALL, ": NOT FOUND: tag/default = %s/%s\n", CSTR(key), CSTR(defaultValue));
        return defaultValue;
    }
    DPRINTF(LogLevel::WARN, ": tag/value = %s/%s\n", CSTR(key), CSTR(attribute->value));
    return attribute->value;
}

int SimpleXml::integerValue(QString key, int defaultValue)
{
    const XmlAttribute* attribute = hash()->value(key);
    if (!attribute) {
        DPRINTF(LogLevel::ALL, ": NOT FOUND: tag/default = %s/%d\n", CSTR(key), defaultValue);
        return defaultValue;
    }
    DPRINTF(LogLevel::ALL, ": tag/value = %s/%s\n", CSTR(key), CSTR(attribute->value));
    int value = 0;
    // Text that does not parse gives the default, as with a missing key.
    if (!ValueText::parseInteger(attribute->value, value)) {
        DPRINTF(LogLevel::ALL, ": ERROR: failed to convert value to integer: tag/value = %s/%s\n", CSTR(key),
                CSTR(attribute->value));
        return defaultValue;
    }
    return value;
}

double SimpleXml::doubleValue(QString key, double defaultValue)
{
    const XmlAttribute* attribute = hash()->value(key);
    if (!attribute) {
        DPRINTF(LogLevel::ALL, ": NOT FOUND: tag/default = %s/%f\n", CSTR(key), defaultValue);
        return defaultValue;
    }
    DPRINTF(LogLevel::ALL, ": tag/value = %s/%s\n", CSTR(key), CSTR(attribute->value));
    bool ok = false;
    const double value = attribute->value.toDouble(&ok);  // always the C locale: a point as separator
    if (!ok) {
        DPRINTF(LogLevel::ALL, ": ERROR: failed to convert value to double: tag/value = %s/%s\n", CSTR(key),
                CSTR(attribute->value));
        return defaultValue;
    }
    return value;
}

bool SimpleXml::booleanValue(QString key, bool defaultValue)
{
    const XmlAttribute* attribute = hash()->value(key);
    if (!attribute) {
        DPRINTF(LogLevel::WARN, ": NOT FOUND: tag/default = %s/%s\n", CSTR(key), defaultValue ? "true" : "false");
        return defaultValue;
    }
    DPRINTF(LogLevel::ALL, ": tag/value = %s/%s\n", CSTR(key), CSTR(attribute->value));
    // A present value never falls back to the default; text that isTrue rejects gives false.
    return ValueText::isTrue(attribute->value);
}

void SimpleXml::setValueText(const QString& key, const QString& text)
{
    XmlAttribute* attribute = hash()->value(key);
    // A missing key changes nothing and, in Config, starts no write.
    if (attribute)
        setAttributeValue(attribute, text);
}

void SimpleXml::setStringValue(QString key, QString value)
{
    setValueText(key, value);
}

void SimpleXml::setIntegerValue(QString key, int value)
{
    setValueText(key, ValueText::fromInteger(value));
}

void SimpleXml::setDoubleValue(QString key, double value)
{
    setValueText(key, ValueText::fromDouble(value));
}

void SimpleXml::setBooleanValue(QString key, bool value)
{
    setValueText(key, ValueText::fromBoolean(value));
}
