// Tests of the interface record: setting positions, reset, the XML element and the text dump.
#include "ifinder/BoxOInterfaces.h"
#include "support/RecordXml.h"
#include "support/StderrCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(TubeInterface, SetStoresAndMarksTheRange)
{
    // Each case pairs a value with whether it lies in the 500 to 800 range given to the
    // constructor. Both bounds count as in range. Values just past either bound, and a negative
    // value, do not.
    const struct {
        double value;
        bool inRange;
    } cases[] = {{500.0, true}, {800.0, true}, {650.5, true}, {499.9, false}, {800.1, false}, {-1.0, false}};
    for (const auto& c : cases) {
        // A fresh entry for each case keeps the value set in one case from carrying into the next.
        TubeInterface fill(QStringLiteral("Fill Line1"), 500.0, 800.0);
        fill.set(c.value);
        // set stores the value exactly as given and marks the entry valid, whether or not the
        // value is in range.
        EXPECT_EQ(fill.get(), c.value);
        EXPECT_TRUE(fill.valid());
        EXPECT_EQ(fill.inRange(), c.inRange) << c.value;
    }
}

TEST(TubeInterface, OutOfRangeIsLoggedAndKept)
{
    BoxOInterfaces record;
    // The capture holds what the two set calls print to stderr. Every set logs a "Setting" line.
    // Only the out-of-range Closure value also gets an ERROR line, and that line shows its 0 /
    // 2592 bounds.
    StderrCapture capture;
    record.closure.set(2600);
    record.meniscus.set(400);
    const QString text = QString::fromUtf8(capture.take());
    EXPECT_EQ(text, QStringLiteral("Setting  \"Closure\"  to  2600\n"
                                   "ERROR:  Closure  is out of range:  2600  ( 0 / 2592 )\n"
                                   "Setting  \"Meniscus\"  to  400\n"));
    // An out-of-range value is still stored and still valid; only inRange reports the problem.
    EXPECT_EQ(record.closure.get(), 2600.0);
    EXPECT_TRUE(record.closure.valid());
    EXPECT_FALSE(record.closure.inRange());
}

TEST(TubeInterface, InitAndCopy)
{
    TubeInterface entry(QStringLiteral("Lm Plt"), 0.0, 2592.0);
    // A new entry starts at -1, below its 0 to 2592 range, and is neither valid nor in range.
    EXPECT_EQ(entry.get(), -1.0);
    EXPECT_FALSE(entry.valid());
    EXPECT_FALSE(entry.inRange());
    entry.set(1712);
    entry.setList(QStringLiteral("4,1712,1713"));

    TubeInterface other(QStringLiteral("Top of Grans"), 0.0, 2592.0);
    // Assignment copies the name along with the value and list, so other now answers to "Lm Plt"
    // instead of its own name.
    other = entry;
    EXPECT_EQ(other.name(), QStringLiteral("Lm Plt"));
    EXPECT_EQ(other.list(), QStringLiteral("4,1712,1713"));
    EXPECT_EQ(other.get(), 1712.0);

    // init clears the value, the validity and the list. It keeps the name and the range, as the
    // name and max checks after it show.
    entry.init();
    EXPECT_EQ(entry.get(), -1.0);
    EXPECT_FALSE(entry.valid());
    EXPECT_FALSE(entry.inRange());
    EXPECT_TRUE(entry.list().isEmpty());
    EXPECT_EQ(entry.name(), QStringLiteral("Lm Plt"));
    EXPECT_EQ(entry.max(), 2592.0);
    // setValidity sets the flag directly without any call to set, so valid holds here even though
    // no value was set after init.
    entry.setValidity(true);
    EXPECT_TRUE(entry.valid());
}

