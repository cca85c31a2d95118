// Tests of the band lengths: one length, all lengths, the all-zero check and the text dump.
#include "cbc/Cbc.h"
#include "TubeLayout.h"
#include "support/StderrCapture.h"


#include <gtest/gtest.h>

#include <sstream>

namespace {
// The column -1 leaves the interface unset, which get_length treats as not found. Any other
// column, including 0 or a negative one, is set.
TubeInterface at(double column)
{
    TubeInterface entry(QStringLiteral("x"), 0.0, 2592.0);
    if (column != -1)
        entry.set(column);
    return entry;
}
}  // namespace

// get_length answers (upper - lower) / pixels per mm only when both interfaces are found and upper
// lies above lower; otherwise it answers 0. For example, 2400 and 2221.25 give 178.75 / 44.75 ≈
// 3.99441, and 2400 and 0 give 2400 / 44.75.
TEST(BandLengths, LengthBetweenTwoInterfaces)
{
    const CBC cbc(44.75);
    const struct {
        double upper, lower, expected;
    } cases[] = {
        {2400, 2221.25, 178.75 / 44.75},
        {2400, 2400, 0.0},
        {2400, 2500, 0.0},
        {-1, 2221.25, 0.0},  // upper not found
        {2400, -1, 0.0},     // lower not found
        {2400, -5, 0.0},     // found at a negative column
        {2400, 0, 2400 / 44.75},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(cbc.get_length(at(c.upper), at(c.lower)), c.expected) << c.upper << " " << c.lower;
    EXPECT_NEAR(cbc.get_length(at(2400), at(2221.25)), 3.99441, 1e-5);
}

TEST(BandLengths, HumanTube)
{
    CBC cbc(TubeLayout::PPM);
    // TubeLayout::PPM is 50 pixels per millimetre, so one pixel is 0.02 mm and, for example, a
    // 20-pixel grans band is 0.4 mm.
    EXPECT_DOUBLE_EQ(cbc.getMmPerPixel(), 0.02);
    // -1 marks a length that has not been computed. The later tests use it to tell "not computed"
    // from a computed zero.
    EXPECT_EQ(cbc.len_Lm, -1.0) << "unset until calc_lengths";
    cbc.calc_lengths(TubeLayout().build());
    EXPECT_DOUBLE_EQ(cbc.len_RbcCloseToFloatBot, 8.0);
    EXPECT_DOUBLE_EQ(cbc.len_RbcOnFloat, 8.0);
    EXPECT_DOUBLE_EQ(cbc.len_Grans, 0.4);
    EXPECT_DOUBLE_EQ(cbc.len_Lm, 0.36);
    EXPECT_DOUBLE_EQ(cbc.len_Plts, 1.0);
    EXPECT_DOUBLE_EQ(cbc.len_PlasmaOnFloat, 9.24);
    EXPECT_DOUBLE_EQ(cbc.len_PlasmaToMeniscus, 23.0);
    EXPECT_DOUBLE_EQ(cbc.len_float, 19.0);
    EXPECT_EQ(cbc.len_Control, 0.0);
    EXPECT_EQ(cbc.len_lmGransOverlap, 0.0) << "top of grans equals bottom of lms";
    EXPECT_DOUBLE_EQ(cbc.tube_fill_len, 50.0);
}

// In a porcine layout read as human, the control pair stands in for the missing
// lymph-mono/platelet boundary. Lm is 18 pixels, Plts 38 and the control band 12. Moving the top
// of the grans to 1740 opens a 10-pixel overlap, which also sets len_Grans to 10 pixels.
TEST(BandLengths, ControlPairStandsInForLmPlt)
{
    TubeLayout layout = TubeLayout::porcine();
    layout.tubeType = BoxOInterfaces::HUMAN_BLOOD;
    layout.topOfGrans = 1740;
    CBC cbc(TubeLayout::PPM);
    cbc.calc_lengths(layout.build());
    EXPECT_DOUBLE_EQ(cbc.len_Lm, 18 * 0.02);
    EXPECT_DOUBLE_EQ(cbc.len_Plts, 38 * 0.02);
    EXPECT_DOUBLE_EQ(cbc.len_Control, 12 * 0.02);
    EXPECT_DOUBLE_EQ(cbc.len_lmGransOverlap, 10 * 0.02);
    EXPECT_DOUBLE_EQ(cbc.len_Grans, 10 * 0.02);
}

// A lone controlLm cannot replace lmPlt. The message is printed once, L4 and L5 keep -1, and
// lengths that do not depend on lmPlt are still computed.
TEST(BandLengths, NoLymphMonoBoundaryLeavesL4AndL5Unset)
{
    TubeLayout layout;
    layout.lmPlt = -1;
    layout.controlLm = 1712;  // without its partner the control pair does not count
    CBC cbc(TubeLayout::PPM);
    StderrCapture capture;
    cbc.calc_lengths(layout.build());
    EXPECT_EQ(QString::fromUtf8(capture.take()).count(QStringLiteral("Bad Lms Interfaces\n")), 1);
    EXPECT_EQ(cbc.len_Lm, -1.0);
    EXPECT_EQ(cbc.len_Plts, -1.0);
    EXPECT_DOUBLE_EQ(cbc.len_RbcCloseToFloatBot, 8.0);
    EXPECT_DOUBLE_EQ(cbc.tube_fill_len, 50.0);
}

// Lengths bounded by the closure become 0. The float length, measured between the float's own
// edges, keeps 19 mm.
TEST(BandLengths, MissingClosure)
{
    TubeLayout layout;
    layout.closure = -1;
    CBC cbc(TubeLayout::PPM);
    cbc.calc_lengths(layout.build());
    EXPECT_EQ(cbc.len_RbcCloseToFloatBot, 0.0);
    EXPECT_EQ(cbc.tube_fill_len, 0.0);
    EXPECT_DOUBLE_EQ(cbc.len_float, 19.0);
}

TEST(BandLengths, VerifyBandLength)
{
    // With no interfaces at all, L4 and L5 stay -1 rather than 0, and verifyBandLength accepts the
    // record without a critical line.
    CBC emptyRecord(TubeLayout::PPM);
    {
        StderrCapture capture;
        emptyRecord.calc_lengths(BoxOInterfaces());
        EXPECT_TRUE(emptyRecord.verifyBandLength()) << "L4 and L5 stay -1.0";
        EXPECT_FALSE(capture.take().contains("Error critical"));
    }

    BoxOInterfaces onlyLmPlt;
    onlyLmPlt.lmPlt.set(1712);
    // Only lmPlt is set, so every length computes to 0. verifyBandLength refuses such a record,
    // prints one critical line and then the full band-length dump.
    CBC allZero(TubeLayout::PPM);
    allZero.calc_lengths(onlyLmPlt);
    StderrCapture capture;
    EXPECT_FALSE(allZero.verifyBandLength());
    const QString text = QString::fromUtf8(capture.take());
    const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    EXPECT_EQ(firstLine, QStringLiteral("File: cbc/Cbc Line: 883Error critical bandlength is 0"));
    EXPECT_EQ(text.section(QLatin1Char('\n'), 1), allZero.formatBandlength());
}

TEST(BandLengths, FillLinePixelsPerMillimetre)
{
    // The two edges of a printed fill line lie 3.4798 mm apart.
    EXPECT_DOUBLE_EQ(CBC::calculateFillLinePPM(600.0, 773.99), 173.99 / 3.4798);
    // The result is (second - first) / 3.4798, with no check on order or width. Reversed edges
    // give a negative scale and equal edges give 0.
    EXPECT_DOUBLE_EQ(CBC::calculateFillLinePPM(0.0, 3.4798), 1.0);
    EXPECT_DOUBLE_EQ(CBC::calculateFillLinePPM(773.99, 600.0), -173.99 / 3.4798);
    EXPECT_DOUBLE_EQ(CBC::calculateFillLinePPM(700.0, 700.0), 0.0);
}

// formatBandlength and stream output produce the same text. The control line has no colon, and a
// CBC that never ran calc_lengths prints its lengths as -1.
TEST(BandLengths, TextDump)
{
    TubeLayout layout = TubeLayout::porcine();
    CBC cbc(TubeLayout::PPM);
    cbc.calc_lengths(layout.build());
    const QString expected = QStringLiteral(
        "Band Lengths (mm):      cbc software version: cb.p.02.10.20130227\n"
        "pixel to mm conversion : 50\n"
        " len_RbcCloseToFloatBot: 8\n"
        " len_RbcOnFloat:         8\n"
        " len_Grans:              0.4\n"
        " len_Lm:                 0.36\n"
        " len_Control             0.24\n"
        " len_Plts:               0.76\n"
        " len_PlasmaOnFloat:      9.24\n"
        " len_PlasmaToMeniscus:   23\n"
        " len_float:              19\n"
        " tube_fill_len:          50\n"
        "\n");
    EXPECT_EQ(cbc.formatBandlength(), expected);
    std::ostringstream stream;
    stream << cbc;
    EXPECT_EQ(stream.str(), expected.toStdString());
    EXPECT_EQ(CBC(44.75).formatBandlength().section(QLatin1Char('\n'), 1, 2),
              QStringLiteral("pixel to mm conversion : 44.75\n len_RbcCloseToFloatBot: -1"));
}
