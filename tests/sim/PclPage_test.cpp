// The external printer's pages: hand-written PCL jobs read back.
#include "PaperStrokes.h"

#include "printout/PaperGlyphs.h"
#include "printout/PclPage.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace PclPage;

// The page setup the driver sends at the start of every printout, in its order.
const QByteArray SETUP = QByteArray("\033E\033*r1U\033&u300D\033&l0m26a6D\033&l66p2E\033&a10L\033(8U\033)8U"
                                    "\033(s4099T\033(s0S\033(s3B\033(s0P\033)s4099T\033)s0S\033)s3B\033)s0P"
                                    "\033(s10H\033(s18V\033)s14H\033)s6V")
                         + QByteArray("\033\x0F", 2);
// The count unit with its superscript 9: small secondary font, 50 decipoints up and back.
const QByteArray UNITS = QByteArray("x10\033\x0E\033&a-50V9\033&a+50V\033\x0F/L");

std::string lines(const QStringList& transcript)
{
    return transcript.join(u'\n').toStdString();
}

// Picture pixels of a position in decipoints.
int px(double decipoints)
{
    return int(std::lround(decipoints * DPI / DECIPOINTS_PER_INCH));
}

// With the setup: text from column 10 (720 decipoints), baselines from 2 lines of top margin
// plus three quarters of a line, 120 decipoints a line.
int columnLeft(int column)
{
    return px(720 + 72 * column);
}
int baseline(int line)
{
    return px(240 + 90 + 120 * line);
}

TEST(PclPage, ResultsLinesReadBackWithSuperscriptsAndRoman8)
{
    const QByteArray job = QByteArray("\033E") + SETUP + "\r\n\r\n\r\n" + "              ZUB OXEL\r\n"
                           + " Total WBC        =   7.5  " + UNITS + "\r\n" + "       Greater Than  99.9 " + UNITS
                           + "\r\n" + " Caf\xC5 \xDE \xD5\r\n" + "\x0C" + "\033E";
    const PrintedJob printed = decode(job);

    const QStringList expected = {
        "", "", "", "              ZUB OXEL",
        QString::fromUtf8(" Total WBC        =   7.5  x10⁹/L"),
        QString::fromUtf8("       Greater Than  99.9 x10⁹/L"),
        QString::fromUtf8(" Café ß í"),
        "<form feed>",
    };
    EXPECT_EQ(lines(printed.transcript), lines(expected));

    // One A4 page: the reset after the form feed starts no page of its own.
    const QImage& page = printed.picture;
    ASSERT_EQ(page.width(), PAGE_WIDTH);
    ASSERT_EQ(page.height(), PAGE_HEIGHT);
    const int cellWidth = px(72), glyphHeight = 2 * PaperGlyphs::GLYPH_HEIGHT;
    auto inkAt = [&](int line, int column) {
        return PaperGlyphs::inkIn(page, columnLeft(column), baseline(line) - glyphHeight, cellWidth, glyphHeight);
    };
    EXPECT_GT(inkAt(3, 14), 20);  // Z
    EXPECT_EQ(inkAt(3, 13), 0);
    EXPECT_GT(inkAt(4, 1), 20);   // T
    // The small 9 sits above the baseline between "x10" and "/L".
    const int nineLeft = columnLeft(30), nineBaseline = px(330 + 120 * 4 - 50);
    EXPECT_GT(PaperGlyphs::inkIn(page, nineLeft, nineBaseline - PaperGlyphs::GLYPH_HEIGHT, px(51), PaperGlyphs::GLYPH_HEIGHT), 5);
    EXPECT_EQ(PaperGlyphs::inkIn(page, nineLeft, nineBaseline, px(51), baseline(4) - nineBaseline), 0);
    // Nothing above the first line or left of the margin.
    EXPECT_EQ(PaperGlyphs::inkIn(page, 0, 0, PAGE_WIDTH, baseline(0) - glyphHeight), 0);
    EXPECT_EQ(PaperGlyphs::inkIn(page, 0, 0, columnLeft(0), PAGE_HEIGHT), 0);
}

// The superscript 9 is in the small secondary font, yet as dark as the digits before it: its
// strokes are as wide.
TEST(PclPage, SuperscriptNineHasStrokesAsWideAsTheDigits)
{
    const QImage page = decode(QByteArray("\033E") + SETUP + " Total WBC        =   7.5  " + UNITS + "\r\n").picture;
    const int glyphHeight = 2 * PaperGlyphs::GLYPH_HEIGHT;
    auto cell = [&](int column) { return QRect(columnLeft(column), baseline(0) - glyphHeight, px(72), glyphHeight); };
    const int digits = std::min(thinnestStroke(page, cell(28)), thinnestStroke(page, cell(29)));
    EXPECT_EQ(digits, 2) << "the 1 and the 0 of x10";
    const int nineBaseline = px(330 - 50);
    const QRect nine(columnLeft(30), nineBaseline - PaperGlyphs::GLYPH_HEIGHT - 1, px(51), PaperGlyphs::GLYPH_HEIGHT + 2);
    EXPECT_EQ(thinnestStroke(page, nine), digits);
}

TEST(PclPage, UnknownAndUnsupportedCommandsAreNamed)
{
    struct Case {
        const char* name;
        QByteArray job;
        QStringList transcript;
    };
    const Case cases[] = {
        {"other symbol set", "\033(10UA\r\n", {"A<ESC(10U>"}},
        {"letter paper", "\033&l2AA\r\n", {"A<ESC&l2A>"}},
        {"proportional font", "\033(s1PA\r\n", {"A<ESC(s1P>"}},
        {"unknown group", "\033&x5YA\r\n", {"A<ESC&x5Y>"}},
        {"two-byte escape", "\033zA\r\n", {"A<ESC 0x7a>"}},
        {"control byte", "A\x07\x85\r\n", {"A<0x07><0x85>"}},
        {"cut off", "A\033&l", {"A<ESC&l cut off>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines(decode(c.job).transcript), lines(c.transcript));
    }
}

TEST(PclPage, EachFormFeedEndsAPage)
{
    const PrintedJob printed = decode(SETUP + "A\r\n\x0C" + SETUP + "B\r\n\x0C");
    EXPECT_EQ(lines(printed.transcript), lines({"A", "<form feed>", "B", "<form feed>"}));
    ASSERT_EQ(printed.picture.height(), 2 * PAGE_HEIGHT + PAGE_GAP);
    const int glyphHeight = 2 * PaperGlyphs::GLYPH_HEIGHT;
    EXPECT_GT(PaperGlyphs::inkIn(printed.picture, columnLeft(0), baseline(0) - glyphHeight, px(72), glyphHeight), 20);
    EXPECT_GT(PaperGlyphs::inkIn(printed.picture, columnLeft(0), PAGE_HEIGHT + PAGE_GAP + baseline(0) - glyphHeight,
                                 px(72), glyphHeight), 20);
}

TEST(PclPage, TextPastTheRightEdgeIsNamedNotDrawn)
{
    const PrintedJob printed = decode(SETUP + QByteArray(120, 'M') + "\r\n");
    ASSERT_EQ(printed.transcript.size(), 1);
    EXPECT_EQ(printed.transcript[0].count("<off the page>"), 1);
    EXPECT_TRUE(printed.transcript[0].endsWith("M<off the page>"));
    EXPECT_EQ(PaperGlyphs::inkIn(printed.picture, PAGE_WIDTH - 5, 0, 5, PAGE_HEIGHT), 0);
}

}  // namespace