TEST(BoxOInterfaces, NamesRangesAndReset)
{
    BoxOInterfaces record;
    const struct {
        const TubeInterface* entry;
        const char* name;
        double min, max;
    } table[] = {
        {&record.tubeTop, "Tube Top", 0, 200},         {&record.tubeBottom, "Tube Bottom", 0, 200},
        {&record.closure, "Closure", 0, 2592},         {&record.meniscus, "Meniscus", 0, 2592},
        {&record.floatTop, "Float Top", 0, 2592},      {&record.floatBottom, "Float Bottom", 0, 2592},
        {&record.pltPlasma, "Plt Plasma", 0, 2592},    {&record.rbcGrans, "Rbc Grans", 0, 2592},
        {&record.bottomOfLms, "Bottom of Lms", 0, 2592}, {&record.lmPlt, "Lm Plt", 0, 2592},
        {&record.pltControl, "Plt Control", 0, 2592},  {&record.controlLm, "Control Lm", 0, 2592},
        {&record.centerRow, "Center Row", 0, 200},     {&record.buffyCenterRow, "Buffy Center Row", 0, 200},
        {&record.topOfGrans, "Top of Grans", 0, 2592}, {&record.fillLine1, "Fill Line1", 500, 800},
        {&record.fillLine2, "Fill Line2", 500, 800},   {&record.fillLine3, "Fill Line3", 700, 1000},
        {&record.fillLine4, "Fill Line4", 700, 1000},
    };
    for (const auto& row : table) {
        EXPECT_EQ(row.entry->name(), QLatin1String(row.name));
        EXPECT_EQ(row.entry->min(), row.min) << row.name;
        EXPECT_EQ(row.entry->max(), row.max) << row.name;
        EXPECT_EQ(row.entry->get(), -1.0) << row.name;
    }
    EXPECT_EQ(record.tubeType, BoxOInterfaces::UNCLASSIFIED);

    // Setting every entry to its own minimum leaves all of them valid, which gives the init below
    // something to undo. The const_cast is needed because the table holds pointers to const into a
    // non-const record.
    for (const auto& row : table)
        const_cast<TubeInterface*>(row.entry)->set(row.min);
    record.tubeType = BoxOInterfaces::PORCINE;
    record.version = QStringLiteral("ac.01.09.20131107");
    record.fsmPath = QStringLiteral("path");
    // init resets every entry and puts tubeType back to UNCLASSIFIED. The version and fsmPath
    // fields come through unchanged, as the checks below show.
    record.init();
    for (const auto& row : table) {
        EXPECT_EQ(row.entry->get(), -1.0) << row.name;
        EXPECT_FALSE(row.entry->valid()) << row.name;
    }
    EXPECT_EQ(record.tubeType, BoxOInterfaces::UNCLASSIFIED);
    EXPECT_EQ(record.version, QStringLiteral("ac.01.09.20131107"));
    EXPECT_EQ(record.fsmPath, QStringLiteral("path"));
    // After the reset, the text dump names the unclassified type "Unknown".
    EXPECT_TRUE(record.formatInterfaces().contains(QStringLiteral("\n Tube Type    Unknown\n")));
}

TEST(BoxOInterfaces, FreshRecordXml)
{
    // A fresh record writes an empty fsm path and 14 interface elements, each at -1.00 with an
    // empty List. topOfGrans and the four fill lines get no element. Three element names differ
    // from their members: pltPlasma, bottomOfLms and lmPlt are written as plateletsPlasma,
    // gransLymphMonos and lymphMonosPlatelets. controlLm is written before pltControl.
    const std::string expected =
        "<SampleData>\n"
        "  <interfacefsmpath value=\"\"/>\n"
        "  <interfaces name=\"interfaces\">\n"
        "    <interface name=\"tubeTop\" value=\"-1.00\" List=\"\"/>\n"
        "    <interface name=\"tubeBottom\" value=\"-1.00\" List=\"\"/>\n"
        "    <interface name=\"closure\" value=\"-1.00\" List=\"\"/>\n"
        "    <interface name=\"meniscus\" value=\"-1.00\" List=\"\"/>\n"
        "    <interface name=\"floatTop\" value=\"-1.00\" List=\"\"/>\n"
        "    <interface name=\"floatBottom\" value=\"-1.00\" List=\"\"/>\n"
        "    <interface name=\"plateletsPlasma\" value=\"-1.00\" List=\"\"/>\n"
        "    <interface name=\"rbcGrans\" value=\"-1.00\" List=\"\"/>\n"
        "    <interface name=\"gransLymphMonos\" value=\"-1.00\" List=\"\"/>\n"
        "    <interface name=\"lymphMonosPlatelets\" value=\"-1.00\" List=\"\"/>\n"
        "    <interface name=\"controlLm\" value=\"-1.00\" List=\"\"/>\n"
        "    <interface name=\"pltControl\" value=\"-1.00\" List=\"\"/>\n"
        "    <interface name=\"centerRow\" value=\"-1.00\" List=\"\"/>\n"
        "    <interface name=\"buffyCenterRow\" value=\"-1.00\" List=\"\"/>\n"
        "  </interfaces>\n"
        "</SampleData>\n";
    EXPECT_EQ(writtenUnderRoot(BoxOInterfaces(), QStringLiteral("interfaces")).toStdString(), expected);
}

