// The text of a DOM tree with a fixed attribute order.
#pragma once

#include <QDomNode>
#include <QString>
#include <QStringList>

// Qt 6's DOM keeps an element's attributes in a hash, so QDomDocument::toString() writes them in
// an order that changes from run to run. This writer gives the same text as toString(indent)
// except that each element's attributes come in a fixed order: "name", then "value", then the
// others sorted by name. Every record file and every test of a record element is written by it,
// so the files are the same byte for byte from run to run.
namespace DomText {

// The node and everything below it as text, indented by `indent` spaces per level (0 or more).
QString toString(const QDomNode& node, int indent);
// The names of the node's attributes in the order the text gives them.
QStringList attributeNames(const QDomNode& node);

}  // namespace DomText
