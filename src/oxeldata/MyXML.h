// The record tree file: a small line-oriented XML dialect read into a tree of nodes and written back.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

class QTextStream;
class QIODevice;

// Every element sits on a line of its own. A body element is an opening line "<name attrs>", its
// elements on the following lines and a closing line "</name>"; a value element is one line
// "<name value="text" attrs/>". Nothing is escaped: names, keys and texts hold no quotation mark,
// '<', '>' or line break, a name no blank, and an opening line no '/'. Indentation is three blanks
// per depth; the reader ignores it.
class MyXML {
public:
    static const QString RYX_XML_FILE;

    enum Kind : int { BODY = 0, VALUE = 1 };

    struct tree {
        int kind = BODY;
        QString name;
        QMap<QString, QString> attributes;
        int depth = 0;
        QString value;
        // Body nodes inside a body node, in order; owned.
        QList<tree*> children;
        // Value nodes inside a body node, in order; owned.
        QList<tree*> values;
    };

    // A new body node at depth 0; the caller owns it until it is attached.
    tree* newTree(const QString& name);
    // A new value node at depth 0.
    tree* newValue(const QString& name, const QString& value);
    // Attaches `node` to `parent`: a body node after the parent's bodies, a value node first among
    // its values, renumbered one level below the parent. Without a parent the node is renumbered
    // to depth 0 and attached nowhere. Returns the node, or the parent when the node is null.
    tree* addTree(tree* parent, tree* node);
    // The node's depth becomes `depth` + 1 and everything below it one level deeper each.
    void setDepth(tree* node, int depth);
    // Detaches the first occurrence of `node` in `parent`'s subtree; returns it, or null when it
    // is not there. Nothing is freed or renumbered.
    tree* removeTree(tree* parent, tree* node);
    // Frees the node and everything below it and sets the pointer to null.
    void deleteTree(tree** node);
    // Depth first: the node itself, then its values, then each child's subtree; null when absent.
    tree* getTree(tree* node, const QString& name);
    // Renames the first node found named `oldName` (in getTree's order); true when one was renamed.
    bool changeID(tree* node, const QString& oldName, const QString& newName);
    // Replaces the first value text equal to `oldValue`, values before bodies; true when replaced.
    bool changeValue(tree* node, const QString& oldValue, const QString& newValue);
    void addAttribute(tree* node, const QString& key, const QString& value);
    // The number of entries removed, 0 or 1.
    int removeAttribute(tree* node, const QString& key);
    // Empty text when absent.
    QString getAttribute(tree* node, const QString& key);

    // Line classification of the reader, tried in this order.
    bool isOpenBody(const QString& line);
    bool isCloseBody(const QString& line);
    bool isValueTag(const QString& line);
    // Reads ` key="value"` pairs from `text` into the node; always true.
    bool readAttributes(tree* node, QString text);

    // Writes the node and its subtree; nothing for null.
    void writeTree(tree* node, QIODevice& file);
    // Writes the whole tree to the file at `path` (a host path) through a temporary file that
    // then takes its place, so a failed write leaves the old file whole. False when the file was
    // not replaced; `reason`, when given, then receives the system's reason.
    bool writeXML(tree* node, const QString& path, QString* reason = nullptr);
    // Reads the file at `path` (a host path) into a new tree that the caller frees with
    // deleteTree; null when it cannot be opened, is empty, ends outside every body or nests its
    // bodies deeper than MAX_DEPTH. Blank lines are skipped, wherever they are. A value line or
    // closing tag with no body open is a bad line; bodies that are not the result are freed. A
    // file that ends inside a body gives the body open at its last line.
    tree* readXML(const QString& path);
    // Reads the file as readXML does, but nothing read is dropped: the result is the file's first
    // top-level body, every later top-level body attached after its bodies; null only when the
    // file cannot be opened, nests too deep or holds no body. `whole` tells whether the file ended
    // as writeTree ends one, so that this is all it held: one top-level body, closed by the last
    // line that is not blank, and no bad line. `openError`, when given, receives the system's
    // reason when the file cannot be opened, and is emptied otherwise.
    tree* readAll(const QString& path, bool& whole, QString* openError = nullptr);

    // Bodies nested deeper than this make a file unreadable: every walk over a tree recurses
    // once per level.
    static constexpr int MAX_DEPTH = 256;

private:
    struct Reading;
    // Reads every line of the file into `reading`; false when the file cannot be opened (the
    // reason then in `openError`, when given) or nests too deep (nothing is then left in `reading`).
    bool read(const QString& path, Reading& reading, QString* openError = nullptr);
};
