// The record tree's file: line classification, the reader and the writer.
#include "oxeldata/MyXML.h"

#include "OutputFile.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QTextStream>

namespace {

struct Brackets {
    qsizetype open;
    qsizetype close;
    bool ordered() const { return open >= 0 && close >= 0 && open < close; }
};

Brackets bracketsOf(const QString& line)
{
    return {line.indexOf(QLatin1Char('<')), line.indexOf(QLatin1Char('>'))};
}

// The text between the first '<' and the first '>', blanks trimmed.
QString tagText(const QString& line)
{
    const Brackets b = bracketsOf(line);
    return line.mid(b.open + 1, b.close - b.open - 1).trimmed();
}

// The text between the first and the second quotation mark of `text`, and where the second one is
// (-1 when there is none: the value then runs to the end).
QString quoted(const QString& text, qsizetype& closingQuote)
{
    const qsizetype first = text.indexOf(QLatin1Char('"'));
    closingQuote = first >= 0 ? text.indexOf(QLatin1Char('"'), first + 1) : -1;
    if (first < 0)
        return {};
    return closingQuote >= 0 ? text.mid(first + 1, closingQuote - first - 1) : text.mid(first + 1);
}

QString indentation(int depth)
{
    return QString(3 * qMax(depth, 0), QLatin1Char(' '));
}

QString attributeText(const QMap<QString, QString>& attributes)
{
    QString text;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        text += QLatin1Char(' ') + it.key() + QStringLiteral("=\"") + it.value() + QLatin1Char('"');
    return text;
}

}  // namespace

bool MyXML::isOpenBody(const QString& line)
{
    return !line.contains(QLatin1Char('/')) && bracketsOf(line).ordered();
}

bool MyXML::isCloseBody(const QString& line)
{
    const Brackets b = bracketsOf(line);
    return b.ordered() && line.at(b.open + 1) == QLatin1Char('/');
}

bool MyXML::isValueTag(const QString& line)
{
    const Brackets b = bracketsOf(line);
    return b.ordered() && line.at(b.close - 1) == QLatin1Char('/');
}

bool MyXML::readAttributes(tree* node, QString text)
{
    for (qsizetype equals = text.indexOf(QLatin1Char('=')); equals >= 0; equals = text.indexOf(QLatin1Char('='))) {
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        const QString key = blank >= 0 && blank < equals ? text.mid(blank + 1, equals - blank - 1) : text.left(equals);
        qsizetype closingQuote = -1;
        const QString rest = text.mid(equals + 1);
        const QString value = quoted(rest, closingQuote);
        addAttribute(node, key, value);
        text = closingQuote >= 0 ? rest.mid(closingQuote + 1) : QString();
    }
    return true;
}

void MyXML::writeTree(tree* node, QIODevice& file)
{
    if (!node)
        return;
    const QString indent = indentation(node->depth);
    if (node->kind == VALUE) {
        file.write((indent + QLatin1Char('<') + node->name + QStringLiteral(" value=\"") + node->value + QLatin1Char('"') +
                    attributeText(node->attributes) + QStringLiteral("/>\n"))
                       .toUtf8());
        return;
    }
    file.write((indent + QLatin1Char('<') + node->name + attributeText(node->attributes) + QStringLiteral(">\n")).toUtf8());
    for (tree* value : std::as_const(node->values))
        writeTree(value, file);
    for (tree* child : std::as_const(node->children))
        writeTree(child, file);
    file.write((indent + QStringLiteral("</") + node->name + QStringLiteral(">\n")).toUtf8());
}

bool MyXML::writeXML(tree* node, const QString& path, QString* reason)
{
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    writeTree(node, buffer);
    QString why;
    if (OutputFile::replace(path, text, &why))
        return true;
    qDebug() << "Unable to write file: " << path << why;
    if (reason)
        *reason = why;
    return false;
}

struct MyXML::Reading {
    // Every body made without a parent, in the file's order; each owns its subtree.
    QList<tree*> topLevel;
    // Bodies still open after the last line, innermost last.
    QList<tree*> open;
    // The body open when the last line was read (readXML's result); null for none.
    tree* last = nullptr;
    int badLines = 0;
};

bool MyXML::read(const QString& path, Reading& reading, QString* openError)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Error opening file, filename = " << path << file.errorString();
        if (openError)
            *openError = file.errorString();
        return false;
    }
    QTextStream stream(&file);
    QList<tree*>& open = reading.open;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        // A blank line holds no element: a file with one after its root's closing line is whole.
        if (line.trimmed().isEmpty())
            continue;
        tree* parent = open.isEmpty() ? nullptr : open.last();
        reading.last = parent;
        if (isOpenBody(line)) {
            if (open.size() >= MAX_DEPTH) {
                qDebug() << "Bodies nested deeper than" << MAX_DEPTH << "levels, filename = " << path;
                for (tree* top : std::as_const(reading.topLevel))
                    deleteTree(&top);
                reading = Reading();
                return false;
            }
            const QString text = tagText(line);
            const qsizetype blank = text.indexOf(QLatin1Char(' '));
            const bool hasAttributes = text.contains(QLatin1Char('='));
            tree* node = newTree(hasAttributes && blank >= 0 ? text.left(blank) : text);
            addTree(parent, node);
            if (hasAttributes && blank >= 0)
                readAttributes(node, text.mid(blank));
            if (!parent)
                reading.topLevel.append(node);
            open.append(node);
        } else if (isCloseBody(line) && parent) {
            open.removeLast();
        } else if (isValueTag(line) && parent) {
            const QString text = tagText(line);
            const qsizetype blank = text.indexOf(QLatin1Char(' '));
            const QString name = blank >= 0 ? text.left(blank) : text.chopped(1);
            const QString rest = blank >= 0 ? text.mid(blank) : QString();
            qsizetype closingQuote = -1;
            tree* node = newValue(name, quoted(rest, closingQuote));
            node->depth = parent->depth + 1;
            parent->values.append(node);
            readAttributes(node, closingQuote >= 0 ? rest.mid(closingQuote + 1) : QString());
        } else {
            // Also a closing tag or a value line with no body open.
            qDebug() << "BAD LINE";
            ++reading.badLines;
        }
    }
    return true;
}

MyXML::tree* MyXML::readXML(const QString& path)
{
    Reading reading;
    if (!read(path, reading))
        return nullptr;
    tree* result = reading.last;
    // The result is kept; every other tree made here is freed. A result inside a tree that was
    // never closed is taken out of it first.
    for (tree* top : std::as_const(reading.topLevel)) {
        if (top != result && result)
            removeTree(top, result);
        if (top != result)
            deleteTree(&top);
    }
    return result;
}

MyXML::tree* MyXML::readAll(const QString& path, bool& whole, QString* openError)
{
    whole = false;
    if (openError)
        openError->clear();
    Reading reading;
    if (!read(path, reading, openError) || reading.topLevel.isEmpty())
        return nullptr;
    tree* root = reading.topLevel.first();
    whole = reading.topLevel.size() == 1 && reading.open.isEmpty() && reading.last == root && reading.badLines == 0;
    for (qsizetype i = 1; i < reading.topLevel.size(); ++i)
        addTree(root, reading.topLevel[i]);
    return root;
}
