// Tests of the record file base: the file text, safe writes, checked reads and the node edits.
#include "oxeldata/XmlData.h"

#include "machine/config/XmlDepthLimit.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A record of plain leaves, written in the order given, that runs `atCommit` (when set) once
// its file's bytes are written and before the file takes the old one's place.
class LeafRecord : public XmlData {
public:
    // The name is the tag that add() gives the record's element, and the parent element that
    // insertNode looks for, as the cases below show.
    explicit LeafRecord(QList<QPair<QString, QString>> leaves = {}) : leaves(std::move(leaves))
    {
        name = QStringLiteral("LeafRecord");
    }
    void initialize() override {}
    // Each leaf becomes one element with a value attribute, in list order, as the expected file
    // texts show. The third argument is not used.
    void toXML(QDomDocument& doc, QDomNode& node, const QString&) override
    {
        for (const auto& [tag, value] : leaves)
            addElement(doc, node, tag, value);
    }
    QList<QPair<QString, QString>> leaves;
    // A plain function pointer holds only capture-less lambdas, so the hooks below keep their
    // state in statics.
    void (*atCommit)() = nullptr;

protected:
    // This runs at the point the comment above the class gives: after the file's bytes are written
    // and before that file replaces the old one.
    void beforeCommit() override
    {
        if (atCommit)
            atCommit();
    }
};

class XmlDataTest : public ::testing::Test {
protected:
    // root is declared before folder, so the scoped root exists when makeDir gives the folder's
    // path. read_domDocument is static and shared by every record, so each case starts with an
    // empty read document.
    XmlDataTest() : folder(root.makeDir(QStringLiteral("/root/data"))) { XmlData::read_domDocument = QDomDocument(); }

