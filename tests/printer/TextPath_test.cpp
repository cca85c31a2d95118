// The shared text path on both drivers: centring, margin, line ends and the count units.
#include "printer/PrinterFixture.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

Buffer64 lineOf(const char* text)
{
    Buffer64 line;
    line.append(text);
    return line;
}

QByteArray spaces(int count)
{
    return QByteArray(count, ' ');
}

// The internal printer's superscript 9, an upside-down 6 after `count` spaces of the small print:
// 10 put it over column 30, the blank of a results row's units, 13 over column 29, that of an
// over-range row's; each column further left takes 12/5 spaces more.
QByteArray ssNine(int count)
{
    return bytes({0x1B, 0x65, 0x02, 0x1B, 0x64, 0x01, 0x1B, 0x7B, 0x01, 0x1B, 0x21, 0x80}) + spaces(count) + "6"
           + bytes({0x1B, 0x21, 0x01, 0x1B, 0x7B, 0x80});
}
// The external printer's raised 9 in its small font.
const QByteArray PCL_NINE = QByteArray("x10") + bytes({0x1B, 0x0E}) + "\033&a-50V9\033&a+50V" + bytes({0x1B, 0x0F}) + "/";

class TextPathTest : public ::testing::Test {
protected:
    LogCapture log{LogLevel::TRACE};
    Recording<OxelInternalPrinter> internal;
    Recording<ExternalPrinter> external;
};

