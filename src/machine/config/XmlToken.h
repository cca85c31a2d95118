// The tokens of a configuration document as the stream reader reports them, and their write-back.
#pragma once

#include <QList>
#include <QString>

class QXmlStreamWriter;

// One attribute of an element start: its local name and its value text.
class XmlAttribute {
public:
    XmlAttribute(const QString& name, const QString& value) : name(name), value(value) {}

    QString name;
    QString value;
};

// One token of a document; writing it back reproduces it in the same place.
class XmlToken {
public:
    virtual ~XmlToken() = default;
    // The kind's name.
    virtual const char* type() const = 0;
    // Sets `out` to a one-line description for diagnostics and returns it.
    virtual QString& toString(QString& out) const = 0;
    // Writes the token; true only for the document end.
    virtual bool toXmlStream(QXmlStreamWriter* writer) const = 0;
};

// The start of the document. The declaration that was read is not kept.
class XmlDocumentStart : public XmlToken {
public:
    const char* type() const override { return "DocumentStart"; }
    QString& toString(QString& out) const override;
    bool toXmlStream(QXmlStreamWriter* writer) const override;
};

// The end of the document.
class XmlDocumentEnd : public XmlToken {
public:
    const char* type() const override { return "DocumentEnd"; }
    QString& toString(QString& out) const override;
    bool toXmlStream(QXmlStreamWriter* writer) const override;
};

// An element start tag with its attributes in the order they were read; owns the attributes.
class XmlElementStart : public XmlToken {
public:
    explicit XmlElementStart(const QString& name) : name(name) {}
    ~XmlElementStart() override;
    XmlElementStart(const XmlElementStart&) = delete;
    XmlElementStart& operator=(const XmlElementStart&) = delete;

    void addAttribute(XmlAttribute* attribute) { attributes.append(attribute); }
    const char* type() const override { return "ElementStart"; }
    QString& toString(QString& out) const override;
    bool toXmlStream(QXmlStreamWriter* writer) const override;

    QString name;
    QList<XmlAttribute*> attributes;
};

// An element end tag.
class XmlElementEnd : public XmlToken {
public:
    const char* type() const override { return "ElementEnd"; }
    QString& toString(QString& out) const override;
    bool toXmlStream(QXmlStreamWriter* writer) const override;
};

// Character data exactly as read; between elements this is the file's layout whitespace.
class XmlCharacters : public XmlToken {
public:
    explicit XmlCharacters(const QString& text) : text(text) {}
    const char* type() const override { return "Characters"; }
    QString& toString(QString& out) const override;
    bool toXmlStream(QXmlStreamWriter* writer) const override;

    QString text;
};

// A comment's text, without its delimiters.
class XmlComment : public XmlToken {
public:
    explicit XmlComment(const QString& text) : text(text) {}
    const char* type() const override { return "Comment"; }
    QString& toString(QString& out) const override;
    bool toXmlStream(QXmlStreamWriter* writer) const override;

    QString text;
};
