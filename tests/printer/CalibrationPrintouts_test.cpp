// The calibration-label QC, reference-article, burn-in and no-tube printouts, byte for byte.
#include "printer/ComposerRig.h"
#include "printer/ExpectedLines.h"

#include "ifinder/Cal.h"
#include "oxeldata/SampleData.h"

#include <gtest/gtest.h>

namespace {

// Expected output is built from F's pieces (start, end, mark, feeds, left and centred lines), so
// each test states the layout rather than raw bytes.
const Form F = internalForm();

// The date line and the block of identity lines at the rig's print time.
const QByteArray DATE = F.left("Date: MAY 05, 2010   Time: 13:07:09");
// The identity block: version and serial number between two dashed lines, as printed at the rig's
// fixed time.
const QByteArray IDENTITY = F.centred(DASHES) + F.left("Software Version: 20170510  7.02")
                            + F.left("Instrument S/N:   1234567890123") + F.centred(DASHES);

// The head shared by the tube, rod and label-burn printouts; only the subject line differs.
QByteArray calibrationHeader(const QByteArray& subject)
{
    return F.feeds(3) + F.mark + F.centred("Calibration Result") + F.feeds(2) + F.left(subject) + F.feeds(1) + DATE
           + F.feeds(1) + F.left("Operator ID Number") + F.feeds(1) + IDENTITY + F.feeds(2);
}

// Nine result rows without a report, as a fresh level's result set prints.
QByteArray noReportRows()
{
    // Each label is padded to the same width, so every row lines up before "No Report".
    QByteArray rows;
    for (const char* label : {"Hematocrit       =", "Hemoglobin       =", "MCHC             =", "Total WBC        =",
                              "Granulocytes     =", "% Granulocytes   =", "Lymphs+Monos     =", "% Lymphs+Monos   =",
                              "Platelets        ="})
        rows += F.left(QByteArray(label) + "  No Report");
    return rows;
}

// A failed verdict: the heading, one centred line per failed level in the given order, then dashes
// and the check-label line.
QByteArray failedQc(const QList<QByteArray>& levels)
{
    QByteArray out = F.centred("OXEL Analytical QC: Failed");
    for (const QByteArray& level : levels)
        out += F.centred(level);
    return out + F.centred(DASHES) + F.centred("---Check Calibration Label---");
}

class CalibrationPrintouts : public ::testing::Test {
protected:
    // init runs before each test, so the levels start with their initial positions and result
    // sets.
    CalibrationPrintouts() { cal.init(); }

    ComposerRig rig;
    Cal cal;
};

}  // namespace

TEST_F(CalibrationPrintouts, QcPrintoutFailsOnlyTheLevelsWithTheLabelLevelError)
{
    // Only CAL_LABEL_LEVEL_FAILURE fails a level; level 3's skew error still prints its rows and
    // is not named in the verdict.
    cal.level2Results.setError(OxelResultSet::CAL_LABEL_LEVEL_FAILURE);
    cal.level3Results.setError(OxelResultSet::SKEW_ERROR);  // another error fails no level
    rig.composer.setPrinter(OxelPrinter::INTERNAL);
    rig.composer.printEQCResults(cal);
    // A single start and end wrap the whole report: three level blocks of no-report rows, then a
    // dashed line and the verdict naming only Level 2.
    const QByteArray expected = F.start + F.feeds(3) + F.mark + F.centred("OXEL Analytical QC Results") + F.feeds(2) + DATE
                                + F.feeds(1) + IDENTITY + F.feeds(1)
                                + F.centred("-- Level 1 --") + noReportRows() + F.feeds(1)
                                + F.centred("-- Level 2 --") + noReportRows() + F.feeds(1)
                                + F.centred("-- Level 3 --") + noReportRows() + F.feeds(1)
                                + F.centred(DASHES) + failedQc({"Level 2"}) + F.end;
    EXPECT_EQ(rig.internal.bytes, expected);
}

