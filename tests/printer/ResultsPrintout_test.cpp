// The results printout on both printers for a fixed result set, byte for byte, and as paper.
#include "printer/ComposerRig.h"
#include "printer/ExpectedLines.h"

#include "cbc/OxelResultSet.h"
#include "oxeldata/SampleData.h"
#include "printout/PaperGlyphs.h"
#include "printout/PclPage.h"
#include "printout/ThermalPaper.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The printout of the sample of fixedSample(), English, standard units, 24-hour clock, at the
// rig's print time, laid out step by step as the results printout is.
QByteArray expectedResults(const Form& f)
{
    // A unit line: its text and the printer's unit form, which carries its own line end.
    auto unitLine = [&](const QByteArray& text, const QByteArray& units) { return " " + text + units; };
    return f.start + f.feeds(3) + f.mark + f.centred("Hematology Results") + f.feeds(2)
           + f.left("Patient:___________________________") + f.feeds(1)
           + f.left("Date: MAY 05, 2010   Time: 13:07:09") + f.feeds(1)
           + f.left("Sample ID Number") + f.left("S-1001") + f.feeds(1)
           + f.left("Operator ID Number") + f.left("OP7") + f.feeds(1)
           + f.centred(DASHES) + f.left("Software Version: 20170510  7.02") + f.left("Instrument S/N:   1234567890123")
           + f.centred(DASHES)
           // The nine rows in print order, one in each form.
           + f.left("Hematocrit       =  45.2  %")
           + f.left("Hemoglobin       =  15.1  g/dL")
           + f.left("MCHC             =  33.4  g/dL")
           + unitLine("Total WBC        =   7.5  ", f.units)
           + f.left("Granulocytes-") + unitLine("      Greater Than  40.0 ", f.wideUnits)
           + f.left("       Out of Operating Range      ")
           + f.left("% Granulocytes   =  No Report")
           + unitLine("Lymphs+Monos     =** 0.8  ", f.units)
           + f.left("% Lymphs+Monos   =  No Report")
           + f.left("Platelets        =** Below")
           + f.centred(DASHES) + f.centred("** Reference Result") + f.centred(DASHES)
           + f.feeds(1)
           // The first shown error; the hidden error 47 before it is passed over.
           + f.centred(DASHES) + f.centred("Sample Error (60)")
           + f.centred(DASHES) + f.centred("OXEL Analytical QC: Passed")
           + f.end;
}

void setResult(OxelResultSet& set, OxelResultSet::param p, double value, OxelResult::valid validity)
{
    OxelResult* r = set.getResult(p);
    r->set(value);
    r->setValidity(validity);
    r->validityLocked = true;
}

// A patient sample with a result in each validity and two active errors, the first hidden.
void fixedSample(SampleData& s)
{
    s.sampleID = QStringLiteral("S-1001");
    s.operatorID = QStringLiteral("OP7");
    OxelResultSet& set = s.cbcResults;
    set.init();
    set.setSampleType(0);
    setResult(set, OxelResultSet::HCT, 45.2, OxelResult::Valid);
    setResult(set, OxelResultSet::HGB, 15.1, OxelResult::Valid);
    setResult(set, OxelResultSet::MCHC, 33.4, OxelResult::ForceTrue);
    setResult(set, OxelResultSet::WBC, 7.5, OxelResult::Valid);
    setResult(set, OxelResultSet::GRANS, 55.0, OxelResult::Over);
    set.getResult(OxelResultSet::GRANS)->setUb(40.0);
    setResult(set, OxelResultSet::PGRANS, 20.0, OxelResult::NoReport);
    setResult(set, OxelResultSet::LYMPHS, 0.8, OxelResult::L1Under);
    setResult(set, OxelResultSet::PLYMPHS, 30.0, OxelResult::Unfound);
    setResult(set, OxelResultSet::PLT, 5.0, OxelResult::Under);
    set.setError(OxelResultSet::L3_TOO_SMALL);
    set.setError(OxelResultSet::SKEW_ERROR);
}

class ResultsPrintout : public ::testing::Test {
protected:
    ResultsPrintout()
    {
        rig.prefs.extPrinterEnable = true;
        fixedSample(sample);
    }
    // One results print job as the print job machine makes it: internal copy, then external.
    void printBoth()
    {
        rig.composer.setPrinter(OxelPrinter::INTERNAL);
        rig.composer.printResults(sample);
        rig.composer.setPrinter(OxelPrinter::EXTERNAL);
        rig.composer.printResults(sample);
    }

    ComposerRig rig;
    SampleData sample{QStringLiteral("/root/data/")};
};

std::string lines(const QStringList& transcript)
{
    return transcript.join(u'\n').toStdString();
}

// What a person reads from a stream of plain lines: each line as composed, with the superscript
// 9 in the blank of the unit and without trailing blanks.
QStringList composedText(QByteArray stream)
{
    stream.replace("x10 /L", "x10\xE2\x81\xB9/L").replace("\r", "");
    QStringList out;
    for (const QByteArray& line : stream.split('\n')) {
        out.append(QString::fromUtf8(line));
        while (out.last().endsWith(u' '))
            out.last().chop(1);
    }
    return out;
}

}  // namespace

TEST_F(ResultsPrintout, BothPrintersReceiveTheLayoutByteForByte)
{
    printBoth();
    EXPECT_EQ(rig.internal.bytes, expectedResults(internalForm()));
    EXPECT_EQ(rig.external.path, PathRoot::map(QStringLiteral("/dev/lp0")));
    EXPECT_EQ(rig.externalBytes(), expectedResults(externalForm()));
    EXPECT_EQ(Printer::state, Printer::IDLE);
}

