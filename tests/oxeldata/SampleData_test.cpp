// Tests of the sample record: reset from the configuration, the file's seventeen children, the
// temperatures, the primary error and fault 509.
#include "oxeldata/SampleData.h"

#include "Oxel.h"
#include "RecordConfig.h"
#include "support/RecordXml.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The fixture's members are built in declaration order, not in the order of the initializer list:
// the root first, then the data folder under it, then the configuration bound to that root, then
// the record. Destruction runs the other way, so the configuration is emptied before the root goes
// away.
class SampleDataTest : public ::testing::Test {
protected:
    SampleDataTest() : folder(root.makeDir(QStringLiteral("/root/data"))), settings(root), record(Oxel::DATA_STORAGE_PATH)
    {
        // The record reads its settings through this pointer, so a later settings.load takes
        // effect at the record's next initialize.
        record.config = &settings.config;
    }

    QByteArray get(const QString& path) const
    {
        // Paths are mapped into the test's root before opening. A file that cannot be opened reads
        // as "<missing>", so a comparison fails instead of matching empty content.
        QFile in(PathRoot::map(path));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }
    // A nested record's element as it stands among the root's children.
    template <typename Nested>
    static QString nested(const Nested& part, const QString& name)
    {
        // The part is written alone under a sampledata root. Dropping everything through the first
        // newline removes the root's opening line, and chopping removes its closing tag. What is
        // left is the part's own lines, with the indentation they have inside a full record.
        QString text = writtenUnderRoot(part, name, QStringLiteral("sampledata"));
        text.remove(0, text.indexOf(QLatin1Char('\n')) + 1);
        text.chop(QStringLiteral("</sampledata>\n").size());
        return text;
    }

    ScopedRoot root;
    QString folder;
    RecordConfig settings;
    SampleData record;
};

TEST_F(SampleDataTest, FileAfterARunHoldsTheSeventeenChildrenInOrder)
{
    // initialize reads these two keys into the image environment, as the checks after the write
    // confirm.
    settings.load("<camera.tube.ppm value=\"45.5\"/>\n<mfg.serialNo.machine value=\"SN7\"/>\n");
    record.initialize();
    // The '<' must come out escaped as "&lt;" in the file; the '>' stays as written.
    record.sampleID = QStringLiteral("S<1>");
    record.operatorID = QStringLiteral("OP");
    record.startTime = QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7));
    record.endTime = QDateTime(QDate(2026, 12, 14), QTime(9, 12, 0));
    // The temperatures are given in Fahrenheit. 77, 98 and 0 are written as 25.0, 36.7 and -17.8.
    // 1024 is written unchanged, matching the temperature test below.
    record.startTempIntake = 1024;
    record.startTempExhaust = 77;
    record.endTempIntake = 98;
    record.endTempExhaust = 0;
    record.imgEnvironment.previouslySpun = true;
    record.eqc2Passed = true;
    // NO_CLOSURE selects the resError text "TUBE ERROR  (10)", with two spaces before the code.
    record.cbcResults.setError(OxelResultSet::NO_CLOSURE);
    record.interfaces.closure.set(1234.5);
    // In this test, IMAGE_STORAGE_PATH resolves to the mapped /root/data folder, which is where
    // the file is read back from.
    ASSERT_TRUE(record.writeXML(Oxel::IMAGE_STORAGE_PATH + QStringLiteral("sampledata.xml"), QStringLiteral("sampledata")));

    EXPECT_DOUBLE_EQ(record.imgEnvironment.ppm, 45.5);
    EXPECT_EQ(record.imgEnvironment.numberText, QStringLiteral("SN7"));
    const QString expected = QStringLiteral("<sampledata>\n"
                                            "  <startTime value=\"2026-12-14 09:05:07\"/>\n"
                                            "  <endTime value=\"2026-12-14 09:12:00\"/>\n"
                                            "  <startTempIntake value=\"1024\"/>\n"
                                            "  <startTempExhaust value=\"25.0\"/>\n"
                                            "  <endTempIntake value=\"36.7\"/>\n"
                                            "  <endTempExhaust value=\"-17.8\"/>\n"
                                            "  <sampleID value=\"S&lt;1>\"/>\n"
                                            "  <operatorID value=\"OP\"/>\n"
                                            "  <previouslySpun value=\"true\"/>\n"
                                            "  <eqc1Passed value=\"PAP\"/>\n"
                                            "  <eqc2Passed value=\"PAP\"/>\n"
                                            "  <eqc3Passed value=\"PAP\"/>\n"
                                            "  <resError value=\"TUBE ERROR  (10)\"/>\n") +
                             nested(record.cbcResults, QStringLiteral("cbcResults")) +
                             nested(record.interfaces, QStringLiteral("interfaces")) +
                             nested(record.imgEnvironment, QStringLiteral("imgEnvironment")) + QStringLiteral("</sampledata>\n");
    // The texts are compared as std::string so that a mismatch prints both files in full.
    EXPECT_EQ(QString::fromUtf8(get(QStringLiteral("/root/data/sampledata.xml"))).toStdString(), expected.toStdString());
    // The nested parts in their places: 13 leaves, the result set, the path leaf, the interfaces
    // and the environment.
    EXPECT_TRUE(expected.contains(QStringLiteral("  <resultSet name=\"cbcResults\">\n")));
    EXPECT_TRUE(expected.contains(QStringLiteral("  <interfacefsmpath value=\"")));
    EXPECT_TRUE(expected.contains(QStringLiteral("  <interfaces name=\"interfaces\">\n")));
    EXPECT_TRUE(expected.contains(QStringLiteral("  <imageEnvironment name=\"imgEnvironment\">\n")));
}

