// The record tree file: reading, writing and the tree operations, and what the reader makes of
// lines outside every body.
#include "oxeldata/MyXML.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Collects the Qt debug messages written while it lives.
class QtMessages {
public:
    // Installs its handler and keeps the one it replaced. The static current pointer routes every
    // message to the latest instance, so one instance should live at a time.
    QtMessages() : previous(qInstallMessageHandler(&QtMessages::handle)) { current = this; }
    ~QtMessages()
    {
        // The previous handler comes back before current is cleared, so no message reaches a
        // handler with a null current.
        qInstallMessageHandler(previous);
        current = nullptr;
    }
    QStringList texts;

private:
    // Type and context are ignored; debug, warning and every other message type are all collected
    // as plain text.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { current->texts.append(text); }
    static inline QtMessages* current = nullptr;
    QtMessageHandler previous;
};

class RecordTree : public ::testing::Test {
protected:
    // Each call truncates and rewrites the same record.xml, so a test can call it once per case
    // and read a fresh file.
    QString file(const QByteArray& content)
    {
        const QString path = dir.filePath(QStringLiteral("record.xml"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
        return path;
    }
    // The tree is written to a second file and read back as bytes, so comparisons cover the
    // writer's exact blanks and line breaks.
    QByteArray text(MyXML::tree* root)
    {
        const QString path = dir.filePath(QStringLiteral("written.xml"));
        xml.writeXML(root, path);
        QFile in(path);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    }
    // The tree read from `content`, written again; "none" when the reader gave no tree.
    QByteArray reread(const QByteArray& content)
    {
        // The tree is freed here after writing. Callers get only text, or "none" for a null tree.
        MyXML::tree* root = xml.readXML(file(content));
        if (!root)
            return "none";
        const QByteArray written = text(root);
        xml.deleteTree(&root);
        return written;
    }

    QTemporaryDir dir;
    MyXML xml;
};

// Value lines come before bodies at each level. The attribute orders match what the writer
// produces, so writing the tree that was read gives back these same bytes.
const QByteArray RECORD =
    "<Record>\n"
    "   <FinalTubePosition value=\"-12\"/>\n"
    "   <calTime value=\"Mon Dec 14 22:00:00 2026\"/>\n"
    "   <Cycle1 a=\"x y\" b=\"2\">\n"
    "      <Level1 value=\"1,2.5,-1\"/>\n"
    "      <path value=\"a/b=c=\" Key=\"k\" key=\"v\"/>\n"
    "      <Inner>\n"
    "      </Inner>\n"
    "   </Cycle1>\n"
    "   <Cycle2>\n"
    "   </Cycle2>\n"
    "</Record>\n";

TEST_F(RecordTree, AWrittenTreeReadsBackWithItsNamesValuesAttributesDepthsAndOrder)
{
    MyXML::tree* root = xml.readXML(file(RECORD));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, QStringLiteral("Record"));
    EXPECT_EQ(root->depth, 0);
    // Value lines land in values and bodies in children. Depth counts from 0 at the root.
    ASSERT_EQ(root->values.size(), 2);
    EXPECT_EQ(root->values[0]->value, QStringLiteral("-12"));
    EXPECT_EQ(root->values[1]->value, QStringLiteral("Mon Dec 14 22:00:00 2026")) << "blanks in a value";
    ASSERT_EQ(root->children.size(), 2);
    MyXML::tree* cycle = root->children[0];
    EXPECT_EQ(cycle->name, QStringLiteral("Cycle1"));
    EXPECT_EQ(cycle->depth, 1);
    EXPECT_EQ(cycle->attributes, (QMap<QString, QString>{{"a", "x y"}, {"b", "2"}})) << "every key of a body";
    ASSERT_EQ(cycle->values.size(), 2);
    EXPECT_EQ(cycle->values[1]->name, QStringLiteral("path"));
    EXPECT_EQ(cycle->values[1]->value, QStringLiteral("a/b=c=")) << "'/' and '=' in a value";
    EXPECT_EQ(cycle->values[1]->depth, 2);
    EXPECT_EQ(cycle->values[1]->attributes, (QMap<QString, QString>{{"Key", "k"}, {"key", "v"}}));
    EXPECT_EQ(cycle->children[0]->name, QStringLiteral("Inner"));
    EXPECT_EQ(cycle->children[0]->depth, 2);
    // Written as read: attributes in key order (capitals first), three blanks per level.
    EXPECT_EQ(text(root), RECORD);
    // deleteTree takes the pointer's address and sets the caller's pointer to null.
    xml.deleteTree(&root);
    EXPECT_EQ(root, nullptr);
}

TEST_F(RecordTree, ClassifiesLinesAndSkipsBadOnes)
{
    struct Case {
        const char* line;
        bool open, close, value;
    };
    // Each line is tested against all three predicates. An opening line with '/' inside an
    // attribute, text without a tag, reversed brackets and a tag with no '>' match none of them.
    const Case cases[] = {
        {"<a b=\"c\">", true, false, false},     {"   </a>", false, true, false},
        {"<a value=\"x\"/>", false, false, true}, {"<a b=\"c/d\">", false, false, false},
        {"no tag", false, false, false},         {">a<", false, false, false},
        {"<a", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(xml.isOpenBody(line), c.open);
        EXPECT_EQ(xml.isCloseBody(line), c.close);
        EXPECT_EQ(xml.isValueTag(line), c.value);
    }
    // Made after the table, so only the messages from reread are counted.
    QtMessages messages;
    // The opening tag with '/' in an attribute is bad: its values land in the root.
    EXPECT_EQ(reread("<r>\n<a b=\"c/d\">\n<v value=\"1\"/>\njunk\n</r>\n"), "<r>\n   <v value=\"1\"/>\n</r>\n");
    // Two lines are reported: the opening line with '/' and "junk".
    EXPECT_EQ(messages.texts.count(QStringLiteral("BAD LINE")), 2);
}

TEST_F(RecordTree, ReadsNoTreeFromAMissingEmptyOrUnendedFile)
{
    QtMessages messages;
    // A missing file gives null, and the first message names it.
    EXPECT_EQ(xml.readXML(dir.filePath(QStringLiteral("missing.xml"))), nullptr);
    ASSERT_FALSE(messages.texts.isEmpty());
    EXPECT_TRUE(messages.texts.first().startsWith(QStringLiteral("Error opening file, filename = ")));
    EXPECT_EQ(reread(""), "none");
    // At its last line the reader is outside every body.
    EXPECT_EQ(reread("<r>\n</r>\njunk\n"), "none");
}

TEST_F(RecordTree, BlankLinesAnywhereHoldNothing)
{
    QtMessages messages;
    // Blank lines are skipped wherever they stand, without any BAD LINE message. A file of blank
    // lines alone yields no tree.
    EXPECT_EQ(reread("\n<r>\n\n   \n<v value=\"1\"/>\n\n</r>\n\n\n"), "<r>\n   <v value=\"1\"/>\n</r>\n");
    EXPECT_EQ(reread("\n \n"), "none");
    EXPECT_FALSE(messages.texts.contains(QStringLiteral("BAD LINE")));
}

TEST_F(RecordTree, LinesOutsideEveryBodyAreBadAndExtraTreesAreFreed)
{
    struct Case {
        const char* what;
        QByteArray content;
        QByteArray written;
        int badLines;
    };
    // "one closing tag too many": the extra closing line is bad, r is freed and r2 is returned.
    // "between two trees": a is freed, the value line is bad, and b is returned.
    const Case cases[] = {
        {"a closing tag first", "</x>\n<r>\n<v value=\"1\"/>\n</r>\n", "<r>\n   <v value=\"1\"/>\n</r>\n", 1},
        {"one closing tag too many", "<r>\n</r>\n</r>\n<r2>\n</r2>\n", "<r2>\n</r2>\n", 1},
        {"a value line first", "<v value=\"1\"/>\n<r>\n</r>\n", "<r>\n</r>\n", 1},
        {"a value line between two trees", "<a>\n</a>\n<v value=\"1\"/>\n<b>\n<w value=\"2\"/>\n</b>\n",
         "<b>\n   <w value=\"2\"/>\n</b>\n", 1},
        // The body open when the last line is read, taken out of its unclosed tree.
        {"a tree left open", "<a>\n<v value=\"1\"/>\n<b>\n<w value=\"2\"/>\n</b>\n",
         "   <b>\n      <w value=\"2\"/>\n   </b>\n", 0},
        {"two bodies left open", "<a>\n<b>\n<w value=\"2\"/>\n<c>\n</c>\n", "      <c>\n      </c>\n", 0},
    };
    // Each case gets its own capture, so each count covers only that case's read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QtMessages messages;
        // The other trees are freed: the leak checker of the sanitizer build reports any left.
        EXPECT_EQ(reread(c.content), c.written);
        EXPECT_EQ(messages.texts.count(QStringLiteral("BAD LINE")), c.badLines);
    }
}

TEST_F(RecordTree, ReadingAllKeepsEveryBodyAndTellsAWholeFileFromADamagedOne)
{
    struct Case {
        const char* what;
        QByteArray content;
        QByteArray written;
        bool whole;
    };
    const Case cases[] = {
        {"as written", RECORD, RECORD, true},
        {"cut short", "<r>\n<v value=\"1\"/>\n<a>\n<w value=\"2\"/>\n</a>\n<b>\n<x value=\"3\"/>\n",
         "<r>\n   <v value=\"1\"/>\n   <a>\n      <w value=\"2\"/>\n   </a>\n   <b>\n      <x value=\"3\"/>\n   </b>\n</r>\n",
         false},
        {"cut short after an opening line", "<r>\n<a>\n", "<r>\n   <a>\n   </a>\n</r>\n", false},
        {"a closing line lost", "<r>\n<a>\n<b>\n</b>\n</r>\n", "<r>\n   <a>\n      <b>\n      </b>\n   </a>\n</r>\n", false},
        {"a second top-level body", "<r>\n</r>\n<s>\n<v value=\"1\"/>\n</s>\n",
         "<r>\n   <s>\n      <v value=\"1\"/>\n   </s>\n</r>\n", false},
        {"a bad line", "<r>\njunk\n</r>\n", "<r>\n</r>\n", false},
        {"blank lines after the root", "<r>\n<v value=\"1\"/>\n</r>\n\n\n", "<r>\n   <v value=\"1\"/>\n</r>\n", true},
        {"cut short after the root's opening line", "<r>\n", "<r>\n</r>\n", false},
        {"a bad line after the root", "<r>\n</r>\njunk\n", "<r>\n</r>\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // whole starts as the opposite of the expected answer, so a pass shows readAll set it and
        // did not just leave it.
        bool whole = !c.whole;
        MyXML::tree* root = xml.readAll(file(c.content), whole);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(text(root), c.written);
        xml.deleteTree(&root);
    }
    // No tree from a file that holds no body.
    for (const QByteArray& content : {QByteArray(), QByteArray("\n\n"), QByteArray("junk\n</r>\n")}) {
        bool whole = true;
        EXPECT_EQ(xml.readAll(file(content), whole), nullptr) << content.constData();
        EXPECT_FALSE(whole);
    }
}

TEST_F(RecordTree, BodiesNestedDeeperThanTheLimitMakeTheFileUnreadable)
{
    // Builds depth nested bodies around one value line. For nested(2), the bodies are at depths 0
    // and 1 and the value at depth 2, so the deepest value's depth equals the count.
    const auto nested = [](int depth) {
        QByteArray content;
        for (int i = 0; i < depth; ++i)
            content += "<b>\n";
        content += "<v value=\"1\"/>\n";
        for (int i = 0; i < depth; ++i)
            content += "</b>\n";
        return content;
    };
    MyXML::tree* root = xml.readXML(file(nested(MyXML::MAX_DEPTH)));
    ASSERT_NE(root, nullptr);
    MyXML::tree* deepest = root;
    while (!deepest->children.isEmpty())
        deepest = deepest->children.first();
    ASSERT_EQ(deepest->values.size(), 1);
    EXPECT_EQ(deepest->values.first()->depth, MyXML::MAX_DEPTH);
    xml.deleteTree(&root);

    // Just past the limit and far past it are both refused, by readXML and by readAll alike. The
    // two messages are one per reader call, and the first is the nesting-limit message.
    for (const int depth : {MyXML::MAX_DEPTH + 1, 100000}) {
        SCOPED_TRACE(depth);
        QtMessages messages;
        const QString path = file(nested(depth));
        EXPECT_EQ(xml.readXML(path), nullptr);
        bool whole = true;
        EXPECT_EQ(xml.readAll(path, whole), nullptr);
        EXPECT_FALSE(whole);
        ASSERT_EQ(messages.texts.size(), 2);
        EXPECT_TRUE(messages.texts.first().startsWith(QStringLiteral("Bodies nested deeper than 256 levels")))
            << messages.texts.first().toStdString();
    }
}

TEST_F(RecordTree, AttachingPutsBodiesLastAndValuesFirst)
{
    MyXML::tree* root = xml.newTree(QStringLiteral("r"));
    // Adding no tree leaves the parent unchanged and returns it.
    EXPECT_EQ(xml.addTree(root, nullptr), root);
    MyXML::tree* body = xml.addTree(root, xml.newTree(QStringLiteral("b1")));
    xml.addTree(root, xml.newTree(QStringLiteral("b2")));
    xml.addTree(root, xml.newValue(QStringLiteral("v1"), QStringLiteral("1")));
    xml.addTree(root, xml.newValue(QStringLiteral("v2"), QStringLiteral("2")));
    xml.addTree(body, xml.newValue(QStringLiteral("deep"), QStringLiteral("3")));
    // Each new value goes in front of the others, so v2 comes before v1, while bodies are appended
    // in order, b1 before b2.
    EXPECT_EQ(text(root), "<r>\n   <v2 value=\"2\"/>\n   <v1 value=\"1\"/>\n   <b1>\n      <deep value=\"3\"/>\n"
                          "   </b1>\n   <b2>\n   </b2>\n</r>\n");
    // Moved under a deeper body, the subtree is renumbered.
    MyXML::tree* moved = xml.removeTree(root, body);
    EXPECT_EQ(moved, body);
    // Once detached, body is no longer a child, so a second removal finds nothing.
    EXPECT_EQ(xml.removeTree(root, body), nullptr);
    // After the removal root->children[0] is b2 at depth 1, so body becomes depth 2 and its value
    // depth 3.
    xml.addTree(root->children[0], body);
    EXPECT_EQ(body->depth, 2);
    EXPECT_EQ(body->values[0]->depth, 3);
    MyXML::tree* loose = xml.newTree(QStringLiteral("loose"));
    loose->depth = 5;
    // With no parent, the tree becomes a root and its depth is reset from 5 to 0.
    EXPECT_EQ(xml.addTree(nullptr, loose), loose);
    EXPECT_EQ(loose->depth, 0);
    xml.deleteTree(&loose);
    // The first deleteTree nulled loose, so this call gets a null tree.
    xml.deleteTree(&loose);
    EXPECT_EQ(loose, nullptr) << "freeing no tree does nothing";
    xml.deleteTree(&root);
}

TEST_F(RecordTree, SearchesAndChangesTheFirstMatchDepthFirst)
{
    // The shape is: r holds values x=1 and y=3 and body a; a holds x=2 and body b; b holds y=1.
    MyXML::tree* root = xml.readXML(file("<r>\n<x value=\"1\"/>\n<a>\n<x value=\"2\"/>\n<b>\n<y value=\"1\"/>\n</b>\n"
                                         "</a>\n<y value=\"3\"/>\n</r>\n"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(xml.getTree(root, QStringLiteral("r")), root);
    EXPECT_EQ(xml.getTree(root, QStringLiteral("x"))->value, QStringLiteral("1"));
    // Values are searched before bodies, so the root's y=3 is found before b's y=1.
    EXPECT_EQ(xml.getTree(root, QStringLiteral("y"))->value, QStringLiteral("3")) << "values before bodies";
    MyXML::tree* a = xml.getTree(root, QStringLiteral("a"));
    EXPECT_EQ(xml.getTree(a, QStringLiteral("y"))->value, QStringLiteral("1")) << "inside a nested body";
    EXPECT_EQ(xml.getTree(root, QStringLiteral("none")), nullptr);
    MyXML::tree* value = root->values[0];
    // Searching from a value node matches only the node itself.
    EXPECT_EQ(xml.getTree(value, QStringLiteral("x")), value);
    EXPECT_EQ(xml.getTree(value, QStringLiteral("y")), nullptr);

    // changeValue matches by value, not by name. The root's x is the first node holding "1", so
    // b's y=1 keeps its value.
    EXPECT_TRUE(xml.changeValue(root, QStringLiteral("1"), QStringLiteral("one")));
    EXPECT_EQ(root->values[0]->value, QStringLiteral("one"));
    EXPECT_EQ(xml.getTree(a, QStringLiteral("y"))->value, QStringLiteral("1")) << "only the first";
    EXPECT_FALSE(xml.changeValue(root, QStringLiteral("9"), QStringLiteral("x")));
    EXPECT_TRUE(xml.changeValue(root, QStringLiteral("2"), QStringLiteral("two"))) << "inside a body";
    EXPECT_EQ(a->values[0]->value, QStringLiteral("two"));
    EXPECT_TRUE(xml.changeID(root, QStringLiteral("x"), QStringLiteral("z")));
    EXPECT_EQ(root->values[0]->name, QStringLiteral("z"));
    EXPECT_EQ(a->values[0]->name, QStringLiteral("x"));
    // Renaming b to c leaves no b, so the second call finds nothing and returns false.
    EXPECT_TRUE(xml.changeID(root, QStringLiteral("b"), QStringLiteral("c")));
    EXPECT_FALSE(xml.changeID(root, QStringLiteral("b"), QStringLiteral("c")));

    xml.addAttribute(a, QStringLiteral("k"), QStringLiteral("1"));
    // Adding an existing key overwrites it, and getAttribute on a missing key returns an empty
    // string.
    xml.addAttribute(a, QStringLiteral("k"), QStringLiteral("2"));
    EXPECT_EQ(xml.getAttribute(a, QStringLiteral("k")), QStringLiteral("2"));
    EXPECT_EQ(xml.getAttribute(a, QStringLiteral("missing")), QString());
    // removeAttribute returns how many it removed: 1, then 0 once the key is gone.
    EXPECT_EQ(xml.removeAttribute(a, QStringLiteral("k")), 1);
    EXPECT_EQ(xml.removeAttribute(a, QStringLiteral("k")), 0);
    xml.deleteTree(&root);
}

}  // namespace
