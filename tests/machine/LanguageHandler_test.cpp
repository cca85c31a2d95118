// Tests of text look-up by id and language and of number, unit, date and time formatting.
#include "machine/LanguageHandler.h"

#include "machine/OxelPreferences.h"
#include "support/CalendarTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A handler whose language the test chooses.
class LanguageHandlerTest : public ::testing::Test {
protected:
    // The handler is given the preferences object itself, so a language set in prefs applies from
    // the next translate call onward.
    LanguageHandlerTest() { handler.init(&prefs); }

    std::string text(int id, int language)
    {
        prefs.currentLanguage = language;
        return handler.translate(id);
    }

    OxelPreferences prefs{QStringLiteral("prefs")};
    LanguageHandler handler;
};

constexpr int EN = OxelPreferences::ENGLISH, DE = OxelPreferences::GERMAN, ES = OxelPreferences::SPANISH,
              FR = OxelPreferences::FRENCH, IT = OxelPreferences::ITALIAN;

}  // namespace

TEST_F(LanguageHandlerTest, UntranslatedTextsFallBackOnEnglish)
{
    // German has no text for id 25, so the English text is returned, while id 1 has a German text.
    EXPECT_EQ(text(25, DE), "Sample Not");
    EXPECT_EQ(text(1, DE), "Systemtest");
    EXPECT_EQ(text(554, FR), "");
    EXPECT_EQ(text(506, IT), "OXEL Analytical QC:");
}

TEST_F(LanguageHandlerTest, IdsOutsideTheTablesGiveTheEmptyText)
{
    // The loop relies on the language constants being contiguous, from EN at the low end to IT at
    // the high end.
    for (int language = EN; language <= IT; ++language)
        for (int id : {215, 499, 557, -1, 100000})
            EXPECT_EQ(text(id, language), "") << id << " " << language;
}

TEST_F(LanguageHandlerTest, ThreePartRowsYieldTheirFirstPart)
{
    // Rows 115 to 117 hold several parts, and translate returns only the first; for 117 in French
    // that first part is empty.
    EXPECT_EQ(text(115, EN), "S");
    EXPECT_EQ(text(115, DE), "P");
    EXPECT_EQ(text(117, FR), "");
    Buffer64 out;
    prefs.currentLanguage = EN;
    handler.translate(116, out);
    EXPECT_STREQ(out.text, "O");
}

TEST_F(LanguageHandlerTest, NumbersTakeTheLanguagesDecimalSeparator)
{
    const struct {
        int language;
        int separator;
        const char* expected;
    } cases[] = {
        {EN, 111, "12π3"}, {FR, 111, "12κ3"}, {EN, 110, "12.3"}, {FR, 110, "12,3"}, {DE, 110, "12,3"},
    };
    for (const auto& c : cases) {
        prefs.currentLanguage = c.language;
        Buffer64 out;
        out.append("x");
        // The '.' that printf produces is replaced with the text of the separator id in the
        // current language, and the leading "x" shows that the number is appended to what the
        // buffer already holds.
        handler.formatNumber(out, c.separator, 12.34f, "%4.1f");
        EXPECT_EQ(std::string(out.text), std::string("x") + c.expected) << c.language << " " << c.separator;
    }
}

TEST_F(LanguageHandlerTest, OverlongNumbersAreDroppedWhole)
{
    Buffer64 out;
    // A 40-character result is dropped even though the buffer has room for it, while 27 characters
    // fit, so the limit lies inside formatNumber's own formatting, not in Buffer64.
    handler.formatNumber(out, 110, 1.0f, "%40.1f");
    EXPECT_EQ(out.length, 0);
    handler.formatNumber(out, 110, 1.0f, "%27.1f");
    EXPECT_EQ(out.length, 27);
}

TEST_F(LanguageHandlerTest, HemaUnitsTakeTheLitreLetter)
{
    const struct {
        int language;
        const char* units;
        const char* expected;
    } cases[] = {{EN, "g/dL", "g/dL"}, {DE, "g/dL", "g/dl"}, {IT, "mmol/L", "mmol/l"}, {FR, "%", "%"},
                 {ES, "x10λL", "x10λl"}};
    for (const auto& c : cases) {
        prefs.currentLanguage = c.language;
        Buffer64 out;
        // Each "L" in the units becomes the current language's text for id 112: "l" for German,
        // Italian and Spanish, "L" for English. Units without an "L", such as "%", pass through
        // unchanged.
        handler.formatHemaUnits(out, 112, "L", c.units);
        EXPECT_STREQ(out.text, c.expected) << c.language;
    }
}