// A record stored although a fault ended its run ends with the fault's number; the next sample's
// record has none again.
TEST_F(SampleDataTest, ARecordStoredBeforeAFaultEndsWithTheFault)
{
    record.initialize();
    const QString file = Oxel::DATA_STORAGE_PATH + QStringLiteral("sampledata.xml");
    // A nonzero runFault makes writeXML append a fault element as the root's last child. The count
    // checks that it appears only once.
    record.runFault = 417;
    ASSERT_TRUE(record.writeXML(file, QStringLiteral("sampledata")));
    const QString faulted = QString::fromUtf8(get(file));
    EXPECT_TRUE(faulted.endsWith(QStringLiteral("  <fault value=\"417\"/>\n</sampledata>\n"))) << faulted.toStdString();
    EXPECT_EQ(faulted.count(QStringLiteral("<fault ")), 1);

    record.initialize();
    // initialize clears runFault to 0. With a zero fault, the next write has no fault element at
    // all.
    EXPECT_EQ(record.runFault, 0);
    ASSERT_TRUE(record.writeXML(file, QStringLiteral("sampledata")));
    EXPECT_FALSE(QString::fromUtf8(get(file)).contains(QStringLiteral("<fault ")));
}

// The configured image scale passes the check a raw file's header scale passes: one that is not
// finite or lies outside the calibration rod's range never reaches the analysis, whose
// conversions to pixel rows it would overflow; the default scale is taken, and the refusal logged.
TEST_F(SampleDataTest, AConfiguredScaleTheAnalysisRefusesGivesTheDefault)
{
    // One capture spans all cases. Each refusal message includes its value, so a message logged in
    // an earlier case does not match a later case's check.
    LogCapture log;
    struct Case {
        const char* value;
        double ppm;
    };
    // Both bounds are inclusive: 39.81 and 47.91 are kept, while 39.8 and 47.92 fall to 44. Zero,
    // 1e30, NaN and both infinities are also refused.
    for (const Case& c : {Case{"45.5", 45.5}, Case{"39.81", 39.81}, Case{"47.91", 47.91}, Case{"39.8", 44},
                          Case{"47.92", 44}, Case{"nan", 44}, Case{"inf", 44}, Case{"-inf", 44}, Case{"1e30", 44},
                          Case{"0", 44}}) {
        SCOPED_TRACE(c.value);
        settings.load(QByteArray("<camera.tube.ppm value=\"") + c.value + "\"/>\n");
        // A stale value of 1 is set first. A passing case therefore shows that initialize set the
        // scale, rather than leaving an earlier case's value.
        record.imgEnvironment.ppm = 1;
        record.initialize();
        EXPECT_DOUBLE_EQ(record.imgEnvironment.ppm, c.ppm);
        // The expected message formats the value as QString::number formats the parsed double, not
        // as it was typed in the configuration.
        EXPECT_EQ(log.contains(QStringLiteral("camera.tube.ppm %1 is outside 39.81 to 47.91 pixels per mm: 44 is used")
                                   .arg(QString::number(QByteArray(c.value).toDouble()))),
                  c.ppm == 44);
    }
}

// No configuration is loaded here, so initialize falls back to the built-in scale of 44 and the
// serial text "000000000". previouslySpun is expected to survive the reset.
TEST_F(SampleDataTest, InitializeResetsTheSampleAndTakesTheDefaultsOfAnEmptyConfiguration)
{
    record.sampleID = QStringLiteral("x");
    record.operatorID = QStringLiteral("y");
    record.startTime = QDateTime::currentDateTime();
    record.startTempIntake = 50;
    record.endTempExhaust = 60;
    record.eqc1Passed = record.eqc2Passed = record.eqc3Passed = true;
    record.cbcResults.setError(OxelResultSet::NO_CLOSURE);
    record.cbcResults.getResult(OxelResultSet::HCT)->set(40.0);
    record.imgEnvironment.previouslySpun = true;
    record.initialize();
    EXPECT_TRUE(record.sampleID.isEmpty());
    EXPECT_TRUE(record.operatorID.isEmpty());
    EXPECT_FALSE(record.startTime.isValid());
    EXPECT_EQ(record.startTempIntake, 0.0f);
    EXPECT_EQ(record.endTempExhaust, 0.0f);
    EXPECT_FALSE(record.eqc1Passed || record.eqc2Passed || record.eqc3Passed);
    EXPECT_FALSE(record.cbcResults.errorFlag());
    EXPECT_EQ(record.cbcResults.getResult(OxelResultSet::HCT)->get(), -1.0);
    EXPECT_DOUBLE_EQ(record.imgEnvironment.ppm, 44.0);
    EXPECT_EQ(record.imgEnvironment.numberText, QStringLiteral("000000000"));
    EXPECT_TRUE(record.imgEnvironment.previouslySpun);
    EXPECT_EQ(record.resErrorText(), QString());
}