    // The bytes go straight to disk, not through XmlData. A failed open ends only this helper,
    // while ASSERT still marks the case as failed.
    void put(const QString& file, const QByteArray& content) const
    {
        QFile out(folder + QLatin1Char('/') + file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    QByteArray get(const QString& file) const
    {
        QFile in(folder + QLatin1Char('/') + file);
        // A file that cannot be opened yields a marker rather than empty bytes, so that a
        // comparison with an empty expected file still fails.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }
    // Hidden files are listed too, so any extra file left in the folder makes the list differ from
    // the single expected name.
    QStringList files() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }
    // Makes `text` the read document through a file, as the records do.
    void read(const QByteArray& text)
    {
        put(QStringLiteral("r.xml"), text);
        // Every call reads the same r.xml, and readXMLFile replaces the shared read document with
        // its content.
        ASSERT_TRUE(record.readXMLFile(QStringLiteral("/root/data/r.xml")));
    }
    static QString docText() { return QString::fromUtf8(XmlData::read_domDocument.toByteArray(2)); }

    ScopedRoot root;
    QString folder;
    LeafRecord record;
};

// Three calLabel elements named current, previous and history_1, used by the move cases.
const QByteArray LABELS =
    "<PostData>\n"
    "  <historyCount value=\"1\"/>\n"
    "  <calLabel name=\"current\"><version value=\"c\"/></calLabel>\n"
    "  <calLabel name=\"previous\"><version value=\"p\"/></calLabel>\n"
    "  <calLabel name=\"history_1\"><version value=\"h\"/></calLabel>\n"
    "</PostData>\n";

TEST_F(XmlDataTest, EmptyRecordIsTheRootAloneAndLeavesComeInOrderIndentedByTwo)
{
    ASSERT_TRUE(record.writeXML(QStringLiteral("/root/data/a.xml"), QStringLiteral("PostData")));
    // A record with no leaves is just the root element, self-closed, with a trailing newline.
    EXPECT_EQ(get(QStringLiteral("a.xml")), "<PostData/>\n");

    record.leaves = {{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QString()}};
    ASSERT_TRUE(record.writeXML(QStringLiteral("/root/data/a.xml"), QStringLiteral("machinedata")));
    EXPECT_EQ(get(QStringLiteral("a.xml")), "<machinedata>\n  <b value=\"2\"/>\n  <a value=\"\"/>\n</machinedata>\n");
    // Writing over a.xml a second time leaves only a.xml in the folder.
    EXPECT_EQ(files(), QStringList{QStringLiteral("a.xml")});
}

TEST_F(XmlDataTest, EscapedValueReadsBackUnchanged)
{
    const QString awkward = QStringLiteral("a&b<c\"d'e>f ü");
    record.leaves = {{QStringLiteral("v"), awkward}};
    ASSERT_TRUE(record.writeXML(QStringLiteral("/root/data/e.xml"), QStringLiteral("r")));
    // The written text escapes &, < and ", while ' and > are left as they are and ü is stored as
    // UTF-8.
    EXPECT_EQ(get(QStringLiteral("e.xml")), QStringLiteral("<r>\n  <v value=\"a&amp;b&lt;c&quot;d'e>f ü\"/>\n</r>\n").toUtf8());
    ASSERT_TRUE(record.readXMLFile(QStringLiteral("/root/data/e.xml")));
    QString tag = QStringLiteral("v"), value;
    ASSERT_TRUE(record.getValue(tag, value));
    EXPECT_EQ(value, awkward);
}

TEST_F(XmlDataTest, ValuesOfTheFirstElementWithTheTag)
{
    // getValue looks for the first element with the tag in document order, so the outer a (1) is
    // found before the nested a (2).
    read("<r><a value=\"1\"/><n/><x><a value=\"2\"/></x></r>");
    QString a = QStringLiteral("a"), n = QStringLiteral("n"), missing = QStringLiteral("m");
    QString value = QStringLiteral("old");
    // An element with no value attribute still counts as found and gives an empty value.
    EXPECT_TRUE(record.getValue(n, value));
    EXPECT_EQ(value, QString());
    value = QStringLiteral("old");
    // A tag that is not found makes the call return false and leaves value as it was.
    EXPECT_FALSE(record.getValue(missing, value));
    EXPECT_EQ(value, QStringLiteral("old"));
    EXPECT_FALSE(record.setValue(missing, value));

    value = QStringLiteral("9");
    // Only that first a changes to 9; the nested a keeps 2.
    ASSERT_TRUE(record.setValue(a, value));
    EXPECT_EQ(XmlData::read_domDocument.toByteArray(-1), "<r><a value=\"9\"/><n/><x><a value=\"2\"/></x></r>");
}

// A file that cannot be opened and one that does not parse are both failed reads; the read
// document keeps the last good file.
TEST_F(XmlDataTest, FailedReadKeepsTheDocumentOfTheLastGoodFile)
{
    read("<r><a value=\"1\"/></r>");
    put(QStringLiteral("bad.xml"), "<r><a value=\"2\"/>");
    // An empty file opens but does not parse, so it takes the same path as the unclosed file.
    put(QStringLiteral("empty.xml"), "");
    LogCapture log;
    for (const QString& file : {QStringLiteral("missing.xml"), QStringLiteral("bad.xml"), QStringLiteral("empty.xml")}) {
        EXPECT_FALSE(record.readXMLFile(QStringLiteral("/root/data/") + file)) << file.toStdString();
        QString tag = QStringLiteral("a"), value;
        ASSERT_TRUE(record.getValue(tag, value));
        EXPECT_EQ(value, QStringLiteral("1")) << file.toStdString();
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot read XML file: /root/data/missing.xml")));
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot parse XML file: /root/data/bad.xml")));
}

// `levels` elements, each holding the next; the innermost has a value.
QByteArray nested(int levels)
{
    // The levels - 1 wrappers plus k give an element depth of levels. For example, nested(3) is
    // <a><a><k value="7"/></a></a>.
    return QByteArray("<a>").repeated(levels - 1) + "<k value=\"7\"/>" + QByteArray("</a>").repeated(levels - 1);
}

// A root element with a value, padded with layout to exactly `size` bytes.
QByteArray padded(qint64 size)
{
    const QByteArray start = "<r><k value=\"7\"/>";
    // The start is 17 bytes and the closing tag 4, so padded(100) holds 79 spaces. The size must
    // be at least 21 bytes.
    return start + QByteArray(size - start.size() - 4, ' ') + "</r>";
}

struct LimitCase {
    const char* label;
    QByteArray text;
    const char* error;  // the start of the logged reason; null when the file reads
};

// Files nested too deep or too large are refused whole, before a DOM is built: a DOM nested
// 200,000 deep overflows the stack when it is freed, and one 5,000 deep writes back indented as
// 50 MB. Each refusal is one log line with its reason.
TEST_F(XmlDataTest, FilesPastTheDepthOrSizeLimitAreCorrupt)
{
    const int deepest = XmlDepthLimit::MAX_DEPTH;
    // Each level of nesting costs 7 bytes. So 100,000 levels come to 700,000 bytes, under 1048576,
    // and fail on depth, while 200,000 come to 1,400,000 bytes and fail on size. This shows the
    // size is checked before the depth.
    const LimitCase cases[] = {
        {"as deep as the limit", nested(deepest), nullptr},
        {"one level deeper", nested(deepest + 1), "elements nested deeper than 256 (line 1, column "},
        {"100,000 deep", nested(100000), "elements nested deeper than 256 (line 1, column "},
        {"200,000 deep", nested(200000), "larger than 1048576 bytes"},
        {"as large as the limit", padded(XmlData::MAX_FILE_SIZE), nullptr},
        {"one byte larger", padded(XmlData::MAX_FILE_SIZE + 1), "larger than 1048576 bytes"},
        {"not closed", "<r><a value=\"2\"/>", "Premature end of document. (line 1, column "},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case first reads a good file with k at 1, so a refused file can be seen to leave
        // that document in place.
        read("<r><k value=\"1\"/></r>");
        put(QStringLiteral("f.xml"), c.text);
        LogCapture log;
        // readRecordFile gives three results: Read, Corrupt when a file exists but is refused, and
        // NotRead, as the missing file at the end shows.
        const XmlData::ReadResult result = record.readRecordFile(QStringLiteral("/root/data/f.xml"));
        QString tag = QStringLiteral("k"), value;
        ASSERT_TRUE(record.getValue(tag, value));
        if (!c.error) {
            EXPECT_EQ(result, XmlData::ReadResult::Read);
            EXPECT_EQ(value, QStringLiteral("7"));
            continue;
        }
        EXPECT_EQ(result, XmlData::ReadResult::Corrupt);
        // The document keeps the last good file.
        EXPECT_EQ(value, QStringLiteral("1"));
        EXPECT_TRUE(log.contains(QStringLiteral("Cannot parse XML file: /root/data/f.xml: ") + QLatin1String(c.error)))
            << log.lines().join(QLatin1Char('\n')).toStdString();
    }
    // A missing file is NotRead, not Corrupt.
    EXPECT_EQ(record.readRecordFile(QStringLiteral("/root/data/missing.xml")), XmlData::ReadResult::NotRead);
}

TEST_F(XmlDataTest, CorruptFileIsKeptUnderADatedName)
{
    // The clock is fixed so the kept name can be known in advance. The suffix holds the year,
    // month, day, hour, minute and second digits.
    record.now = [] { return QDateTime(QDate(2026, 12, 14), QTime(15, 30, 0)); };
    const QString kept = QStringLiteral("r.xml.corrupt-20261214-153000");
    put(QStringLiteral("r.xml"), "<r><a value=\"2\"/>");
    LogCapture log;
    ASSERT_TRUE(record.keepCorruptFile(QStringLiteral("/root/data/r.xml")));
    // The file is renamed, not copied: r.xml is gone and only the kept name remains, with the same
    // bytes.
    EXPECT_EQ(files(), QStringList{kept});
    EXPECT_EQ(get(kept), "<r><a value=\"2\"/>");
    EXPECT_TRUE(log.contains(QStringLiteral("Corrupt XML file /root/data/r.xml kept as /root/data/") + kept));

    // A second one in the same second does not replace the first: it stays where it is.
    put(QStringLiteral("r.xml"), "<r");
    // The name built from the same second already exists, so the call fails. Both files keep their
    // bytes, and the reason is logged.
    EXPECT_FALSE(record.keepCorruptFile(QStringLiteral("/root/data/r.xml")));
    EXPECT_EQ(get(QStringLiteral("r.xml")), "<r");
    EXPECT_EQ(get(kept), "<r><a value=\"2\"/>");
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot keep the corrupt XML file /root/data/r.xml as /root/data/") + kept));
}

// What the reader would refuse is not written, so every record written reads back.
TEST_F(XmlDataTest, RecordPastTheLimitsIsNotWritten)
{
    const QByteArray old = "<r>\n  <old value=\"1\"/>\n</r>\n";
    put(QStringLiteral("a.xml"), old);
    LogCapture log;
    // The value alone is MAX_FILE_SIZE characters, so the tags push the text past the size limit.
    record.leaves = {{QStringLiteral("big"), QString(XmlData::MAX_FILE_SIZE, QLatin1Char('x'))}};
    EXPECT_FALSE(record.writeXML(QStringLiteral("/root/data/a.xml"), QStringLiteral("r")));
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot write XML file: /root/data/a.xml: larger than 1048576 bytes")));

    QDomDocument doc;
    QDomNode parent = doc.appendChild(doc.createElement(QStringLiteral("a")));
    // The root plus MAX_DEPTH nested levels makes the tree one level deeper than the reader
    // accepts.
    for (int level = 1; level <= XmlDepthLimit::MAX_DEPTH; ++level)
        parent = parent.appendChild(doc.createElement(QStringLiteral("a")));
    // writeXMLFile takes a finished document, so the depth check does not depend on toXML.
    EXPECT_FALSE(record.writeXMLFile(QStringLiteral("/root/data/a.xml"), doc));
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot write XML file: /root/data/a.xml: elements nested deeper than 256")));
    // Both refusals leave the old bytes in place and no other file behind.
    EXPECT_EQ(get(QStringLiteral("a.xml")), old);
    EXPECT_EQ(files(), QStringList{QStringLiteral("a.xml")});
}

TEST_F(XmlDataTest, ChildAndPathLookups)
{
    read("<r><c name=\"x\"/><c/><d name=\"y\"/></r>");
    QDomNode none;
    // With a null start, the name in the step is not compared, so "ignored" still finds r.
    QDomNode r = record.getNode({{QStringLiteral("r"), QStringLiteral("ignored")}}, none);
    ASSERT_FALSE(r.isNull());
    QString c = QStringLiteral("c"), empty, x = QStringLiteral("x"), z = QStringLiteral("z");
    // An empty name matches the c that has no name attribute (item 1), not simply the first c.
    EXPECT_EQ(record.findChildNode(r, c, empty), r.childNodes().item(1));
    EXPECT_EQ(record.findChildNode(r, c, x), r.firstChild());
    EXPECT_TRUE(record.findChildNode(r, c, z).isNull());
    // With a null start the name of the step is not compared.
    EXPECT_EQ(record.getNode({{QStringLiteral("d"), QStringLiteral("other")}}, none), r.lastChild());
    // Starting from r, the step's name is compared: d's name is y, not "other", so nothing is
    // found.
    EXPECT_TRUE(record.getNode({{QStringLiteral("d"), QStringLiteral("other")}}, r).isNull());
    // An empty path finds nothing.
    EXPECT_TRUE(record.getNode({}, none).isNull());
    bool found = true;
    QDomNode first = r.firstChild();
    // findAttribute returns the attribute's text and sets found. A missing attribute gives an
    // empty string with found false.
    EXPECT_EQ(record.findAttribute(first, QStringLiteral("name"), found), x);
    EXPECT_TRUE(found);
    QDomNode second = r.childNodes().item(1);
    EXPECT_EQ(record.findAttribute(second, QStringLiteral("name"), found), QString());
    EXPECT_FALSE(found);
}

struct MoveCase {
    const char* label;
    QByteArray before;
    QString beforeTag;
    bool moved;
    QByteArray after;
};

TEST_F(XmlDataTest, MoveNodeReplacesTheOldChildOrChangesNothing)
{
    // In the usual order, the content of current ends up under the name previous, placed before
    // history_1. Both the old previous and current are gone.
    const MoveCase cases[] = {
        {"usual order", LABELS, QStringLiteral("calLabel"), true,
         "<PostData><historyCount value=\"1\"/><calLabel name=\"previous\"><version value=\"c\"/></calLabel>"
         "<calLabel name=\"history_1\"><version value=\"h\"/></calLabel></PostData>"},
        {"no element with the before tag: the copy comes first", LABELS, QStringLiteral("nothing"), true,
         "<PostData><calLabel name=\"previous\"><version value=\"c\"/></calLabel><historyCount value=\"1\"/>"
         "<calLabel name=\"history_1\"><version value=\"h\"/></calLabel></PostData>"},
        // The before element lies outside the parent: the insertion cannot be done, so nothing
        // may be removed either.
        {"before element elsewhere",
         "<x><y/><PostData><calLabel name=\"current\"/><calLabel name=\"previous\"/></PostData></x>",
         QStringLiteral("y"), false,
         "<x><y/><PostData><calLabel name=\"current\"/><calLabel name=\"previous\"/></PostData></x>"},
        {"missing previous", "<PostData><calLabel name=\"current\"/></PostData>", QStringLiteral("calLabel"), false,
         "<PostData><calLabel name=\"current\"/></PostData>"},
    };
    // Each case reads its own text, since the shared document is changed by the move.
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.label);
        read(c.before);
        // Each path has one step. The parent step has an empty name.
        QVector<XmlData::aNode> parent{{QStringLiteral("PostData"), QString()}};
        QVector<XmlData::aNode> move{{QStringLiteral("calLabel"), QStringLiteral("current")}};
        QVector<XmlData::aNode> old{{QStringLiteral("calLabel"), QStringLiteral("previous")}};
        QVector<XmlData::aNode> before{{c.beforeTag, QStringLiteral("history_1")}};
        // When the move fails, the document must be byte for byte as it was read.
        EXPECT_EQ(record.moveNode(parent, move, old, before), c.moved);
        EXPECT_EQ(XmlData::read_domDocument.toByteArray(-1).toStdString(), c.after.toStdString());
    }
}

TEST_F(XmlDataTest, WriteThatCannotOpenLogsAndReturnsFalse)
{
    LogCapture log;
    // When the file cannot be opened, writeXML logs the path and returns false.
    EXPECT_FALSE(record.writeXML(QStringLiteral("/mnt/usbstick/a.xml"), QStringLiteral("r")));
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot open XML file: /mnt/usbstick/a.xml")));
}

TEST_F(XmlDataTest, WriteThatFailsHalfWayKeepsTheOldFile)
{
    const QByteArray old = "<r>\n  <old value=\"1\"/>\n</r>\n";
    put(QStringLiteral("a.xml"), old);
    // 20,000 characters are far past the 4096-byte file size limit set in the child, so the write
    // fails partway through.
    record.leaves = {{QStringLiteral("big"), QString(20000, QLatin1Char('x'))}};
    // The file size limit and the hook are set only in the forked child, so the rest of the run is
    // not affected.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Past the file size limit a write fails with EFBIG, root included.
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. With SIGXFSZ ignored, going past it gives an error
        // instead of ending the process.
        const rlimit limit{4096, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The hook cannot capture anything, so it records that it ran in a static.
        static bool committed = false;
        record.atCommit = [] { committed = true; };
        const bool written = record.writeXML(QStringLiteral("/root/data/a.xml"), QStringLiteral("r"));
        // Exit status 0 only when the write reported failure and the commit hook never ran. _exit
        // skips the exit handlers that the forked child inherited.
        _exit(!written && !committed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent sees the old bytes unchanged and no other file left in the folder.
    EXPECT_EQ(get(QStringLiteral("a.xml")), old);
    EXPECT_EQ(files(), QStringList{QStringLiteral("a.xml")});
}

TEST_F(XmlDataTest, KillBetweenWriteAndRenameLeavesTheOldRecordWhole)
{
    const QByteArray old = "<r>\n  <old value=\"1\"/>\n</r>\n";
    put(QStringLiteral("a.xml"), old);
    record.leaves = {{QStringLiteral("new"), QStringLiteral("2")}};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child dies after the new bytes are written but before they take the old file's
        // place.
        record.atCommit = [] { raise(SIGKILL); };
        record.writeXML(QStringLiteral("/root/data/a.xml"), QStringLiteral("r"));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // The killed write leaves a.xml with its old bytes.
    EXPECT_EQ(get(QStringLiteral("a.xml")), old);

    // The next write replaces it.
    ASSERT_TRUE(record.writeXML(QStringLiteral("/root/data/a.xml"), QStringLiteral("r")));
    EXPECT_EQ(get(QStringLiteral("a.xml")), "<r>\n  <new value=\"2\"/>\n</r>\n");
}

TEST_F(XmlDataTest, AddAppendsTheRecordUnderItsName)
{
    QDomDocument doc;
    QDomNode parent = doc.appendChild(doc.createElement(QStringLiteral("outer")));
    // Each add appends one element named after the record, holding what toXML builds. The first
    // add has no leaves, so its element is self-closed.
    record.add(doc, parent);
    record.leaves = {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}};
    record.add(doc, parent);
    EXPECT_EQ(doc.toByteArray(-1), "<outer><LeafRecord/><LeafRecord><a value=\"1\"/><b value=\"2\"/></LeafRecord></outer>");
}

TEST_F(XmlDataTest, CreateNodeCopiesTheFirstElementOfTheContent)
{
    read("<LeafRecord><count value=\"0\"/></LeafRecord>");
    record.leaves = {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}};
    // The returned node is the first element that toXML builds (a), copied with no parent. The
    // argument only appears in the log line.
    QDomNode copy = record.createNode(QStringLiteral("role"));
    ASSERT_FALSE(copy.isNull());
    EXPECT_TRUE(copy.parentNode().isNull());
    // The copy outlives the document it was built in: it can be edited and placed.
    XmlData::setAttr(copy, QStringLiteral("value"), QStringLiteral("3"));
    // The copy is placed after count inside the LeafRecord element of the read document.
    ASSERT_TRUE(record.insertNode(XmlData::AFTER, QStringLiteral("count"), copy));
    EXPECT_EQ(XmlData::read_domDocument.toByteArray(-1), "<LeafRecord><count value=\"0\"/><a value=\"3\"/></LeafRecord>");

    record.leaves.clear();
    LogCapture log;
    // With no leaves there is no first element, so the result is a null node and the failure is
    // logged.
    EXPECT_TRUE(record.createNode(QStringLiteral("role")).isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("The cloned node is NULL: role")));
}

