// The base of the XML record files: writing, the shared read document and its lookups and edits.
#pragma once

#include "machine/Fault.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QDomDocument>
#include <QDomNode>
#include <QObject>
#include <QString>
#include <QVector>

// A record file: one root element holding leaf elements ("tag value=...") and nested records.
// Records are written from a fresh document; a file that is read goes into one document shared
// by every record, so a read-modify-write of one record's file must end before another reads.
class XmlData : public QObject {
    Q_OBJECT
public:
    // One step of a node path: an element tag and the element's "name" attribute.
    struct aNode {
        QString tag;
        QString name;
    };
    enum insertWhere : int { BEFORE = 0, AFTER = 1 };
    // How a read of a record file ended: read, not opened or not read whole, or opened but
    // holding no record (no XML document, or one past the size or nesting limit).
    enum class ReadResult { Read, NotRead, Corrupt };

    // The largest record file read or written, in bytes; the records are a few kilobytes.
    static constexpr qint64 MAX_FILE_SIZE = 1 << 20;

    static const QString dateTimeFormat;
    static const QString valueAttr;
    static const QString nameAttr;
    // A DOM node type number and its name, for traverseDom().
    struct NodeTypeName {
        int type;
        const char* name;
    };
    // The DOM node types by number; the last, 0 "-Unknown-", stands for every other type.
    static const NodeTypeName typeTable[15];
    // The read document: the last file read successfully.
    static QDomDocument read_domDocument;

    XmlData() = default;
    ~XmlData() override = default;

    virtual void initialize() = 0;
    virtual void toXML(QDomDocument& doc, QDomNode& node, const QString& name) = 0;
    // Writes the document's text through a temporary file that replaces `file` only once it is
    // whole on disk; a failed open, write or rename leaves the old file as it was.
    virtual bool writeXMLFile(const QString& file, QDomDocument& doc);
    // Makes the file the read document; false, with the read document unchanged, when the file
    // cannot be opened or read or does not parse.
    virtual bool readXMLFile(QString file);
    // readXMLFile() telling a corrupt file from one that cannot be read.
    ReadResult readRecordFile(const QString& file);
    // Renames a corrupt record file to "<file>.corrupt-yyyyMMdd-hhmmss" (the record's clock), so
    // that it is kept and a new file can take its place, and logs that. False, with the file left
    // where it is, when it cannot be renamed (a file of that name exists).
    bool keepCorruptFile(const QString& file);
    // Writes the record under a root element `rootTag` as `file`.
    virtual bool writeXML(const QString& file, const QString& rootTag);

    // Stores the read document in `file`.
    bool writeModifiedFile(const QString& file);
    // Stores the read document in the record's own file.
    bool write();

    // The parse of a record file's bytes; false with a message, and `doc` unchanged, when they
    // fail checkRecordText().
    static bool parseRecord(const QByteArray& bytes, QDomDocument& doc, QString& error);
    // Whether the bytes are an XML document of at most MAX_FILE_SIZE bytes whose elements nest no
    // deeper than XmlDepthLimit::MAX_DEPTH; false with a message otherwise. Checked without
    // building a DOM, which takes a call per level to free. A record is written only if it passes.
    static bool checkRecordText(const QByteArray& bytes, QString& error);

    static void addElement(QDomDocument& doc, QDomNode& parent, const QString& tag, const QString& value);
    static void setAttr(QDomNode& node, QString attr, QString value);
    // Appends an element tagged with the record's name that holds the record's content.
    void add(QDomDocument& doc, QDomNode& parent);
    // A detached copy of the first element of the record's content (for a record of several
    // leaves, the first leaf), owned by the read document so that insertNode() can place it
    // there; `roleName` is the "name" given to the element the content is built under. A null
    // node when the record has no content.
    QDomNode createNode(QString roleName);

    QDomNode findNamedNode(QString& tag);
    QDomNode findNamedNode(QDomDocument& doc, QString& tag);
    QDomNode findNamedNode(QDomNode& parent, QString& tag);
    bool getValue(QString& tag, QString& value);
    bool setValue(QString& tag, QString& value);
    // The "value" attribute of the first direct child of `node` with the tag; empty text when
    // there is none.
    QString getValue(QDomNode node, QString tag);
    QString findAttribute(QDomNode& node, const QString& attr, bool& found);
    QDomNode findChildNode(QDomNode& parent, QString& tag, QString& name);
    QDomNode getNode(QVector<aNode> path, QDomNode& start);
    // Replaces the child of the parent at `oldPath` by a copy of the one at `movePath`, renamed
    // after the old one and placed before the element of `beforePath`. Nothing changes unless
    // the whole move can be done.
    bool moveNode(QVector<aNode>& parentPath, QVector<aNode>& movePath, QVector<aNode>& oldPath,
                  QVector<aNode>& beforePath);
    // Inserts `node` into the read document's first element tagged with the record's name,
    // before or after the document's first element with `tag`. False, with nothing inserted,
    // when either element is missing, the tagged element is not a child of the record's element,
    // `node` holds the record's element, or `where` is neither BEFORE nor AFTER.
    bool insertNode(insertWhere where, QString tag, QDomNode& node);

    // Exactly "true" or "false" sets `value` and gives true; any other text, another case
    // included, sets `value` to true and gives false.
    static bool stringToBool(QString text, bool& value);
    // Writes the node and everything below it to standard error, one line a node: the indent,
    // the node's name, its type name in brackets and its value in parentheses; attributes (in
    // the record files' order), then children, each two spaces further in. A depth past 10
    // writes only a depth message.
    static void traverseDom(int depth, QString indent, QDomNode node);

    QString name;
    QString fileName;
    // The record's clock: the time a record writes and the date in a kept corrupt file's name.
    QDateTime (*now)() = &Platform::currentDateTime;

signals:
    void fault(e_fault code, QString moreInfo);

protected:
    // Called when every byte of a record file is written and before it takes the old file's
    // place. Does nothing; a test record overrides it to cut the process off at that point.
    virtual void beforeCommit() {}
};
