// An XML document kept as its token list, so that a write-back keeps comments and layout.
#pragma once

#include "machine/config/XmlDepthLimit.h"
#include "machine/config/XmlToken.h"

#include <QHash>
#include <QList>
#include <QString>

class QTextStream;
class QXmlStreamReader;
class QXmlStreamWriter;

// A document of settings: every element with a "value" attribute is a key named by the element,
// read through typed getters with a default given at the call and changed only where it exists.
// A derived class owns the storage of the token list and of the key hash.
class SimpleXml {
public:
    // Elements nested deeper than this make the document unreadable.
    static constexpr int MAX_DEPTH = XmlDepthLimit::MAX_DEPTH;

    virtual ~SimpleXml() = default;

    // The key hash: element name to that element's "value" attribute (the last such element wins).
    virtual QHash<QString, XmlAttribute*>* hash() = 0;
    // The tokens in document order; the list owns them.
    virtual QList<XmlToken*>* tokens() = 0;
    // Every setter ends here when its key exists.
    virtual void setAttributeValue(XmlAttribute* attribute, QString text);

    // Reads the document, or the content of the element being read, into the list and the hash.
    void processXmlStream(QXmlStreamReader* reader, QTextStream& diagnostics);
    // True when the reader holds an error; `text` then gets "XML error: (line N) message".
    bool streamReadError(QXmlStreamReader* reader, QString& text);
    // Empties the hash and deletes every token.
    void clean();

    // Writes the tokens from `index` on, up to the document end or the end of the list.
    void writeXmlStream(QXmlStreamWriter* writer, int& index);

    QString stringValue(QString key, QString defaultValue);
    int integerValue(QString key, int defaultValue);
    double doubleValue(QString key, double defaultValue);
    bool booleanValue(QString key, bool defaultValue);

    void setStringValue(QString key, QString value);
    void setIntegerValue(QString key, int value);
    void setDoubleValue(QString key, double value);
    void setBooleanValue(QString key, bool value);

protected:
    void processDocumentStart(QXmlStreamReader* reader, QTextStream& diagnostics);
    void processDocumentEnd(QXmlStreamReader* reader, QTextStream& diagnostics);
    void processElementStart(QXmlStreamReader* reader, QTextStream& diagnostics);
    void processElementEnd(QXmlStreamReader* reader, QTextStream& diagnostics);
    void processCharacters(QXmlStreamReader* reader, QTextStream& diagnostics);
    void processComment(QXmlStreamReader* reader, QTextStream& diagnostics);
    void processUnexpectedToken(QXmlStreamReader* reader, QTextStream& diagnostics);

private:
    void setValueText(const QString& key, const QString& text);

    // Elements open around the token being read.
    XmlDepthLimit nesting;
};