TEST_F(ResultsPrintout, PicturesReadBackAsTheComposedText)
{
    printBoth();
    const PrintedJob internal = ThermalPaper::decode(rig.internal.bytes);
    const PrintedJob external = PclPage::decode(rig.externalBytes());

    // Thermal paper: the stream's own lines with the unit glyph read as a 9, the raster as a
    // picture mark; the ink and feed commands print no text of their own.
    QByteArray plain = expectedResults(internalForm());
    plain.replace(internalSuperscript(10), "\n").replace(internalSuperscript(13), "\n");
    plain.replace(logoRaster(), "<raster 448 x 39>\n");
    plain.remove(0, internalForm().start.size());
    QStringList expectedInternal = composedText(plain);
    expectedInternal.removeLast();  // the split after the last line end
    EXPECT_EQ(lines(internal.transcript), lines(expectedInternal));

    QByteArray page = expectedResults(externalForm());
    page.remove(0, externalForm().start.size());
    page.replace(externalForm().units, "x10 /L\r\n");
    page.chop(1);  // the form feed
    QStringList expectedExternal = composedText(page);
    expectedExternal.last() = QStringLiteral("<form feed>");
    EXPECT_EQ(lines(external.transcript), lines(expectedExternal));

    // Sizes: the thermal strip as long as its lines, feeds and raster; one A4 page.
    const int internalLines = int(internal.transcript.size()) - 1;
    EXPECT_EQ(internal.picture.width(), ThermalPaper::PAPER_DOTS);
    EXPECT_EQ(internal.picture.height(), internalLines * ThermalPaper::LINE_DOTS + 39);
    EXPECT_EQ(external.picture.size(), QSize(PclPage::PAGE_WIDTH, PclPage::PAGE_HEIGHT));

    // Ink where the text is and nowhere on an empty line, on both pictures.
    const int rasterLine = int(internal.transcript.indexOf(QStringLiteral("<raster 448 x 39>")));
    for (int i = 0; i < internal.transcript.size(); ++i) {
        if (i == rasterLine)
            continue;
        const int top = i < rasterLine ? i * ThermalPaper::LINE_DOTS : (i - 1) * ThermalPaper::LINE_DOTS + 39;
        const int ink = PaperGlyphs::inkIn(internal.picture, 0, top, ThermalPaper::PAPER_DOTS, ThermalPaper::LINE_DOTS);
        SCOPED_TRACE(internal.transcript[i].toStdString());
        if (internal.transcript[i].isEmpty())
            EXPECT_EQ(ink, 0);
        else
            EXPECT_GT(ink, 10 * internal.transcript[i].trimmed().size());
    }
    const int logoInk = PaperGlyphs::inkIn(internal.picture, 0, rasterLine * ThermalPaper::LINE_DOTS,
                                           ThermalPaper::PAPER_DOTS, 39);
    EXPECT_GT(logoInk, 0);
    for (int i = 0; i + 1 < external.transcript.size(); ++i) {
        const int baseline = int(std::lround((330.0 + 120.0 * i) * PclPage::DPI / PclPage::DECIPOINTS_PER_INCH));
        const int ink = PaperGlyphs::inkIn(external.picture, 0, baseline - 22, PclPage::PAGE_WIDTH, 22);
        SCOPED_TRACE(external.transcript[i].toStdString());
        if (external.transcript[i].isEmpty())
            EXPECT_EQ(ink, 0);
        else
            EXPECT_GT(ink, 10 * external.transcript[i].trimmed().size());
    }
}

// The superscript 9 lands in the blank after "x10" in every language and row form, however wide
// the text before the units: the French "Greater Than" is a column wider than the others, and an
// upper limit of 100.0 a column wider than one of 99.9.
TEST_F(ResultsPrintout, TheNineOfTheUnitsSitsInTheBlankAfterTenInEveryLanguage)
{
    const QRegularExpression unitLine(QStringLiteral("x10"));
    const QRegularExpression nineInPlace(QString::fromUtf8("\\d +x10\u2079/[lL]$"));
    for (const int language : {OxelPreferences::ENGLISH, OxelPreferences::GERMAN, OxelPreferences::SPANISH,
                               OxelPreferences::FRENCH, OxelPreferences::ITALIAN}) {
        for (const double limit : {99.9, 100.0}) {
            SCOPED_TRACE(testing::Message() << "language " << language << ", limit " << limit);
            rig.prefs.currentLanguage = language;
            OxelResultSet& set = sample.cbcResults;
            set.init();
            set.setSampleType(0);
            setResult(set, OxelResultSet::GRANS, 150.0, OxelResult::Over);
            set.getResult(OxelResultSet::GRANS)->setUb(limit);
            setResult(set, OxelResultSet::LYMPHS, 0.8, OxelResult::L1Under);
            setResult(set, OxelResultSet::PLT, 250.0, OxelResult::Valid);
            rig.internal.bytes.clear();
            rig.composer.setPrinter(OxelPrinter::INTERNAL);
            rig.composer.printResults(sample);
            const QStringList all = ThermalPaper::decode(rig.internal.bytes).transcript;
            const QStringList printed = all.filter(unitLine);
            ASSERT_EQ(printed.size(), 3) << lines(all);
            for (const QString& line : printed)
                EXPECT_TRUE(nineInPlace.match(line).hasMatch()) << line.toStdString();
        }
    }
}

