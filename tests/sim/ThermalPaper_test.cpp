// The internal printer's paper: hand-written jobs in the printer's byte format read back.
#include "PaperStrokes.h"

#include "printout/PaperGlyphs.h"
#include "printout/ThermalPaper.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

using namespace ThermalPaper;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The driver's initialisation with density LOW and the setup of a printout.
const QByteArray INIT = bytes({0x1B, 0x40, 0x1B, 0x73, 0x63, 0x1B, 0x43, 0x10, 0x1B, 0x74, 0x01});
const QByteArray SETUP = bytes({0x1B, 0x21, 0x01, 0x1B, 0x7B, 0x00});

// The superscript 9 after a count unit: paper two lines back and one on, upside-down small
// print, spaces and a 6, then the normal mode again.
QByteArray superscriptNine(int spaces)
{
    return bytes({0x1B, 0x65, 0x02, 0x1B, 0x64, 0x01, 0x1B, 0x7B, 0x01, 0x1B, 0x21, 0x80})
           + QByteArray(spaces, ' ') + "6" + bytes({0x1B, 0x21, 0x01, 0x1B, 0x7B, 0x80});
}

// A raster of 39 rows of 56 bytes: dots 136 to 311 black (bytes 17 to 38), the rest white.
QByteArray logoRaster()
{
    QByteArray out = bytes({0x1B, 0x2A, 0x62, 0x27, 0x00});
    for (int row = 0; row < 39; ++row)
        out += QByteArray(17, '\0') + QByteArray(22, char(0xFF)) + QByteArray(17, '\0');
    return out;
}

// The transcript as one text, so a failure shows it readably.
std::string lines(const QStringList& transcript)
{
    return transcript.join(u'\n').toStdString();
}

int cellTop(int line)
{
    return line * LINE_DOTS;
}

int inkInCell(const QImage& paper, int line, int column)
{
    return PaperGlyphs::inkIn(paper, LEFT_MARGIN + column * CELL_WIDTH, cellTop(line), CELL_WIDTH, CELL_HEIGHT);
}

TEST(ThermalPaper, ResultsLinesReadBackWithLogoSuperscriptsAndCodePage)
{
    const QByteArray job = INIT + SETUP + "\n\n\n" + logoRaster()
                           + " Total WBC        =   7.5  x10 /L" + superscriptNine(10)
                           + " Granulocytes     =   4.2  x10 /L" + superscriptNine(10)
                           + "       Greater Than  99.9 x10 /L" + superscriptNine(13)
                           + " Hematocrit       =  45.2  %\n" + " Caf" + bytes({0x82}) + " "
                           + bytes({0xE1, 0xDB}) + "\n" + QByteArray(12, '\n');
    const PrintedJob printed = decode(job);

    const QStringList expected = {
        "", "", "", "<raster 448 x 39>",
        QString::fromUtf8(" Total WBC        =   7.5  x10⁹/L"),
        QString::fromUtf8(" Granulocytes     =   4.2  x10⁹/L"),
        QString::fromUtf8("       Greater Than  99.9 x10⁹/L"),
        " Hematocrit       =  45.2  %",
        QString::fromUtf8(" Café ß█"),
        "", "", "", "", "", "", "", "", "", "", "", "",
    };
    EXPECT_EQ(lines(printed.transcript), lines(expected));

    // Three fed lines, the raster, five text lines, twelve fed lines.
    const QImage& paper = printed.picture;
    ASSERT_EQ(paper.width(), PAPER_DOTS);
    EXPECT_EQ(paper.height(), 3 * LINE_DOTS + 39 + 17 * LINE_DOTS);

    // The raster: black exactly over its 176 set dots of each row.
    const int rasterTop = 3 * LINE_DOTS;
    EXPECT_EQ(PaperGlyphs::inkIn(paper, 136, rasterTop, 176, 39), 176 * 39);
    EXPECT_EQ(PaperGlyphs::inkIn(paper, 0, rasterTop, 136, 39), 0);
    EXPECT_EQ(PaperGlyphs::inkIn(paper, 312, rasterTop, 136, 39), 0);

    // Text lines below the raster start on the dot after it.
    auto textTop = [&](int row) { return rasterTop + 39 + row * LINE_DOTS; };
    auto inkAt = [&](int row, int column) {
        return PaperGlyphs::inkIn(paper, LEFT_MARGIN + column * CELL_WIDTH, textTop(row), CELL_WIDTH, CELL_HEIGHT);
    };
    EXPECT_EQ(inkAt(0, 0), 0);        // the leading space
    EXPECT_GT(inkAt(0, 1), 20);       // T
    EXPECT_GT(inkAt(0, 27), 20);      // x
    // The turned 9 stands in the space of "x10 /L", in the upper half of the line.
    EXPECT_GT(PaperGlyphs::inkIn(paper, LEFT_MARGIN + 30 * CELL_WIDTH, textTop(0), CELL_WIDTH, SMALL_CELL_HEIGHT), 5);
    EXPECT_EQ(PaperGlyphs::inkIn(paper, LEFT_MARGIN + 30 * CELL_WIDTH, textTop(0) + SMALL_CELL_HEIGHT, CELL_WIDTH,
                                 CELL_HEIGHT - SMALL_CELL_HEIGHT), 0);
    // The wide form lands one column further left, in the space of its line.
    EXPECT_GT(PaperGlyphs::inkIn(paper, LEFT_MARGIN + 29 * CELL_WIDTH, textTop(2), CELL_WIDTH, SMALL_CELL_HEIGHT), 5);
    // The undefined character prints a solid block; fed paper stays white.
    EXPECT_GT(inkAt(4, 6), 60);
    EXPECT_EQ(PaperGlyphs::inkIn(paper, 0, textTop(5), PAPER_DOTS, 12 * LINE_DOTS), 0);
}

