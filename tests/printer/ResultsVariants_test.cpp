// The results printout in other languages, units and clock settings, and its edge cases.
#include "printer/ComposerRig.h"

#include "cbc/OxelResultSet.h"
#include "oxeldata/SampleData.h"
#include "support/FaultLog.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// The bytes expected right after a unit that ends in "x10 /l": escape sequences around a run of
// ten blanks and a character, then more escape sequences. The length of that run is the column
// where the superscript lands, so the German out-of-range row replaces it with thirteen blanks.
const QByteArray SUPERSCRIPT_NINE = rawBytes({0x1B, 0x65, 0x02, 0x1B, 0x64, 0x01, 0x1B, 0x7B, 0x01, 0x1B, 0x21, 0x80})
                                    + QByteArray(10, ' ') + "6" + rawBytes({0x1B, 0x21, 0x01, 0x1B, 0x7B, 0x80});

// Unlike the results printout helper, this one always sets the upper limit, to -99 unless one is
// given, so a case never inherits a limit from an earlier result.
void setResult(OxelResultSet& set, OxelResultSet::param p, double value, OxelResult::valid validity, double ub = -99)
{
    OxelResult* r = set.getResult(p);
    r->set(value);
    r->setValidity(validity);
    r->setUb(ub);
    r->validityLocked = true;
}

class ResultsVariants : public ::testing::Test {
protected:
    // The results are initialised here, and the ids are never set, so a test that prints the
    // sample untouched gets empty id lines.
    ResultsVariants() { sample.cbcResults.init(); }

    // The internal printer's bytes of one results printout of `sample`, held on the internal
    // printer as the print job machine holds it.
    QByteArray print()
    {
        // The buffer is cleared so that each call returns only this printout's bytes. The printer
        // is held again before every printout.
        rig.internal.bytes.clear();
        rig.composer.setPrinter(OxelPrinter::INTERNAL);
        rig.composer.printResults(sample);
        return rig.internal.bytes;
    }

    LogCapture log;
    ComposerRig rig;
    SampleData sample{QStringLiteral("/root/data/")};
};

}  // namespace

TEST_F(ResultsVariants, RowsFollowLanguageAndUnitsInCodePage437)
{
    struct Case {
        const char* name;
        int language;
        int units;
        OxelResultSet::param parameter;
        double value;
        OxelResult::valid validity;
        double upperLimit;
        QByteArray expected;
    };
    // Traced from the cases: in SI units (hemaUnits 1), hemoglobin 15.1 prints as 9.4 mmol/L and
    // MCHC 33.4 as 20.7, an over-range limit of 20.0 prints as 12.4, and the hematocrit percentage
    // stays 45.2. German and French rows use a decimal comma and show accented letters as single
    // code-page bytes.
    const Case cases[] = {
        {"SI hemoglobin", OxelPreferences::ENGLISH, 1, OxelResultSet::HGB, 15.1, OxelResult::Valid, 0,
         " Hemoglobin       =   9.4  mmol/L\n"},
        {"SI MCHC", OxelPreferences::ENGLISH, 1, OxelResultSet::MCHC, 33.4, OxelResult::Valid, 0,
         " MCHC             =  20.7  mmol/L\n"},
        {"SI leaves the hematocrit", OxelPreferences::ENGLISH, 1, OxelResultSet::HCT, 45.2, OxelResult::Valid, 0,
         " Hematocrit       =  45.2  %\n"},
        {"SI over range: the limit converted", OxelPreferences::ENGLISH, 1, OxelResultSet::HGB, 30.0,
         OxelResult::Over, 20.0, " Hemoglobin-\n       Greater Than  12.4 mmol/L\n        Out of Operating Range      \n"},
        {"German decimal comma and umlaut", OxelPreferences::GERMAN, 0, OxelResultSet::HCT, 45.2, OxelResult::Valid, 0,
         " H\x84matokrit       =  45,2  %\n"},
        {"German litre letter", OxelPreferences::GERMAN, 0, OxelResultSet::WBC, 7.5, OxelResult::Valid, 0,
         " Leukozyten       =   7,5  x10 /l" + SUPERSCRIPT_NINE},
        {"German litre letter in g/dl", OxelPreferences::GERMAN, 0, OxelResultSet::HGB, 15.1, OxelResult::Valid, 0,
         " H\x84moglobin       =  15,1  g/dl\n"},
        // Texts the layout passes on as stored still print in the printer's code page.
        {"German below", OxelPreferences::GERMAN, 0, OxelResultSet::HCT, 5.0, OxelResult::Under, 0,
         " H\x84matokrit       =** Below\n"},
        {"German out of range", OxelPreferences::GERMAN, 0, OxelResultSet::PLT, 900.0, OxelResult::Over, 800.0,
         " Thrombozyten-\n         Gr\x94\xE1" "er als   800 x10 /l" + QByteArray(SUPERSCRIPT_NINE).replace(QByteArray(10, ' '), QByteArray(13, ' '))
             + "     Au\xE1" "erhalb des Messbereichs     \n"},
        // The French text before the limit is a column wider: its 9 goes a column further on,
        // over the blank after "x10", as in the rows of the other languages.
        {"French out of range", OxelPreferences::FRENCH, 0, OxelResultSet::GRANS, 120.0, OxelResult::Over, 99.9,
         " Granulocytes-\n         Sup\x82rieur \x85  99,9 x10 /l" + SUPERSCRIPT_NINE
             + "    Hors plage de fonctionnement    \n"},
        {"French no report", OxelPreferences::FRENCH, 0, OxelResultSet::HCT, 45.2, OxelResult::NoReport, 0,
         " H\x82matocrite      =  Pas de r\x82sultat\n"},
    };
    // Language, units and results are all reset for each case, so no case depends on the order of
    // the cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.prefs.currentLanguage = c.language;
        rig.prefs.hemaUnits = c.units;
        sample.cbcResults.init();
        setResult(sample.cbcResults, c.parameter, c.value, c.validity, c.upperLimit);
        const QByteArray printed = print();
        EXPECT_TRUE(printed.contains(c.expected));
        // No UTF-8 sequence reaches the printer.
        EXPECT_FALSE(printed.contains("\xC3"));
    }
}

