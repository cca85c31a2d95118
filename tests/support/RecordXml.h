// The text a record's element takes in a record file, for byte-for-byte comparisons.
#pragma once

#include "oxeldata/DomText.h"

#include <QDomDocument>
#include <QFile>
#include <QStringList>

// Appends `record`'s element under a root element, as the record files do, and returns the
// document's text indented by 2.
template <typename Record>
QString writtenUnderRoot(const Record& record, const QString& name, const QString& rootTag = QStringLiteral("SampleData"))
{
    QDomDocument doc;
    QDomElement root = doc.createElement(rootTag);
    doc.appendChild(root);
    record.toXML(doc, root, name);
    return DomText::toString(doc, 2);
}

// The nine results of a record file's first result set, each as "NAME valid value"; empty when the
// file cannot be read.
inline QStringList resultsInRecord(const QString& path)
{
    QFile file(path);
    QDomDocument doc;
    QStringList results;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return results;
    const QDomNodeList nodes = doc.elementsByTagName(QStringLiteral("resultSet")).item(0).childNodes();
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement result = nodes.item(i).toElement();
        results.append(result.attribute(QStringLiteral("name")) + QLatin1Char(' ') + result.attribute(QStringLiteral("valid")) +
                       QLatin1Char(' ') + result.attribute(QStringLiteral("value")));
    }
    return results;
}
