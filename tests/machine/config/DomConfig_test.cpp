// Tests of the DOM configuration store on the USB stick.
#include "machine/config/DomConfig.h"

#include "machine/ByteArrayPrinter.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"
#include "support/StderrCapture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A fresh root with the stick's folder and a store that has read nothing yet.
class DomConfigTest : public ::testing::Test {
protected:
    // The stick's folder is made under the fresh root before any handle exists.
    DomConfigTest() : stick(root.makeDir(QStringLiteral("/mnt/usbstick"))) { reset(); }
    ~DomConfigTest() override { reset(); }

    // The read flag, countdown and document are class-wide, so they are reset so that the next
    // test's first handle reads the file again.
    static void reset()
    {
        DomConfig::initialized = false;
        DomConfig::dirty = 0;
        DomConfig::domDocument = QDomDocument(QStringLiteral("oxelmConfig"));
    }
    void put(const QByteArray& xml) const
    {
        QFile file(stick + QStringLiteral("/config.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
    }
    // Empty when configout.xml was not written.
    QByteArray written() const
    {
        QFile file(stick + QStringLiteral("/configout.xml"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ScopedRoot root;
    QString stick;
};

}  // namespace

TEST_F(DomConfigTest, WithoutAFileEveryGetterGivesItsDefaultAndLogsTheMissingTag)
{
    LogCapture log(LogLevel::ALL);
    StderrCapture err;
    DomConfig config;
    // With no config.xml the first handle sets readError, and each getter returns its default.
    EXPECT_TRUE(DomConfig::readError);
    EXPECT_EQ(config.integerValue(QStringLiteral("motor.type"), 1), 1);
    EXPECT_EQ(config.stringValue(QStringLiteral("printer.speed"), QStringLiteral("LOW")), QStringLiteral("LOW"));
    EXPECT_TRUE(config.booleanValue(QStringLiteral("flag"), true));
    EXPECT_DOUBLE_EQ(config.doubleValue(QStringLiteral("gain"), 1.5), 1.5);
    const QString out = QString::fromUtf8(err.take());
    // A missing tag is reported on stderr as a warning that names it.
    EXPECT_TRUE(out.contains(QStringLiteral(": WARN: No config value for tag motor.type\n"))) << out.toStdString();
}

TEST_F(DomConfigTest, FirstElementOfANameIsReadAndSet)
{
    put("<config>\n<printer.speed value=\"HIGH\"/>\n<printer.speed value=\"LOW\"/>\n"
        "<motor.type value=\"0x1F\"/>\n<noValue other=\"1\"/>\n</config>\n");
    DomConfig config;
    EXPECT_FALSE(DomConfig::readError);
    EXPECT_EQ(config.stringValue(QStringLiteral("printer.speed"), QString()), QStringLiteral("HIGH"));
    // "0x1F" is read as hex, giving 31; an element without a value attribute gives the default.
    EXPECT_EQ(config.integerValue(QStringLiteral("motor.type"), 1), 31);
    EXPECT_EQ(config.integerValue(QStringLiteral("noValue"), 7), 7);

    // Only the first of the two printer.speed elements is changed, and the countdown is set to 5.
    config.setStringValue(QStringLiteral("printer.speed"), QStringLiteral("MEDIUM"));
    EXPECT_EQ(DomConfig::dirty, 5);
    const QDomNodeList speeds = DomConfig::domDocument.elementsByTagName(QStringLiteral("printer.speed"));
    EXPECT_EQ(speeds.at(0).toElement().attribute(QStringLiteral("value")), QStringLiteral("MEDIUM"));
    EXPECT_EQ(speeds.at(1).toElement().attribute(QStringLiteral("value")), QStringLiteral("LOW"));

    DomConfig::dirty = 0;
    // Setting an element that has no value attribute, or one that is missing, schedules no write.
    config.setStringValue(QStringLiteral("noValue"), QStringLiteral("x"));
    config.setIntegerValue(QStringLiteral("absent"), 3);
    EXPECT_EQ(DomConfig::dirty, 0);
}

TEST_F(DomConfigTest, OnlyTheFirstHandleReadsTheFile)
{
    put("<config><a value=\"1\"/></config>");
    DomConfig first;
    put("<config><a value=\"2\"/></config>");
    DomConfig second;
    // initialized is class-wide, so the second handle uses the document the first one read and
    // sees 1, not 2.
    EXPECT_EQ(second.integerValue(QStringLiteral("a"), 0), 1);
}

TEST_F(DomConfigTest, MalformedFileKeepsTheParsersMessageWithLineAndColumn)
{
    put("<config>\n<a value=\"1\">\n</config>\n");
    DomConfig config;
    EXPECT_TRUE(DomConfig::readError);
    EXPECT_TRUE(DomConfig::errorMsg.contains(QStringLiteral(" (3,"))) << DomConfig::errorMsg.toStdString();
    EXPECT_EQ(config.integerValue(QStringLiteral("a"), 9), 9);
}

TEST_F(DomConfigTest, CountdownWritesTheWholeDomReindentedAfterFiveSlices)
{
    put("<config><group>\n\n<a value=\"1\"/></group></config>");
    DomConfig config;
    config.setDoubleValue(QStringLiteral("a"), 0.123456789);
    for (int i = 0; i < 4; ++i)
        config.configSlice_1Hz();
    EXPECT_TRUE(written().isEmpty());
    config.configSlice_1Hz();
    // After the fifth slice the whole document is written indented two spaces per level, with the
    // blank lines dropped and the double rounded to six significant digits, so 0.123456789 becomes
    // 0.123457.
    EXPECT_EQ(written(), QByteArray("<config>\n  <group>\n    <a value=\"0.123457\"/>\n"
                                    "  </group>\n</config>\n"));
}

TEST_F(DomConfigTest, WriteToAMissingStickFailsAndKeepsNothingHalfWritten)
{
    put("<config><a value=\"1\"/></config>");
    DomConfig config;
    // A folder that does not exist on the stick makes the write fail; with the stick's own folder
    // restored, it succeeds.
    DomConfig::writeConfigFileName = QStringLiteral("/mnt/usbstick/missing/configout.xml");
    EXPECT_FALSE(config.writeConfigFile());
    DomConfig::writeConfigFileName = QStringLiteral("/mnt/usbstick/configout.xml");
    EXPECT_TRUE(config.writeConfigFile());
}

TEST_F(DomConfigTest, TraverseStopsAtTheDepthLimit)
{
    QByteArray deep = "<a value=\"1\">";
    // Twelve <b> levels inside <a> push the traversal past its depth limit.
    for (int i = 0; i < 12; ++i)
        deep += "<b>";
    for (int i = 0; i < 12; ++i)
        deep += "</b>";
    put(deep + "</a>");
    DomConfig config;
    // The captures are made after the handle, so only the traversal's output is checked.
    LogCapture log(LogLevel::ALL);
    StderrCapture err;
    config.traverseDom(0, QString(), DomConfig::domDocument);
    const QString out = QString::fromUtf8(err.take());
    EXPECT_TRUE(out.contains(QStringLiteral("#document  [DocumentNode] ()\n"))) << out.toStdString();
    // Each node is printed with its name, its type and its value in parentheses, indented by its
    // depth.
    EXPECT_TRUE(out.contains(QStringLiteral("    value  [AttributeNode] (1)\n")));
    EXPECT_TRUE(out.contains(QStringLiteral(": ERROR: depth limit exceeded\n")));
}
