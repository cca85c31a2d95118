// The text of a DOM tree with a fixed attribute order.
#include "oxeldata/DomText.h"

#include <QDomNamedNodeMap>
#include <QStringList>
#include <QTextStream>

#include <algorithm>

namespace {

// Attribute text escaped as Qt's DOM escapes it.
QString encodeAttribute(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        switch (ch.unicode()) {
        case u'<': out += QLatin1String("&lt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'&': out += QLatin1String("&amp;"); break;
        // '>' is escaped only where it completes "]]>". Example: "a]]>b" becomes "a]]&gt;b", while
        // "a>b" stays as it is.
        case u'>':
            if (i >= 2 && text[i - 1] == u']' && text[i - 2] == u']')
                out += QLatin1String("&gt;");
            else
                out += ch;
            break;
        // Written as character references so that a parser's attribute-value normalization does
        // not turn them into spaces.
        case u'\r': out += QLatin1String("&#xd;"); break;
        case u'\n': out += QLatin1String("&#xa;"); break;
        case u'\t': out += QLatin1String("&#x9;"); break;
        default: out += ch; break;
        }
    }
    return out;
}

// "name" sorts first and "value" second; every other name shares rank 2.
int attributeRank(const QString& name)
{
    if (name == QLatin1String("name"))
        return 0;
    if (name == QLatin1String("value"))
        return 1;
    return 2;
}

}  // namespace

QStringList DomText::attributeNames(const QDomNode& node)
{
    const QDomNamedNodeMap attributes = node.attributes();
    QStringList names;
    for (int i = 0; i < attributes.count(); ++i)
        names << attributes.item(i).nodeName();
    // Within a rank the order is alphabetical. Example: value, id, name, type becomes name, value,
    // id, type.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int ra = attributeRank(a), rb = attributeRank(b);
        return ra != rb ? ra < rb : a < b;
    });
    return names;
}

namespace {

void writeNode(QTextStream& out, const QDomNode& node, int depth, int indent);

void writeElement(QTextStream& out, const QDomElement& element, int depth, int indent)
{
    const QString margin(depth * indent, QLatin1Char(' '));
    // After a text sibling no margin is written, so the text of mixed content comes through
    // unchanged.
    if (!element.previousSibling().isText())
        out << margin;
    out << '<' << element.tagName();
    const QDomNamedNodeMap attributes = element.attributes();
    for (const QString& name : DomText::attributeNames(element))
        out << ' ' << name << "=\"" << encodeAttribute(attributes.namedItem(name).nodeValue()) << '"';
    if (element.hasChildNodes()) {
        out << '>';
        // When the first child is text, no line break follows, so <a>text</a> stays on one line.
        if (!element.firstChild().isText())
            out << '\n';
        for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
            writeNode(out, child, depth + 1, indent);
        if (!element.lastChild().isText())
            out << margin;
        out << "</" << element.tagName() << '>';
    } else {
        // An element without children is written self-closing.
        out << "/>";
    }
    // The same rule applies at the end: a text sibling follows directly, with no line break added.
    if (!element.nextSibling().isText())
        out << '\n';
}

void writeNode(QTextStream& out, const QDomNode& node, int depth, int indent)
{
    if (node.isElement()) {
        writeElement(out, node.toElement(), depth, indent);
    } else if (node.isDocument() || node.isDocumentFragment()) {
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            writeNode(out, child, depth, indent);
    } else if (node.isComment()) {
        // The same rule as for elements: no margin directly after text.
        if (!node.previousSibling().isText())
            out << QString(depth * indent, QLatin1Char(' '));
        const QString text = node.nodeValue();
        // A space keeps a comment that ends in '-' from closing as "--->".
        out << "<!--" << text << (text.endsWith(QLatin1Char('-')) ? " -->" : "-->");
        if (!node.nextSibling().isText())
            out << '\n';
    } else {
        // Text, CDATA and processing instructions do not depend on the depth: Qt writes them.
        node.save(out, indent);
    }
}

}  // namespace

namespace DomText {

QString toString(const QDomNode& node, int indent)
{
    QString text;
    QTextStream out(&text);
    // A negative indent counts as 0, so every line then starts at column 0.
    writeNode(out, node, 0, qMax(indent, 0));
    out.flush();
    return text;
}

}  // namespace DomText