TEST_F(CalibrationPrintouts, ReferenceTubePrintoutSpansThreeCallsEachSetUpAgain)
{
    // Each of the three calls opens with its own start, but only the closing call adds the end.
    rig.composer.startLumogenPrintout();
    // Values print to six significant digits: 1e7 becomes 1e+07, and 44.75163 in the rod test
    // becomes 44.7516.
    rig.composer.printLumogenData(12.5, 1e7, 0.000123456);
    rig.composer.endLumogenPrintout(false);
    const QByteArray expected = F.start + calibrationHeader("Lumogen Tube")
                                + F.start + F.centred("Lumogen Red: 12.5") + F.centred("Lumogen Green: 1e+07")
                                + F.centred("Lumogen Blue: 0.000123456") + F.feeds(1)
                                + F.start + F.centred(DASHES) + F.centred("Lumogen Failed") + F.feeds(3) + F.end;
    EXPECT_EQ(rig.internal.bytes, expected);

    // The capture is emptied, so the passed ending is compared alone.
    rig.clear();
    rig.composer.endLumogenPrintout(true);
    EXPECT_EQ(rig.internal.bytes, F.start + F.centred(DASHES) + F.centred("Lumogen Passed") + F.feeds(3) + F.end);
}

TEST_F(CalibrationPrintouts, CalibrationRodPrintout)
{
    rig.composer.printCalRodData(44.75163, -0.25);
    const QByteArray expected = F.start + calibrationHeader("Calibration Rod") + F.centred("Calibration Rod PPM: 44.7516")
                                + F.centred("Calibration Rod Skew: -0.25") + F.feeds(1) + F.centred(DASHES) + F.feeds(3)
                                + F.end;
    EXPECT_EQ(rig.internal.bytes, expected);
}

TEST_F(CalibrationPrintouts, LabelBurnInPrintsBandLengthTablesAndItsVerdict)
{
    // Bands are gaps between consecutive positions: level 1 gives 10, 15, 20, 25, 30, 35; level 3
    // gives 12.5, 12.6, 873.5, 1, 0, 0, printed as 12, 13, 874, 1, 0, 0.
    cal.level1Interfaces.positions = {10, 20, 35, 55, 80, 110, 145};
    cal.level3Interfaces.positions = {100.4f, 112.9f, 125.5f, 999.0f, 1000.0f, 1000.0f, 1000.0f};
    rig.composer.startLabelBurn();
    rig.composer.printLabelBandlengths(cal, QStringLiteral("Burn # 3"));
    // An empty title prints the table without the title line and its feed.
    rig.composer.printLabelBandlengths(cal, QString());
    rig.composer.printSeparator();
    // Level 2 passed as false makes it the one level named in the failed verdict.
    rig.composer.endLabelEQC(true, false, true);

    // Level 2 still holds its initial positions: bands of 0.
    const QByteArray table = F.left("           L1     L2     L3") + F.left("          ----   ----   ----")
                             + F.left("    B1:     10      0     12") + F.left("    B2:     15      0     13")
                             + F.left("    B3:     20      0    874") + F.left("    B4:     25      0      1")
                             + F.left("    B5:     30      0      0") + F.left("    B6:     35      0      0") + F.feeds(2);
    // Every call opens with a start, and only endLabelEQC closes with the end.
    const QByteArray expected = F.start + calibrationHeader("Cal Label Burn")
                                + F.start + F.centred("Burn # 3") + F.feeds(1) + table
                                + F.start + table
                                + F.start + F.feeds(1) + F.left(DASHES) + F.feeds(2)
                                + F.start + F.feeds(1) + F.left(DASHES) + failedQc({"Level 2"}) + F.feeds(2) + F.end;
    EXPECT_EQ(rig.internal.bytes, expected);
}

// Each failed level has its line, in level order, and only the failed ones.
TEST_F(CalibrationPrintouts, TheLabelVerdictNamesEveryFailedLevel)
{
    struct Case {
        bool level1, level2, level3;
        QList<QByteArray> named;
    };
    for (const Case& c : {Case{false, true, true, {"Level 1"}}, Case{true, true, false, {"Level 3"}},
                          Case{false, true, false, {"Level 1", "Level 3"}},
                          Case{false, false, false, {"Level 1", "Level 2", "Level 3"}}}) {
        // The trace shows the three level flags for whichever case fails.
        SCOPED_TRACE(testing::Message() << c.level1 << c.level2 << c.level3);
        rig.clear();
        rig.composer.endLabelEQC(c.level1, c.level2, c.level3);
        EXPECT_EQ(rig.internal.bytes, F.start + F.feeds(1) + F.left(DASHES) + failedQc(c.named) + F.feeds(2) + F.end);
    }
}