TEST(BoxOInterfaces, FilledRecordXml)
{
    BoxOInterfaces record;
    // The values exercise rounding to two decimals: 2400.126 becomes 2400.13, 512.333 becomes
    // 512.33, 1750.004 becomes 1750.00, and 99.75 stays 99.75. The list text is written as given,
    // including the -1 inside it.
    const struct {
        TubeInterface* entry;
        double value;
        const char* list;
    } filled[] = {
        {&record.tubeTop, 62, ""},
        {&record.tubeBottom, 141.5, ""},
        {&record.closure, 2400.126, "8,2401,2400,2399"},
        {&record.meniscus, 512.333, ""},
        {&record.floatTop, 1203.7, ""},
        {&record.floatBottom, 2047, "4,2047,-1,2048"},
        {&record.pltPlasma, 1662, ""},
        {&record.rbcGrans, 1750.004, ""},
        {&record.bottomOfLms, 1730, ""},
        {&record.lmPlt, 1712, ""},
        {&record.centerRow, 101, ""},
        {&record.buffyCenterRow, 99.75, ""},
        {&record.topOfGrans, 1740, ""},  // not written
        {&record.fillLine1, 600, ""},    // not written
    };
    {
        // The capture keeps the "Setting" line that each set prints out of the test output.
        StderrCapture quiet;
        for (const auto& f : filled) {
            f.entry->set(f.value);
            f.entry->setList(QLatin1String(f.list));
        }
    }
    // tubeType does not appear in the expected XML; only the fsm path and the interface entries
    // are written.
    record.tubeType = BoxOInterfaces::HUMAN_BLOOD;
    // The path mixes quotes, a less-than sign and an ampersand to check how attribute values are
    // escaped.
    record.fsmPath = QStringLiteral("TC,\"IF\"<&>");
    // A '>' needs no escape in an attribute value; the DOM writes it as it is.
    const std::string expected =
        "<SampleData>\n"
        "  <interfacefsmpath value=\"TC,&quot;IF&quot;&lt;&amp;>\"/>\n"
        "  <interfaces name=\"interfaces\">\n"
        "    <interface name=\"tubeTop\" value=\"62.00\" List=\"\"/>\n"
        "    <interface name=\"tubeBottom\" value=\"141.50\" List=\"\"/>\n"
        "    <interface name=\"closure\" value=\"2400.13\" List=\"8,2401,2400,2399\"/>\n"
        "    <interface name=\"meniscus\" value=\"512.33\" List=\"\"/>\n"
        "    <interface name=\"floatTop\" value=\"1203.70\" List=\"\"/>\n"
        "    <interface name=\"floatBottom\" value=\"2047.00\" List=\"4,2047,-1,2048\"/>\n"
        "    <interface name=\"plateletsPlasma\" value=\"1662.00\" List=\"\"/>\n"
        "    <interface name=\"rbcGrans\" value=\"1750.00\" List=\"\"/>\n"
        "    <interface name=\"gransLymphMonos\" value=\"1730.00\" List=\"\"/>\n"
        "    <interface name=\"lymphMonosPlatelets\" value=\"1712.00\" List=\"\"/>\n"
        "    <interface name=\"controlLm\" value=\"-1.00\" List=\"\"/>\n"
        "    <interface name=\"pltControl\" value=\"-1.00\" List=\"\"/>\n"
        "    <interface name=\"centerRow\" value=\"101.00\" List=\"\"/>\n"
        "    <interface name=\"buffyCenterRow\" value=\"99.75\" List=\"\"/>\n"
        "  </interfaces>\n"
        "</SampleData>\n";
    EXPECT_EQ(writtenUnderRoot(record, QStringLiteral("interfaces")).toStdString(), expected);
}