TEST_F(LanguageHandlerTest, PrintedAndNumericDates)
{
    const tm time = calendarTime(2010, 3, 5, 14, 5, 9);
    const struct {
        int language;
        const char* printed;
        const char* numeric;
    } cases[] = {
        {EN, "MARCH 05, 2010", "03/05/2010"}, {DE, "05. MRZ 2010", "05.03.2010"}, {ES, "05 MAR 2010", "05/03/2010"},
        {FR, "05 MARS 2010", "05/03/2010"},   {IT, "05 MAR 2010", "05/03/2010"},
    };
    for (const auto& c : cases) {
        prefs.currentLanguage = c.language;
        Buffer64 printed;
        handler.formatDatePrintFormat(printed, &time);
        EXPECT_STREQ(printed.text, c.printed);
        Buffer64 numeric;
        handler.formatDateNumericFormat(numeric, &time);
        EXPECT_STREQ(numeric.text, c.numeric);
    }
    prefs.currentLanguage = EN;
    for (int month = 1; month <= 12; ++month) {
        const tm other = calendarTime(2010, month, 5, 0, 0, 0);
        Buffer64 printed;
        handler.formatDatePrintFormat(printed, &other);
        // The English month names are ids 530 to 541, so month m uses id 529 + m.
        EXPECT_EQ(std::string(printed.text), std::string(handler.translate(529 + month)) + " 05, 2010");
    }
}

TEST_F(LanguageHandlerTest, TimesOnTheTwelveAndTwentyFourHourClock)
{
    const tm afternoon = calendarTime(2010, 3, 5, 14, 5, 9);
    const tm midnight = calendarTime(2010, 3, 5, 0, 30, 0);
    // German is chosen to show that time formatting ignores the language.
    prefs.currentLanguage = DE;  // times are not translated
    const struct {
        const tm* time;
        bool twelveHour;
        const char* hm;
        const char* hms;
    } cases[] = {
        {&afternoon, true, "02:05 PM", "02:05:09 PM"},
        {&afternoon, false, "14:05", "14:05:09"},
        {&midnight, true, "12:30 AM", "12:30:00 AM"},
        {&midnight, false, "00:30", "00:30:00"},
    };
    for (const auto& c : cases) {
        Buffer64 hm;
        // The HM form takes the 12-hour choice as an argument, while the HMS form reads
        // prefs.twelveHourTime, so each case sets both. Hour 0 shows as 12 AM on the 12-hour
        // clock.
        handler.formatTimeOfDayHM(hm, c.time, c.twelveHour);
        EXPECT_STREQ(hm.text, c.hm);
        prefs.twelveHourTime = c.twelveHour;
        Buffer64 hms;
        handler.formatTimeOfDayHMS(hms, c.time);
        EXPECT_STREQ(hms.text, c.hms);
    }
}

TEST_F(LanguageHandlerTest, FormattedTextThatDoesNotFitIsDroppedWhole)
{
    const tm time = calendarTime(2010, 3, 5, 14, 5, 9);
    Buffer64 out;
    out.append(std::string(60, 'a').c_str());
    // 60 characters plus the 14 of "MARCH 05, 2010", or plus the 8 of "14:05:09", would pass 63,
    // so both results are dropped whole.
    handler.formatDatePrintFormat(out, &time);
    handler.formatTimeOfDay(out, &time, "%H:%M:%S");
    EXPECT_EQ(out.length, 60);
    handler.formatTimeOfDay(out, &time, "%M");
    // "%M" gives just two characters, which fit at positions 60 and 61.
    EXPECT_EQ(std::string(out.text + 60), "05");
}

TEST(LanguageHandlerStrsub, ReplacesTheFirstOccurrenceWithinTheBuffer)
{
    char text[16] = "a.b.c";
    // Only the first '.' is replaced; the second is left as it is.
    EXPECT_TRUE(LanguageHandler::strsub(text, sizeof text, ".", "--"));
    EXPECT_STREQ(text, "a--b.c");
    EXPECT_FALSE(LanguageHandler::strsub(text, sizeof text, "x", "y"));
    // An empty pattern returns false, just as a pattern that is not found does.
    EXPECT_FALSE(LanguageHandler::strsub(text, sizeof text, "", "y"));
    EXPECT_STREQ(text, "a--b.c");
    EXPECT_FALSE(LanguageHandler::strsub(text, sizeof text, "b", "0123456789a"));  // 17 bytes with the NUL
    // When the result would not fit, the text is left exactly as it was.
    EXPECT_STREQ(text, "a--b.c");
    EXPECT_TRUE(LanguageHandler::strsub(text, sizeof text, "b", "0123456789"));  // exactly 16
    // "a--b.c" has 6 characters, and replacing "b" with 10 characters makes 15 characters plus the
    // NUL, which fills the 16 bytes exactly.
    EXPECT_STREQ(text, "a--0123456789.c");
}