// The superscript 9 is small print, yet as dark as the digits before it: its strokes are as wide.
TEST(ThermalPaper, SuperscriptNineHasStrokesAsWideAsTheDigits)
{
    const QImage paper = decode(INIT + SETUP + " Total WBC        =   7.5  x10 /L" + superscriptNine(10)).picture;
    auto cell = [](int column, int height) { return QRect(LEFT_MARGIN + column * CELL_WIDTH, 0, CELL_WIDTH, height); };
    const int digits = std::min(thinnestStroke(paper, cell(28, CELL_HEIGHT)), thinnestStroke(paper, cell(29, CELL_HEIGHT)));
    EXPECT_EQ(digits, 2) << "the 1 and the 0 of x10";
    EXPECT_EQ(thinnestStroke(paper, cell(30, SMALL_CELL_HEIGHT)), digits);
}

TEST(ThermalPaper, UnknownAndMalformedCommandsAreNamedAndPrintNothing)
{
    struct Case {
        const char* name;
        QByteArray job;
        QStringList transcript;
    };
    const Case cases[] = {
        {"unknown escape", "A" + bytes({0x1B, 0x51}) + "B\n", {"AB<ESC 0x51>"}},
        {"control byte", bytes({'A', 0x07, 'B', '\n'}), {"AB<0x07>"}},
        {"carriage return", bytes({'A', 0x0D, '\n'}), {"A<0x0d>"}},
        {"code table 2", bytes({0x1B, 0x74, 0x02}) + "A\n", {"A<ESC t 2>"}},
        {"density in lower case", bytes({0x1B, 0x73, 0x41}) + "A\n", {"A<ESC s 0x41>"}},
        {"raster of another kind", bytes({0x1B, 0x2A, 0x63, 0x01, 0x00}) + "\n", {"<ESC * 0x63><0x01><0x00>", ""}},
        {"raster cut off", bytes({0x1B, 0x2A, 0x62, 0x02, 0x00}) + QByteArray(60, '\0'),
         {"<raster of 2 rows cut off>"}},
        {"escape at the end", "A\n" + bytes({0x1B}), {"A", "<ESC cut off>"}},
        {"argument missing", "A\n" + bytes({0x1B, 0x64}), {"A", "<ESC d cut off>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintedJob printed = decode(c.job);
        EXPECT_EQ(lines(printed.transcript), lines(c.transcript));
        EXPECT_EQ(printed.picture.width(), PAPER_DOTS);
    }
}

TEST(ThermalPaper, PaperFedBackBeforeTheFirstLineGrowsThePictureUpwards)
{
    const PrintedJob printed = decode("A\n" + bytes({0x1B, 0x65, 0x03}) + "B\n");
    EXPECT_EQ(lines(printed.transcript), lines({"B", "", "A"}));
    ASSERT_EQ(printed.picture.height(), 3 * LINE_DOTS);
    // B is printed two lines above A, with one blank line between.
    EXPECT_GT(inkInCell(printed.picture, 0, 0), 20);
    EXPECT_EQ(inkInCell(printed.picture, 1, 0), 0);
    EXPECT_GT(inkInCell(printed.picture, 2, 0), 20);
}

}  // namespace