TEST_F(TextPathTest, TextLinesAreCentredOnThirtyFiveColumnsAfterOneSpace)
{
    struct Case {
        bool centre;
        QByteArray text;
        QByteArray printed;  // before the line end
    };
    const QByteArray thirtySix(36, 'x');
    const QByteArray thirtyFive(35, 'x');
    const QByteArray thirtyThree(33, 'x');
    const Case cases[] = {
        {true, "", spaces(18)},
        {true, "ABC", spaces(17) + "ABC"},
        {false, "ABC", " ABC"},
        {true, "ZUB OXEL", spaces(14) + "ZUB OXEL"},
        // é is two bytes but one column.
        {true, "Café", spaces(16) + "Caf?"},
        // A tab is neither printed nor counted.
        {true, "\tAB", spaces(17) + "AB"},
        {true, thirtyThree, spaces(2) + thirtyThree},
        {true, thirtyFive, " " + thirtyFive},
        {true, thirtySix, " " + thirtySix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        internal.writes.clear();
        external.writes.clear();
        internal.print_text(c.centre, c.text.constData());
        external.print_text(c.centre, c.text.constData());
        QByteArray onInternal = c.printed;
        QByteArray onExternal = c.printed;
        onInternal.replace('?', char(0x82));
        onExternal.replace('?', char(0xC5));
        EXPECT_EQ(internal.writes, QList<QByteArray>{onInternal + "\n"});
        EXPECT_EQ(external.writes, QList<QByteArray>{onExternal + "\r\n"});
    }
}

TEST_F(TextPathTest, APrintedLineLeavesTheCallersBufferAndFormatBufferChangesItInPlace)
{
    Buffer64 line = lineOf("Hematocrit =  45.2  %");
    internal.print(line, true, true);
    EXPECT_STREQ(line.text, "Hematocrit =  45.2  %");
    EXPECT_EQ(internal.all(), QByteArray(" Hematocrit =  45.2  %\n"));

    external.print(line, false, false);
    EXPECT_EQ(external.all(), QByteArray("Hematocrit =  45.2  %"));

    external.formatBuffer(line, true, true);
    EXPECT_STREQ(line.text, " Hematocrit =  45.2  %\r\n");
    EXPECT_EQ(line.length, 24);

    // A full line has no room for the margin: only the space and the line end remain.
    Buffer64 full = lineOf(QByteArray(63, 'x').constData());
    internal.formatBuffer(full, true, true);
    EXPECT_STREQ(full.text, " \n");
}

TEST_F(TextPathTest, LineFeedsGoOutInOneWrite)
{
    external.lineFeed(3);
    internal.lineFeed(2);
    internal.lineFeed(0);
    EXPECT_EQ(external.writes, QList<QByteArray>{"\r\n\r\n\r\n"});
    EXPECT_EQ(internal.writes, (QList<QByteArray>{"\n\n", ""}));
}

TEST_F(TextPathTest, CountUnitsGetEachPrintersSuperscriptNine)
{
    struct Case {
        const char* line;
        QByteArray internal;
        QByteArray external;
    };
    const Case cases[] = {
        // The internal 9 goes over the blank after "x10": column 23 here.
        {"Total WBC  =  7.5  x10 /L", " Total WBC  =  7.5  x10 /L" + ssNine(27),
         " Total WBC  =  7.5  " + PCL_NINE + "L\r\n"},
        // The wide unit text: the W is not printed, and the 9 goes where its x10 ends.
        {"Greater Than  99.9 Wx10 /L", " Greater Than  99.9 x10 /L" + ssNine(27),
         " Greater Than  99.9 " + PCL_NINE + "L\r\n"},
        // The litre letter of other languages is kept.
        {"Leucocitos  6,1  x10 /l", " Leucocitos  6,1  x10 /l" + ssNine(32), " Leucocitos  6,1  " + PCL_NINE + "l\r\n"},
        // Without a final L or l no letter follows; the rest of the unit text is not printed.
        {"Count x10 /mm", " Count x10 /" + ssNine(58), " Count " + PCL_NINE + "\r\n"},
        // The first unit text decides; what follows it is dropped.
        {"a x10 /L b Wx10 /L", " a x10 /L" + ssNine(68), " a " + PCL_NINE + "L\r\n"},
        {"Hemoglobin =  14.1  g/dL", " Hemoglobin =  14.1  g/dL\n", " Hemoglobin =  14.1  g/dL\r\n"},
        {"x10/L", " x10/L\n", " x10/L\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        internal.writes.clear();
        external.writes.clear();
        Buffer64 line = lineOf(c.line);
        internal.print(line, true, true);
        external.print(line, true, true);
        EXPECT_EQ(internal.writes, QList<QByteArray>{c.internal});
        EXPECT_EQ(external.writes, QList<QByteArray>{c.external});
    }
}

TEST_F(TextPathTest, SuperscriptMarkersBecomePclOnAnyExternalLine)
{
    Buffer64 line = lineOf("a<ss>b</ss>c<s");
    external.print(line, false, false);
    EXPECT_EQ(external.all(), QByteArray("a") + bytes({0x1B, 0x0E}) + "\033&a-50Vb\033&a+50V" + bytes({0x1B, 0x0F}) + "c<s");
}

// Lines up to the caller's 63 bytes print whole, with the unit glyph, margin and line end the
// 64-byte buffer has no room for.
TEST_F(TextPathTest, LongComposedLinesPrintWhole)
{
    struct Case {
        QByteArray line;
        QByteArray internal;
    };
    const QByteArray greaterThan = spaces(6) + "Greater Than";
    const Case cases[] = {
        // The over-range rows' second line: 25 and 26 bytes before the unit text; the wider
        // number moves the 9 one column on.
        {greaterThan + "  99.9 Wx10 /L", " " + greaterThan + "  99.9 x10 /L" + ssNine(13)},
        {greaterThan + "  100.0 Wx10 /L", " " + greaterThan + "  100.0 x10 /L" + ssNine(10)},
        {greaterThan + "  9999 Wx10 /L", " " + greaterThan + "  9999 x10 /L" + ssNine(13)},
        // Units past the paper's width: the 6 at the start of the turned line.
        {QByteArray(57, 'x') + "x10 /L", " " + QByteArray(57, 'x') + "x10 /L" + ssNine(0)},
        {QByteArray(63, 'y'), " " + QByteArray(63, 'y') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        internal.writes.clear();
        Buffer64 line = lineOf(c.line.constData());
        ASSERT_EQ(line.length, c.line.size());
        internal.print(line, true, true);
        EXPECT_EQ(internal.writes, QList<QByteArray>{c.internal});
    }
    external.print_text(false, QByteArray(63, 'z').constData());
    EXPECT_EQ(external.all(), " " + QByteArray(63, 'z') + "\r\n");
}

TEST_F(TextPathTest, TheExternalPrinterPrintsTheProductNameForTheLogo)
{
    external.print_ZUBOXEL();
    EXPECT_EQ(external.writes, QList<QByteArray>{spaces(14) + "ZUB OXEL\r\n"});
    EXPECT_TRUE(log.contains(QStringLiteral("GRAPHICS ARE NOT SUPPORTED ON THE EXTERNAL PRINTER")));
}

TEST_F(TextPathTest, TheInternalLogoIsAHeaderAndThirtyNineRowsOfFiftySixBytes)
{
    internal.print_ZUBOXEL();
    ASSERT_EQ(internal.writes.size(), 40);
    for (const QByteArray& row : internal.writes.mid(1))
        EXPECT_EQ(row.size(), 56);
    EXPECT_EQ(internal.all(), logoBytes());
    // The artwork is not blank, so the comparison above really compares pictures.
    EXPECT_GT(logoBytes().count('\0'), 0);
    EXPECT_LT(logoBytes().count('\0'), 39 * 50);
}

}  // namespace
