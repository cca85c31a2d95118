// Tests of the diagnostic dump of a DOM tree.
#include "oxeldata/XmlData.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each line that traverseDom prints goes to stderr, so capturing stderr around one call returns
// exactly that call's lines, each starting with the ">" prefix given here.
std::string dump(int depth, const QDomNode& node)
{
    testing::internal::CaptureStderr();
    XmlData::traverseDom(depth, QStringLiteral(">"), node);
    return testing::internal::GetCapturedStderr();
}

// EXPECT_TRUE is used because gtest's ASSERT macros only work in functions returning void. A text
// that does not parse still fails the case, and the empty document is returned.
QDomDocument parsed(const QByteArray& text)
{
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(text));
    return doc;
}

// Attributes come in the record files' order, then children in document order, each level two
// spaces further in; an attribute's value is also its text child.
TEST(XmlDataDump, EveryNodeOnALineWithItsTypeAndValue)
{
    // In the text, value is written before name, but the dump lists name first. The processing
    // instruction sits beside the root element under the document node.
    const QDomDocument doc = parsed("<?pi data?><r value=\"1\" name=\"n\"><!--note--><k/>text<![CDATA[a<b]]></r>");
    EXPECT_EQ(dump(0, doc),
              ">#document  [DocumentNode] ()\n"
              ">  pi  [ProcessingInstructionNode] (data)\n"
              ">  r  [ElementNode] ()\n"
              ">    name  [AttributeNode] (n)\n"
              ">      #text  [TextNode] (n)\n"
              ">    value  [AttributeNode] (1)\n"
              ">      #text  [TextNode] (1)\n"
              ">    #comment  [CommentNode] (note)\n"
              ">    k  [ElementNode] ()\n"
              ">    #text  [TextNode] (text)\n"
              ">    #cdata-section  [CDATASectionNode] (a<b)\n");
}

TEST(XmlDataDump, BranchesPastDepthTenAreCutShort)
{
    const QDomDocument doc = parsed("<a><b><c/></b><d/></a>");
    const std::string limit = "DomConfig::traverseDom: ERROR: depth limit exceeded\n";
    // The depth passed in is the starting level and each child adds one. Starting at 11 is already
    // past the limit, so only the error line comes out.
    EXPECT_EQ(dump(11, doc.documentElement()), limit);
    // Starting at 9, a is at 9 and b at 10, both printed, and c would be at 11, so it is replaced
    // by the error line. Its sibling d, at 10, is still printed. Indentation counts from the
    // starting node, not from the depth, so a has no spaces.
    EXPECT_EQ(dump(9, doc.documentElement()), ">a  [ElementNode] ()\n>  b  [ElementNode] ()\n" + limit +
                                                   ">  d  [ElementNode] ()\n");
}

TEST(XmlDataDump, TypeTableNamesQtsNodeTypesAndEndsWithTheUnknownType)
{
    // The fourteen Qt types are listed in the same order as typeTable's first fourteen entries,
    // indices 0 to 13. Index 14 is the closing entry, with type 0 and the name checked below.
    const QDomNode::NodeType types[] = {QDomNode::ElementNode,         QDomNode::AttributeNode,
                                        QDomNode::TextNode,            QDomNode::CDATASectionNode,
                                        QDomNode::EntityReferenceNode, QDomNode::EntityNode,
                                        QDomNode::ProcessingInstructionNode, QDomNode::CommentNode,
                                        QDomNode::DocumentNode,        QDomNode::DocumentTypeNode,
                                        QDomNode::DocumentFragmentNode, QDomNode::NotationNode,
                                        QDomNode::BaseNode,            QDomNode::CharacterDataNode};
    for (size_t i = 0; i < std::size(types); ++i)
        EXPECT_EQ(XmlData::typeTable[i].type, int(types[i])) << XmlData::typeTable[i].name;
    EXPECT_EQ(XmlData::typeTable[14].type, 0);
    EXPECT_STREQ(XmlData::typeTable[14].name, "-Unknown-");
    // A null node is of the base type.
    EXPECT_EQ(dump(0, QDomNode()), ">  [BaseNode] ()\n");
}

}  // namespace
