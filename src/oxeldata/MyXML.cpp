// The record tree: making, attaching, searching and changing nodes.
#include "oxeldata/MyXML.h"

const QString MyXML::RYX_XML_FILE = QStringLiteral("/mnt/storage/ryx.xml");

// The node's depth stays 0 until addTree renumbers it under its new parent.
MyXML::tree* MyXML::newTree(const QString& name)
{
    tree* node = new tree;
    node->kind = BODY;
    node->name = name;
    return node;
}

MyXML::tree* MyXML::newValue(const QString& name, const QString& value)
{
    tree* node = new tree;
    node->kind = VALUE;
    node->name = name;
    node->value = value;
    return node;
}

// Values are prepended, so attaching value a and then value b leaves b first, and writeTree writes
// b's line before a's.
MyXML::tree* MyXML::addTree(tree* parent, tree* node)
{
    if (!node)
        return parent;
    if (!parent) {
        // A depth of -1 makes the node 0, the depth of a root.
        setDepth(node, -1);
        return node;
    }
    if (node->kind == BODY)
        parent->children.append(node);
    else
        parent->values.prepend(node);
    // Renumbers the whole subtree, so a moved subtree stays consistent: under a parent at depth 2
    // the node becomes 3 and its children 4.
    setDepth(node, parent->depth);
    return node;
}

void MyXML::setDepth(tree* node, int depth)
{
    node->depth = depth + 1;
    // Only body nodes recurse, once per level, which MAX_DEPTH bounds for trees read from a file.
    if (node->kind != BODY)
        return;
    for (tree* value : std::as_const(node->values))
        setDepth(value, node->depth);
    for (tree* child : std::as_const(node->children))
        setDepth(child, node->depth);
}

MyXML::tree* MyXML::removeTree(tree* parent, tree* node)
{
    if (!parent)
        return nullptr;
    if (parent->children.removeOne(node) || parent->values.removeOne(node))
        return node;
    for (tree* child : std::as_const(parent->children))
        if (tree* found = removeTree(child, node))
            return found;
    return nullptr;
}

void MyXML::deleteTree(tree** node)
{
    if (!node || !*node)
        return;
    // Without recursion, so a deeply nested file cannot exhaust the stack.
    QList<tree*> pending{*node};
    while (!pending.isEmpty()) {
        // A node's lists are queued before it is deleted, because they go with it.
        tree* current = pending.takeLast();
        pending.append(current->values);
        pending.append(current->children);
        delete current;
    }
    *node = nullptr;
}

MyXML::tree* MyXML::getTree(tree* node, const QString& name)
{
    if (!node)
        return nullptr;
    if (node->name == name)
        return node;
    if (node->kind != BODY)
        return nullptr;
    // Values come before child bodies, so a value of this node wins over a deeper body with the
    // same name.
    for (tree* value : std::as_const(node->values))
        if (value->name == name)
            return value;
    for (tree* child : std::as_const(node->children))
        if (tree* found = getTree(child, name))
            return found;
    return nullptr;
}

bool MyXML::changeID(tree* node, const QString& oldName, const QString& newName)
{
    if (!node)
        return false;
    if (node->name == oldName) {
        node->name = newName;
        return true;
    }
    for (tree* value : std::as_const(node->values)) {
        if (value->name == oldName) {
            value->name = newName;
            return true;
        }
    }
    for (tree* child : std::as_const(node->children))
        if (changeID(child, oldName, newName))
            return true;
    return false;
}

bool MyXML::changeValue(tree* node, const QString& oldValue, const QString& newValue)
{
    if (!node)
        return false;
    // Only value nodes are compared; a body node's own value text is never matched.
    if (node->kind == VALUE) {
        if (node->value != oldValue)
            return false;
        node->value = newValue;
        return true;
    }
    // Values before child bodies, depth first: when a value of this node and one inside a child
    // both equal oldValue, only this node's value changes.
    for (tree* value : std::as_const(node->values))
        if (changeValue(value, oldValue, newValue))
            return true;
    for (tree* child : std::as_const(node->children))
        if (changeValue(child, oldValue, newValue))
            return true;
    return false;
}

void MyXML::addAttribute(tree* node, const QString& key, const QString& value)
{
    // insert replaces the value of a key already present, so keys stay unique; QMap keeps them
    // sorted by key, the order writeTree writes them in.
    node->attributes.insert(key, value);
}

int MyXML::removeAttribute(tree* node, const QString& key)
{
    return int(node->attributes.remove(key));
}

QString MyXML::getAttribute(tree* node, const QString& key)
{
    return node->attributes.value(key);
}
