// libFuzzer target: the record tree reader on arbitrary bytes, then the writer on what it read.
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
    if (!root)
        return 0;
    check(root->kind == MyXML::BODY);
    checkShape(root);
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    xml.writeTree(root, written);
    check(!written.data().isEmpty());
    xml.deleteTree(&root);
    check(root == nullptr);
    return 0;
}