struct InsertCase {
    const char* label;
    QByteArray before;
    XmlData::insertWhere where;
    QString tag;
    const char* after;    // null when nothing may be inserted
    const char* warning;  // the logged reason of a refusal
};

// The node goes before or after the first element with the tag, or nowhere: a failed insertion
// reports false and leaves the document as it was.
TEST_F(XmlDataTest, InsertNodePlacesTheNodeBesideTheTaggedElementOrChangesNothing)
{
    const QByteArray usual = "<LeafRecord><a value=\"1\"/><b value=\"2\"/></LeafRecord>";
    const InsertCase cases[] = {
        {"before", usual, XmlData::BEFORE, QStringLiteral("b"),
         "<LeafRecord><a value=\"1\"/><new/><b value=\"2\"/></LeafRecord>", nullptr},
        {"after the last", usual, XmlData::AFTER, QStringLiteral("b"),
         "<LeafRecord><a value=\"1\"/><b value=\"2\"/><new/></LeafRecord>", nullptr},
        {"no record element", "<Other><b/></Other>", XmlData::BEFORE, QStringLiteral("b"), nullptr,
         "parentNode does not exist: LeafRecord"},
        {"no tagged element", usual, XmlData::AFTER, QStringLiteral("c"), nullptr,
         "Could not find node to insert before/after: c"},
        {"tagged element outside the record", "<r><b/><LeafRecord><a/></LeafRecord></r>", XmlData::AFTER,
         QStringLiteral("b"), nullptr, "INSERT FAILED"},
        {"tagged element deeper in the record", "<LeafRecord><x><b/></x></LeafRecord>", XmlData::BEFORE,
         QStringLiteral("b"), nullptr, "INSERT FAILED"},
        {"neither before nor after", usual, XmlData::insertWhere(2), QStringLiteral("b"), nullptr, "INSERT FAILED"},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.label);
        read(c.before);
        // The new node belongs to the read document, so a refusal cannot be put down to it coming
        // from another document.
        QDomNode node = XmlData::read_domDocument.createElement(QStringLiteral("new"));
        LogCapture log;
        EXPECT_EQ(record.insertNode(c.where, c.tag, node), c.after != nullptr);
        EXPECT_EQ(XmlData::read_domDocument.toByteArray(-1), c.after ? QByteArray(c.after) : c.before);
        if (c.warning) {
            EXPECT_TRUE(log.contains(QLatin1String(c.warning))) << log.lines().join(QLatin1Char('\n')).toStdString();
        }
    }
}