TEST_F(CalibrationPrintouts, CentrifugeBurnInLines)
{
    // true centres the text and false sets it left; the trailing newline is dropped, and "Run
    // count\t40" prints as "Run count40" without the tab.
    rig.composer.printText(true, "Cycle 12 done\n");
    rig.composer.printText(false, "Run count\t40");
    rig.composer.printBurn(7);
    rig.composer.endLabelEQC(true, true, true);
    const QByteArray expected = F.start + F.centred("Cycle 12 done") + F.start + F.left("Run count40")
                                + F.start + F.feeds(1) + F.centred("Burn: 7")
                                + F.start + F.feeds(1) + F.left(DASHES) + F.centred("OXEL Analytical QC: Passed")
                                + F.feeds(2) + F.end;
    EXPECT_EQ(rig.internal.bytes, expected);
}

TEST_F(CalibrationPrintouts, NoTubePrintoutEndsWithAFormFeedOnly)
{
    SampleData sample(QStringLiteral("/root/data/"));
    sample.sampleID = QStringLiteral("S-9");
    sample.operatorID = QStringLiteral("OP1");
    // This printout opens with two starts and ends with dashes and the end, without the feeds the
    // other printouts close with, and leaves Printer::state at PRINTING.
    rig.composer.printNoTube(sample);
    const QByteArray expected = F.start + F.start + F.feeds(3) + F.mark + F.centred("Hematology Results") + F.feeds(2)
                                + F.left("--------------") + F.feeds(1) + DATE + F.feeds(1)
                                + F.left("Sample ID Number") + F.left("S-9") + F.feeds(1)
                                + F.left("Operator ID Number") + F.left("OP1") + F.feeds(1) + IDENTITY
                                + F.feeds(1) + F.centred("No Tube Found") + F.feeds(2) + F.centred(DASHES) + F.end;
    EXPECT_EQ(rig.internal.bytes, expected);
    EXPECT_EQ(Printer::state, Printer::PRINTING);
}

TEST_F(CalibrationPrintouts, WithTheInternalPrinterDisabledOnlyTheQcPrintoutPrintsOnTheExternal)
{
    // With the internal printer off and the external one on, every call here writes nothing to
    // either printer.
    rig.prefs.intPrinterEnable = false;
    rig.prefs.extPrinterEnable = true;
    SampleData sample(QStringLiteral("/root/data/"));
    rig.composer.startLumogenPrintout();
    rig.composer.printLumogenData(1, 2, 3);
    rig.composer.endLumogenPrintout(true);
    rig.composer.printCalRodData(44, 0);
    rig.composer.startLabelBurn();
    rig.composer.printLabelBandlengths(cal, QStringLiteral("Burn # 1"));
    rig.composer.printSeparator();
    rig.composer.printText(true, "text");
    rig.composer.printBurn(1);
    rig.composer.endLabelEQC(true, true, true);
    rig.composer.printNoTube(sample);
    EXPECT_TRUE(rig.internal.bytes.isEmpty());
    EXPECT_TRUE(rig.externalBytes().isEmpty());

    // Only the QC report goes to the external printer, built from the external form and ending
    // with the passed verdict.
    rig.composer.printEQCResults(cal);
    EXPECT_TRUE(rig.internal.bytes.isEmpty());
    const Form e = externalForm();
    EXPECT_TRUE(rig.externalBytes().startsWith(e.start + e.feeds(3) + e.mark + e.centred("OXEL Analytical QC Results")));
    EXPECT_TRUE(rig.externalBytes().endsWith(e.centred("OXEL Analytical QC: Passed") + e.end));
}

TEST(CalibrationPrintoutsSettings, WithoutErrorReportsAFailedVerdictNamesNoLevel)
{
    // With this errors setting, a failed verdict prints only its heading, with no level lines,
    // dashes or check-label line.
    ComposerRig rig("<errors value=\"NONE\"/>\n");
    rig.composer.endLabelEQC(false, true, false);
    EXPECT_EQ(rig.internal.bytes, F.start + F.feeds(1) + F.left(DASHES) + F.centred("OXEL Analytical QC: Failed") + F.feeds(2)
                                      + F.end);
}