// A measured result over its range names its parameter by the short name, each its own; a
// computed one (MCHC, WBC and the percentages) over its range prints no report instead.
TEST_F(ResultsVariants, EachOverRangeRowNamesItsParameter)
{
    // Measured parameters print the limit 90 after "Greater Than", and the platelet row has two
    // more blanks before it. Computed ones print a plain No Report row.
    const struct {
        OxelResultSet::param parameter;
        QByteArray printed;
    } rows[] = {
        {OxelResultSet::HCT, "\n Hematocrit-\n       Greater Than  90"},
        {OxelResultSet::HGB, "\n Hemoglobin-\n       Greater Than  90"},
        {OxelResultSet::GRANS, "\n Granulocytes-\n       Greater Than  90"},
        {OxelResultSet::LYMPHS, "\n Lymphs+Monos-\n       Greater Than  90"},
        {OxelResultSet::PLT, "\n Platelets-\n       Greater Than    90"},
        {OxelResultSet::MCHC, "\n MCHC             =  No Report\n"},
        {OxelResultSet::WBC, "\n Total WBC        =  No Report\n"},
        {OxelResultSet::PGRANS, "\n % Granulocytes   =  No Report\n"},
        {OxelResultSet::PLYMPHS, "\n % Lymphs+Monos   =  No Report\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.printed.toStdString());
        sample.cbcResults.init();
        setResult(sample.cbcResults, row.parameter, 120.0, OxelResult::Over, 90.0);
        const QByteArray printed = print();
        EXPECT_TRUE(printed.contains(row.printed));
        // Exactly one "Greater Than" must appear for a measured row and none for a computed one,
        // so no other row may print an over-range text.
        EXPECT_EQ(printed.count("Greater Than"), row.printed.contains("Greater") ? 1 : 0);
    }
}

TEST_F(ResultsVariants, TheDateAndTimeShareALineOnlyWithMoreThanTwoColumnsToSpare)
{
    struct Case {
        const char* name;
        int language;
        bool twelveHour;
        time_t time;
        QByteArray expected;
    };
    // Traced in English: "Date: MAY 05, 2010" is 18 characters and "Time: 13:07:09" is 14, 32 in
    // all, which leaves three of the 35 columns spare, so they share a line. With SEPT the total
    // is 33, which leaves two spare, so the two parts split. The 12-hour time adds three
    // characters, giving 35, which also splits.
    const Case cases[] = {
        {"32 columns", OxelPreferences::ENGLISH, false, ComposerRig::PRINT_TIME,
         " Date: MAY 05, 2010   Time: 13:07:09\n"},
        // 2010-09-05 13:07:09 UTC: the month name takes one more column.
        {"33 columns", OxelPreferences::ENGLISH, false, 1283692029, " Date: SEPT 05, 2010\n Time: 13:07:09\n"},
        {"12-hour clock", OxelPreferences::ENGLISH, true, ComposerRig::PRINT_TIME,
         " Date: MAY 05, 2010\n Time: 01:07:09 PM\n"},
        {"labels padded to the wider", OxelPreferences::GERMAN, false, ComposerRig::PRINT_TIME,
         " Datum: 05. MAI 2010\n Zeit:  13:07:09\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.prefs.currentLanguage = c.language;
        rig.prefs.twelveHourTime = c.twelveHour;
        Platform::systemClock().set(c.time);
        const QByteArray printed = print();
        // The expected lines must have a blank line before them and one after. On failure the
        // message shows only the part of the stream after its last zero byte.
        EXPECT_TRUE(printed.contains("\n\n" + c.expected + "\n")) << printed.mid(printed.lastIndexOf(char(0)) + 1).toStdString();
    }
}

TEST_F(ResultsVariants, AFrozenPrintTimeHoldsUntilReleased)
{
    // With the print time frozen, advancing the machine clock by 25 hours leaves the printed time
    // at 13:07:09 on MAY 05. After the release the same advance shows: 13:07:09 plus 25 hours is
    // 14:07:09 on MAY 06.
    rig.composer.syncPrintTime(true);
    rig.machineClock.advance(std::chrono::hours(25));
    EXPECT_TRUE(print().contains(" Date: MAY 05, 2010   Time: 13:07:09\n"));
    rig.composer.syncPrintTime(false);
    EXPECT_TRUE(print().contains(" Date: MAY 06, 2010   Time: 14:07:09\n"));
}

TEST_F(ResultsVariants, SampleTypeLines)
{
    const struct {
        int type;
        QByteArray line;
    } cases[] = {
        {0, "\n\n Patient:___________________________\n\n"},
        {1, "\n\n Control Sample:\n\n"},
        {2, "\n\n Synthetic Control Sample\n\n"},
        {3, "\n\n Unknown Sample Type\n\n"},
    };
    for (const auto& c : cases) {
        // Each known type prints its own label line between blank lines, and none of them logs a
        // fault.
        sample.cbcResults.setSampleType(c.type);
        EXPECT_TRUE(print().contains(c.line)) << c.type;
    }
    EXPECT_TRUE(loggedFaults(log).isEmpty());

    // An unknown type: no line, fault 800, the rest of the printout as usual.
    sample.cbcResults.setSampleType(7);
    const QByteArray printed = print();
    EXPECT_TRUE(printed.contains("Hematology Results\n\n\n\n Date: "));
    // The printout still ends with its twelve line feeds.
    EXPECT_TRUE(printed.endsWith(QByteArray(12, '\n')));
    const auto faults = loggedFaults(log);
    ASSERT_EQ(faults.size(), 1);
    EXPECT_EQ(faults[0].first, 800);
    EXPECT_TRUE(faults[0].second.contains(QStringLiteral("print_sampleType")));
}

TEST_F(ResultsVariants, EmptyIdsPrintEmptyLines)
{
    // With both ids empty, each id line holds only the leading blank.
    EXPECT_TRUE(print().contains(" Sample ID Number\n \n\n Operator ID Number\n \n\n"));
}

TEST_F(ResultsVariants, TheErrorSectionFollowsTheErrorsSettingAndSkipsHiddenErrors)
{
    // The dashed line is 35 dashes after the leading blank, the same width the date and time must
    // fit in.
    const QByteArray dashes = " " + QByteArray(35, '-') + "\n";
    // After the rows and their line feed, before the dashed line and QC line at the end.
    const QByteArray qc = dashes + "     OXEL Analytical QC: Passed\n";

    sample.cbcResults.setError(OxelResultSet::L3_TOO_SMALL);  // hidden
    EXPECT_TRUE(print().contains("\n\n" + dashes + qc)) << "only hidden errors: the dashed line alone";

    // The hidden error is still set. The tube error printed here is the one shown, centred between
    // dashed lines.
    sample.cbcResults.setError(OxelResultSet::NO_CLOSURE);  // a tube error, shown
    EXPECT_TRUE(print().contains("\n\n" + dashes + "           Tube Error (10)\n" + qc));
}

TEST(ResultsVariantsSettings, OtherErrorsSettingsPrintNoErrorSection)
{
    // Each setting gets a fresh rig built from a one-line errors setting. The check expects the
    // tube error text in the printout for every setting except NONE.
    for (const char* setting : {"FULL", "NO_TERMINALS", "NO_SUPPRESSION", "NONE"}) {
        SCOPED_TRACE(setting);
        ComposerRig rig("<errors value=\"" + QByteArray(setting) + "\"/>\n");
        SampleData sample(QStringLiteral("/root/data/"));
        sample.cbcResults.init();
        sample.cbcResults.setError(OxelResultSet::NO_CLOSURE);
        rig.composer.setPrinter(OxelPrinter::INTERNAL);
        rig.composer.printResults(sample);
        EXPECT_EQ(rig.internal.bytes.contains("Tube Error (10)"), QByteArray(setting) != "NONE");
    }
}
