// The text a record's element takes in a record file, for byte-for-byte comparisons.
#pragma once

#include "oxeldata/DomText.h"

#include <QDomDocument>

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