// Each value is converted as (F - 32) * 5 / 9 with one decimal; for example, 98 gives 36.666…,
// written as "36.7". 1023 converts to 550.6, while 1024 is written as "1024" with no decimal.
TEST(SampleDataTemperature, FahrenheitToCelsiusWithOneDecimal)
{
    const std::pair<float, const char*> cases[] = {
        {1024.0f, "1024"}, {77.0f, "25.0"}, {98.0f, "36.7"}, {0.0f, "-17.8"}, {32.0f, "0.0"}, {-40.0f, "-40.0"}, {1023.0f, "550.6"},
    };
    for (const auto& [fahrenheit, text] : cases)
        EXPECT_EQ(SampleData::celsiusText(fahrenheit).toStdString(), text) << fahrenheit;
}

TEST_F(SampleDataTest, PrimaryErrorNamesTheFirstShownErrorByType)
{
    const std::pair<OxelResultSet::errors, const char*> cases[] = {
        {OxelResultSet::EQC_FAILURE, "ASSAY ERROR  (0)"},     {OxelResultSet::NO_CLOSURE, "TUBE ERROR  (10)"},
        {OxelResultSet::NO_RBC_GRANS, "SAMPLE ERROR  (12)"},  {OxelResultSet::LOW_FILL_ERROR, "LOW FILL ERROR  (1)"},
        {OxelResultSet::HIGH_FILL_ERROR, "HIGH FILL ERROR  (2)"},
    };
    for (const auto& [id, text] : cases) {
        // The set is cleared between cases so that each text comes from one error alone.
        record.cbcResults.init();
        record.cbcResults.setError(id);
        EXPECT_EQ(record.resErrorText().toStdString(), text);
    }
    // Hidden errors give no text, alone or before a shown one in catalogue order.
    record.cbcResults.init();
    // Both of these errors raise the error flag but are hidden, so the primary-error text stays
    // empty. Adding NO_GRANS_LM then gives the first shown error, "SAMPLE ERROR  (13)".
    record.cbcResults.setError(OxelResultSet::L3_TOO_SMALL);
    record.cbcResults.setError(OxelResultSet::CBC_RANGE_FORCE_TRUE);
    ASSERT_TRUE(record.cbcResults.errorFlag());
    EXPECT_EQ(record.resErrorText(), QString());
    record.cbcResults.setError(OxelResultSet::NO_GRANS_LM);
    EXPECT_EQ(record.resErrorText(), QStringLiteral("SAMPLE ERROR  (13)"));
}

// The results machine's three writes with both USB copies configured and no stick present.
TEST_F(SampleDataTest, CopyThatCannotBeWrittenRaises509AndTheOthersAreWritten)
{
    // Only the folder behind the internal USB copy is created. The external copy's folder is
    // missing, so that write fails.
    root.makeDir(QStringLiteral("/mnt/storage"));
    record.initialize();
    QSignalSpy faults(&record, &SampleData::fault);
    const QString file = QStringLiteral("sampledata.xml");
    const QString rootTag = QStringLiteral("sampledata");
    EXPECT_TRUE(record.writeXML(Oxel::INTERNAL_USB_PATH + file, rootTag));
    EXPECT_FALSE(record.writeXML(Oxel::EXTERNAL_USB_PATH + file, rootTag));
    EXPECT_TRUE(record.writeXML(Oxel::IMAGE_STORAGE_PATH + file, rootTag));
    // Only the failed write raises a fault: 509, with a second argument that names writeXMLFile.
    // The other two writes still succeed.
    ASSERT_EQ(faults.size(), 1);
    EXPECT_EQ(faults[0][0].value<e_fault>(), e_fault(509));
    EXPECT_TRUE(faults[0][1].toString().contains(QStringLiteral("writeXMLFile")));
    // The internal USB copy and the image-storage copy must be byte-identical.
    EXPECT_EQ(get(QStringLiteral("/mnt/storage/sampledata.xml")), get(QStringLiteral("/root/data/sampledata.xml")));
    // A record that was only initialized is written with an empty startTime as its first child.
    EXPECT_TRUE(get(QStringLiteral("/root/data/sampledata.xml")).startsWith("<sampledata>\n  <startTime value=\"\"/>\n"));
}

}  // namespace