// The record's own element, or one holding it, cannot go inside it.
TEST_F(XmlDataTest, InsertNodeRefusesTheRecordsOwnElement)
{
    const QByteArray text = "<r><LeafRecord><a/></LeafRecord></r>";
    read(text);
    // own is the record's element and root is r, which holds it. Both must be refused and the text
    // left unchanged.
    QDomNode own = XmlData::read_domDocument.documentElement().firstChild();
    QDomNode root = XmlData::read_domDocument.documentElement();
    EXPECT_FALSE(record.insertNode(XmlData::AFTER, QStringLiteral("a"), own));
    EXPECT_FALSE(record.insertNode(XmlData::BEFORE, QStringLiteral("a"), root));
    EXPECT_EQ(XmlData::read_domDocument.toByteArray(-1), text);
}

TEST_F(XmlDataTest, ValueOfADirectChild)
{
    read("<r><a value=\"1\"/><n/><x><b value=\"2\"/></x><a value=\"3\"/></r>");
    const QDomNode r = XmlData::read_domDocument.documentElement();
    // This overload takes the first direct child with the tag, so it gives 1, not the later 3.
    EXPECT_EQ(record.getValue(r, QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(record.getValue(r, QStringLiteral("n")), QString());
    // Only direct children count.
    EXPECT_EQ(record.getValue(r, QStringLiteral("b")), QString());
    EXPECT_EQ(record.getValue(r.childNodes().item(2), QStringLiteral("b")), QStringLiteral("2"));
    // A null node gives an empty value.
    EXPECT_EQ(record.getValue(QDomNode(), QStringLiteral("a")), QString());
}

TEST_F(XmlDataTest, WriteStoresTheReadDocumentInTheRecordsFile)
{
    read("<r><a value=\"1\"/></r>");
    QString tag = QStringLiteral("a"), value = QStringLiteral("2");
    ASSERT_TRUE(record.setValue(tag, value));
    record.fileName = QStringLiteral("/root/data/own.xml");
    // write() saves the shared read document, indented by two, under the record's fileName. The
    // r.xml it was read from keeps its old bytes.
    ASSERT_TRUE(record.write());
    EXPECT_EQ(get(QStringLiteral("own.xml")), "<r>\n  <a value=\"2\"/>\n</r>\n");
    EXPECT_EQ(get(QStringLiteral("r.xml")), "<r><a value=\"1\"/></r>");
}

TEST(XmlDataStringToBool, OnlyTheExactWordsAreRead)
{
    const struct {
        const char* text;
        bool read;
        bool value;
    } cases[] = {
        {"true", true, true}, {"false", true, false}, {"TRUE", false, true}, {"False", false, true},
        {"", false, true},    {" false", false, true}, {"0", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // value starts out as the opposite of the expected value, so each case shows that the call
        // wrote it.
        bool value = !c.value;
        EXPECT_EQ(XmlData::stringToBool(QString::fromLatin1(c.text), value), c.read);
        EXPECT_EQ(value, c.value);
    }
}

}  // namespace