TEST(BoxOInterfaces, TextDump)
{
    BoxOInterfaces record;
    {
        StderrCapture quiet;
        record.closure.set(2400.5);
        record.centerRow.set(101);
        record.fillLine4.set(812.25);
    }
    record.version = QStringLiteral("ac.01.09.20131107");
    // Line two of the dump names the tube type. Values 0 to 2 give the three named types, and both
    // 3 and 4 print "Unknown".
    const QString expectedTypes[] = {"Human Blood", "Porcine Control", "Synthetic Control", "Unknown", "Unknown"};
    for (int type = 0; type < 5; ++type) {
        record.tubeType = type;
        EXPECT_EQ(record.formatInterfaces().section(QLatin1Char('\n'), 1, 1),
                  QStringLiteral(" Tube Type    ") + expectedTypes[type]);
    }
    record.tubeType = BoxOInterfaces::HUMAN_BLOOD;
    // Each dump line is a padded label followed by the value in its shortest form (2400.5, 812.25,
    // -1), unlike the two-decimal XML. topOfGrans and the four fill lines appear here even though
    // the XML leaves them out, and the labels from buffyCenter on have no colon.
    const QString expected = QStringLiteral(
        "Interface Locations (pixels):      version: ac.01.09.20131107\n"
        " Tube Type    Human Blood\n"
        " tubeTop:     -1\n"
        " tubeBottom:  -1\n"
        " closure:     2400.5\n"
        " meniscus:    -1\n"
        " floatTop:    -1\n"
        " floatBottom: -1\n"
        " pltPlasma:   -1\n"
        " rbcGrans:    -1\n"
        " bottomOfLms: -1\n"
        " topOfGrans:  -1\n"
        " lmPlt:       -1\n"
        " controlLm:   -1\n"
        " pltControl:  -1\n"
        " centerRow:   101\n"
        " buffyCenter  -1\n"
        " fillLine1    -1\n"
        " fillLine2    -1\n"
        " fillLine3    -1\n"
        " fillLine4    812.25\n");
    EXPECT_EQ(record.formatInterfaces(), expected);
}

namespace {

QByteArray contentOf(const QString& path)
{
    // Returns empty bytes when the file cannot be opened, so a missing file compares as empty
    // content instead of stopping the test at this point.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(BoxOInterfaces, WriteXmlWritesTheElementUnderItsOwnRootToAFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/boxo.xml");
    BoxOInterfaces record;
    {
        StderrCapture quiet;
        record.closure.set(2400.126);
    }
    record.fsmPath = QStringLiteral("TC");
    // The second argument names the root element. With it given this way, the interfaces element
    // is written with an empty name attribute.
    ASSERT_TRUE(record.writeXML(path, QStringLiteral("boxo")));
    const QByteArray written = contentOf(path);
    EXPECT_EQ(written, writtenUnderRoot(record, QString(), QStringLiteral("boxo")).toUtf8());
    EXPECT_TRUE(written.startsWith("<boxo>\n  <interfacefsmpath value=\"TC\"/>\n  <interfaces name=\"\">\n"));
    EXPECT_TRUE(written.contains("<interface name=\"closure\" value=\"2400.13\" List=\"\"/>"));

    // A second write replaces the first whole.
    record.fsmPath.clear();
    // A second write with a different root replaces the whole file. The directory listing then
    // shows that no extra file is left beside it.
    ASSERT_TRUE(record.writeXML(path, QStringLiteral("other")));
    EXPECT_EQ(contentOf(path), writtenUnderRoot(record, QString(), QStringLiteral("other")).toUtf8());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("boxo.xml")});

    // When the target directory does not exist, writeXML returns false.
    EXPECT_FALSE(record.writeXML(dir.path() + QStringLiteral("/no/such/dir/boxo.xml"), QStringLiteral("boxo")));
}

TEST(BoxOInterfaces, WriteCutShortByTheFileSizeLimitFailsAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/boxo.xml");
    BoxOInterfaces record;
    ASSERT_TRUE(record.writeXML(path, QStringLiteral("boxo")));
    const QByteArray old = contentOf(path);
    // A list text far longer than the limit set below, so the write stops part-way.
    record.closure.setList(QString(20000, QLatin1Char('7')));
    // The limited write runs in a forked child, so neither the size limit nor the ignored signal
    // affects the test process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The limit binds root too; past it a write fails with EFBIG instead of a signal.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child's exit code inverts the result: 0 when writeXML reports failure, as the test
        // expects, and 1 when it claims success.
        _exit(record.writeXML(path, QStringLiteral("boxo")) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-off write reported success";
    // After the failed write, the file still holds its earlier bytes, and the listing shows no
    // partial file left next to it.
    EXPECT_EQ(contentOf(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("boxo.xml")});
}

TEST(BoxOInterfaces, StreamOutputIsTheTextDump)
{
    BoxOInterfaces record;
    record.version = QStringLiteral("ac.01.09.20131107");
    record.tubeType = BoxOInterfaces::PORCINE;
    std::ostringstream stream;
    // Streaming the record produces exactly its text dump. The rfind at position 0 below checks
    // that the dump opens with the version header and the porcine type name.
    stream << record;
    EXPECT_EQ(stream.str(), record.formatInterfaces().toStdString());
    EXPECT_EQ(stream.str().rfind("Interface Locations (pixels):      version: ac.01.09.20131107\n Tube Type    Porcine Control\n", 0), 0u);
}
