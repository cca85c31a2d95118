// The tokens of a configuration document: descriptions and write-back.
#include "machine/config/XmlToken.h"

#include <QXmlStreamWriter>

QString& XmlDocumentStart::toString(QString& out) const
{
    out = QStringLiteral("DocumentStart");
    return out;
}

// Writes the XML declaration and then a newline, because the declaration that was read is not
// kept; false, since the document continues.
bool XmlDocumentStart::toXmlStream(QXmlStreamWriter* writer) const
{
    writer->writeStartDocument();
    writer->writeCharacters(QStringLiteral("\n"));
    return false;
}

QString& XmlDocumentEnd::toString(QString& out) const
{
    out = QStringLiteral("DocumentEnd");
    return out;
}

// Writes the document end, and true tells writeXmlStream to stop there.
bool XmlDocumentEnd::toXmlStream(QXmlStreamWriter* writer) const
{
    writer->writeEndDocument();
    return true;
}

// Deletes every attribute the start tag owns.
XmlElementStart::~XmlElementStart()
{
    while (!attributes.isEmpty())
        delete attributes.takeLast();
}

QString& XmlElementStart::toString(QString& out) const
{
    out = QStringLiteral("ElementStart: ") + name;
    for (const XmlAttribute* attribute : attributes)
        out += QStringLiteral("\n    ") + attribute->name + QStringLiteral(" = ") + attribute->value;
    return out;
}

// Attributes go out in the order they were read, so a write-back keeps that order.
bool XmlElementStart::toXmlStream(QXmlStreamWriter* writer) const
{
    writer->writeStartElement(name);
    for (const XmlAttribute* attribute : attributes)
        writer->writeAttribute(attribute->name, attribute->value);
    return false;
}

QString& XmlElementEnd::toString(QString& out) const
{
    out = QStringLiteral("ElementEnd");
    return out;
}

bool XmlElementEnd::toXmlStream(QXmlStreamWriter* writer) const
{
    // Closes the innermost open element, so the result is right only when the list pairs each
    // start with an end.
    writer->writeEndElement();
    return false;
}

QString& XmlCharacters::toString(QString& out) const
{
    out = QStringLiteral("Characters:  [") + text + QLatin1Char(']');
    // Newlines become ^ so the description stays on one line; layout "\n    " shows as [^    ].
    out.replace(QLatin1Char('\n'), QLatin1Char('^'));
    return out;
}

bool XmlCharacters::toXmlStream(QXmlStreamWriter* writer) const
{
    // The writer escapes markup characters, and the text goes back unchanged, so layout whitespace
    // is restored as read.
    writer->writeCharacters(text);
    return false;
}

QString& XmlComment::toString(QString& out) const
{
    out = QStringLiteral("Comment:     [") + text + QLatin1Char(']');
    return out;
}

bool XmlComment::toXmlStream(QXmlStreamWriter* writer) const
{
    writer->writeComment(text);
    return false;
}
