// The diagnostic dump of a DOM tree to standard error.
#include "oxeldata/DomText.h"
#include "oxeldata/XmlData.h"

#include <QDomNamedNodeMap>

#include <algorithm>
#include <cstdio>
#include <iterator>

// Pairs each Qt DOM node type number with a printable name. The entry {0, "-Unknown-"} must stay
// last, because typeName treats the final entry as the answer for any number that no other entry
// matches.
const XmlData::NodeTypeName XmlData::typeTable[15] = {
    {1, "ElementNode"},
    {2, "AttributeNode"},
    {3, "TextNode"},
    {4, "CDATASectionNode"},
    {5, "EntityReferenceNode"},
    {6, "EntityNode"},
    {7, "ProcessingInstructionNode"},
    {8, "CommentNode"},
    {9, "DocumentNode"},
    {10, "DocumentTypeNode"},
    {11, "DocumentFragmentNode"},
    {12, "NotationNode"},
    {21, "BaseNode"},
    {22, "CharacterDataNode"},
    {0, "-Unknown-"},
};

namespace {

const char* typeName(int type)
{
    const auto& table = XmlData::typeTable;
    const auto* last = std::end(table) - 1;
    // The search stops before the last entry, so a type with no match returns `last`. For example,
    // type 13 yields "-Unknown-". Type 0 also gets that name this way, without being matched.
    const auto* entry = std::find_if(std::begin(table), last, [type](const auto& e) { return e.type == type; });
    return entry->name;
}

}  // namespace

void XmlData::traverseDom(int depth, QString indent, QDomNode node)
{
    // A node deeper than 10 levels prints only this error line, and its attributes and children
    // are not visited, so a deep tree is cut short rather than printed in full.
    if (depth > 10) {
        std::fputs("DomConfig::traverseDom: ERROR: depth limit exceeded\n", stderr);
        return;
    }
    // Each node prints one line: the indent, the node's name, its type name in brackets and its
    // value in parentheses.
    std::fprintf(stderr, "%s%s  [%s] (%s)\n", indent.toUtf8().constData(), node.nodeName().toUtf8().constData(),
                 typeName(node.nodeType()), node.nodeValue().toUtf8().constData());
    const QString inner = indent + QStringLiteral("  ");
    const QDomNamedNodeMap attributes = node.attributes();
    // Attributes are printed one level deeper, before the children, and are looked up by name in
    // the node's attribute map.
    for (const QString& attribute : DomText::attributeNames(node))
        traverseDom(depth + 1, inner, attributes.namedItem(attribute));
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        traverseDom(depth + 1, inner, child);
}
