// Tests of the DOM writer: Qt's own text where order cannot differ, and the fixed attribute order.
#include "oxeldata/DomText.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

// Where every element has at most one attribute Qt's own text has no order to lose, so the
// writer must give exactly Qt's text: escaping, comments, text nodes, nesting.
TEST(DomText, MatchesQtTextWhereAttributeOrderCannotDiffer)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("r"));
    doc.appendChild(root);
    QDomElement escaped = doc.createElement(QStringLiteral("a"));
    escaped.setAttribute(QStringLiteral("value"), QStringLiteral("a<b>c&d\"e'f\ng\th\rz]]>"));
    root.appendChild(escaped);
    QDomElement text = doc.createElement(QStringLiteral("t"));
    text.appendChild(doc.createTextNode(QStringLiteral("x<y>&\"']]>\n")));
    root.appendChild(text);
    root.appendChild(doc.createComment(QStringLiteral(" note ")));
    QDomElement mixed = doc.createElement(QStringLiteral("m"));
    mixed.appendChild(doc.createTextNode(QStringLiteral("pre")));
    QDomElement inner = doc.createElement(QStringLiteral("in"));
    inner.appendChild(doc.createElement(QStringLiteral("deep")));
    mixed.appendChild(inner);
    mixed.appendChild(doc.createTextNode(QStringLiteral("post")));
    root.appendChild(mixed);
    root.appendChild(doc.createElement(QStringLiteral("empty")));
    doc.insertBefore(doc.createComment(QStringLiteral("top-")), root);

    for (int indent : {0, 2, 4})
        EXPECT_EQ(DomText::toString(doc, indent).toStdString(), doc.toString(indent).toStdString()) << indent;
}

TEST(DomText, OrdersNameThenValueThenTheRestByName)
{
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("interface"));
    e.setAttribute(QStringLiteral("List"), QStringLiteral("1,2"));
    e.setAttribute(QStringLiteral("value"), QStringLiteral("-1.00"));
    e.setAttribute(QStringLiteral("alpha"), QStringLiteral("a"));
    e.setAttribute(QStringLiteral("name"), QStringLiteral("closure"));
    doc.appendChild(e);
    EXPECT_EQ(DomText::toString(doc, 2).toStdString(),
              "<interface name=\"closure\" value=\"-1.00\" List=\"1,2\" alpha=\"a\"/>\n");
}

}  // namespace
