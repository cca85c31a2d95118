// libFuzzer target: the record tree readers on arbitrary bytes, then the writer on what they read.
#include "oxeldata/MyXML.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Bodies only among children, values only among values, each one level below its parent.
void checkShape(const MyXML::tree* node)
{
    for (const MyXML::tree* value : node->values) {
        check(value->kind == MyXML::VALUE && value->depth == node->depth + 1);
        check(value->children.isEmpty() && value->values.isEmpty());
    }
    for (const MyXML::tree* child : node->children) {
        check(child->kind == MyXML::BODY && child->depth == node->depth + 1);
        checkShape(child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("record.xml"));
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    check(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    file.close();

    MyXML xml;
    MyXML::tree* root = xml.readXML(path);
    bool whole = false;
    MyXML::tree* all = xml.readAll(path, whole);
    // readAll keeps every body read, so it gives a tree wherever readXML does.
    check(!root || all);
    if (!all)
        return 0;
    check(all->depth == 0);
    for (MyXML::tree* tree : {root, all}) {
        if (!tree)
            continue;
        check(tree->kind == MyXML::BODY);
        checkShape(tree);
        QBuffer written;
        written.open(QIODevice::WriteOnly);
        xml.writeTree(tree, written);
        check(!written.data().isEmpty());
    }
    // A whole file is all in the tree that readXML gives.
    if (whole) {
        check(root != nullptr);
        QBuffer fromRoot;
        QBuffer fromAll;
        fromRoot.open(QIODevice::WriteOnly);
        fromAll.open(QIODevice::WriteOnly);
        xml.writeTree(root, fromRoot);
        xml.writeTree(all, fromAll);
        check(fromRoot.data() == fromAll.data());
    }
    xml.deleteTree(&root);
    xml.deleteTree(&all);
    check(root == nullptr && all == nullptr);
    return 0;
}
