// The character tables of both drivers and the conversion of UTF-8 text into printer codes.
#include "printer/PrinterFixture.h"

#include "support/FaultLog.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Mapped {
    const char* utf8;
    int ibm437;
    int roman8;
};

// Each character of the tables with its code in IBM code page 437 and in HP Roman-8.
const Mapped TABLE[] = {
    {"¡", 0xAD, 0xB8}, {"º", 0xA7, 0xFA}, {"É", 0x90, 0xDC}, {"Ü", 0x9A, 0xDB}, {"ß", 0xE1, 0xDE},
    {"à", 0x85, 0xC8}, {"á", 0xA0, 0xC4}, {"ä", 0x84, 0xCC}, {"ç", 0x87, 0xB5}, {"è", 0x8A, 0xC9},
    {"é", 0x82, 0xC5}, {"ê", 0x88, 0xC1}, {"í", 0xA1, 0xD5}, {"ñ", 0xA4, 0xB7}, {"ó", 0xA2, 0xC6},
    {"ô", 0x93, 0xC2}, {"ö", 0x94, 0xCE}, {"ù", 0x97, 0xCB}, {"ú", 0xA3, 0xC7}, {"ü", 0x81, 0xCF},
};

class CharacterMappingTest : public ::testing::Test {
protected:
    // The codes and column count of `text` on each printer.
    static QByteArray codes(Printer& printer, const char* text, int* columns = nullptr)
    {
        Buffer64 out;
        const int counted = printer.toPrinterCodes(text, out);
        if (columns)
            *columns = counted;
        return QByteArray(out.text, out.length);
    }

    LogCapture log{LogLevel::TRACE};
    Recording<OxelInternalPrinter> internal;
    Recording<ExternalPrinter> external;
};

TEST_F(CharacterMappingTest, EveryTableRowPrintsItsCodeInOneColumnOnEachPrinter)
{
    for (const Mapped& row : TABLE) {
        SCOPED_TRACE(row.utf8);
        int columns = 0;
        EXPECT_EQ(codes(internal, row.utf8, &columns), bytes({row.ibm437}));
        EXPECT_EQ(columns, 1);
        EXPECT_EQ(codes(external, row.utf8, &columns), bytes({row.roman8}));
        EXPECT_EQ(columns, 1);
        // The lookup itself finds the row by the character's bytes.
        const prCode* code = internal.utf8ToPrinterCode(row.utf8, int(std::strlen(row.utf8)));
        EXPECT_STREQ(code->utf8, row.utf8);
    }
}

TEST_F(CharacterMappingTest, MixedTextKeepsOrderAndCountsColumns)
{
    struct Case {
        const char* text;
        QByteArray ibm437;
        QByteArray roman8;
        int columns;
    };
    const Case cases[] = {
        {"", {}, {}, 0},
        {"Niño 5%", bytes({'N', 'i', 0xA4, 'o', ' ', '5', '%'}), bytes({'N', 'i', 0xB7, 'o', ' ', '5', '%'}), 7},
        // Characters outside the tables print 0xDB in one column: the euro sign (3 bytes), a
        // Greek mu (2 bytes), an emoji (4 bytes).
        {"€", bytes({0xDB}), bytes({0xDB}), 1},
        {"5µm😀", bytes({'5', 0xDB, 'm', 0xDB}), bytes({'5', 0xDB, 'm', 0xDB}), 4},
        // Control characters and DEL are dropped and not counted.
        {"a\tb\rc\x7F" "d\n", QByteArray("abcd"), QByteArray("abcd"), 4},
        {"~ }", QByteArray("~ }"), QByteArray("~ }"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int columns = -1;
        EXPECT_EQ(codes(internal, c.text, &columns), c.ibm437);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(codes(external, c.text, &columns), c.roman8);
        EXPECT_EQ(columns, c.columns);
    }
    EXPECT_TRUE(loggedFaults(log).isEmpty());
}

TEST_F(CharacterMappingTest, InvalidUtf8KeepsWhatCameBeforeRaisesFault800AndDropsTheRest)
{
    const char* texts[] = {
        "ab\xA9" "cd",     // a lone continuation byte
        "ab\xC3",          // a two-byte lead cut by the end of the text
        "ab\xE2\x82" "c",  // a three-byte character cut short
        "ab\xFF" "cd",     // a byte that never leads
    };
    for (const char* text : texts) {
        SCOPED_TRACE(QByteArray(text).toHex(' ').toStdString());
        LogCapture faults{LogLevel::TRACE};
        int columns = -1;
        EXPECT_EQ(codes(internal, text, &columns), QByteArray("ab"));
        EXPECT_EQ(columns, 2);
        const auto raised = loggedFaults(faults);
        ASSERT_EQ(raised.size(), 1);
        EXPECT_EQ(raised[0].first, 800);
        EXPECT_TRUE(raised[0].second.contains(QLatin1String("toPrinterCodes"))) << raised[0].second.toStdString();
    }
}

TEST_F(CharacterMappingTest, CharacterLengthFollowsTheLeadByteAndChecksEveryFollower)
{
    struct Case {
        const char* text;
        int length;
    };
    const Case cases[] = {
        {"A", 1}, {"\x7F", 1}, {"é", 2}, {"€", 3}, {"😀", 4},
        {"\xF8\x88\x80\x80\x80", 5}, {"\xFC\x84\x80\x80\x80\x80", 6},
        {"\x80", -1}, {"\xBF", -1}, {"\xFE", -1}, {"\xFF", -1},
        {"\xC3" "A", -1}, {"\xE2\x82", -1}, {"\xF0\x9F\x98" "A", -1}, {"\xFC\x84\x80\x80\x80" "A", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Printer::identifyUtf8Char(c.text), c.length) << QByteArray(c.text).toHex(' ').toStdString();
}

TEST_F(CharacterMappingTest, UnitPrefixTestsAreExactAndCaseSensitive)
{
    EXPECT_TRUE(Printer::is_xTen9L("x10 /L"));
    EXPECT_FALSE(Printer::is_xTen9L("X10 /L"));
    EXPECT_FALSE(Printer::is_xTen9L("x10/L"));
    EXPECT_FALSE(Printer::is_xTen9L("x10 "));
    EXPECT_TRUE(Printer::is_WxTen9L("Wx10 /L"));
    EXPECT_FALSE(Printer::is_WxTen9L("wx10 /L"));
    EXPECT_FALSE(Printer::is_WxTen9L("x10 /L"));
}

}  // namespace
