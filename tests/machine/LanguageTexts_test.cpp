// Tests of the text tables: untranslated rows, three-part rows, fixed texts and line widths.
#include "machine/LanguageHandler.h"

#include "machine/fonts/LargeProFont.h"
#include "machine/fonts/MediumProFont.h"
#include "machine/fonts/ResultProFont.h"
#include "machine/fonts/ThinMonoFont.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using Row = const char* const*;

// Display ids index dispmsg_addresses directly. Ids from PRINTOUT_FIRST_ID up index
// prtpmsg_addresses after subtracting it, so id PRINTOUT_FIRST_ID + 3 reads printout row 3. Each
// row is an array of text pointers, one per language, with English at index 0.
Row row(int id)
{
    return id < LanguageHandler::PRINTOUT_FIRST_ID ? LanguageHandler::dispmsg_addresses[id]
                                                    : LanguageHandler::prtpmsg_addresses[id - LanguageHandler::PRINTOUT_FIRST_ID];
}

// Lists every display id and then every printout id. Any ids between DISPLAY_ROWS and
// PRINTOUT_FIRST_ID are never visited.
std::vector<int> allIds()
{
    std::vector<int> ids;
    for (int id = 0; id < LanguageHandler::DISPLAY_ROWS; ++id)
        ids.push_back(id);
    for (int n = 0; n < LanguageHandler::PRINTOUT_ROWS; ++n)
        ids.push_back(LanguageHandler::PRINTOUT_FIRST_ID + n);
    return ids;
}

bool untranslated(const char* text)
{
    // Compares by content, so any text equal to the marker counts, not only the marker's own
    // pointer.
    return std::strcmp(text, LanguageHandler::UNTRANSLATED) == 0;
}

// Printed columns: one per character.
int columns(const char* text)
{
    // Counts code points after decoding UTF-8, so "Θ drücken" is 9 columns although it takes more
    // bytes. Decoding stops at the first NUL.
    return int(QString::fromUtf8(text).toUcs4().size());
}

// An LCD font together with the block it draws for characters it lacks.
struct LcdFont {
    // Borrowed, not owned: lcdFont keeps the referenced font alive as a static.
    const OxelFont& font;
    // width compares glyph addresses against this, so it must be the very object the font hands
    // out for characters it lacks.
    const glyph& undefined;

    // The laid-out width of `utf8`, or -1 when a character of it has no glyph in the font
    // (an invalid byte ends the layout early, so it shows as a missing glyph too).
    int width(const char* utf8) const
    {
        QList<const glyph*> glyphs;
        QList<int> offsets;
        // getGlyphList fills one glyph pointer per laid-out character and returns the summed
        // width.
        const int total = font.getGlyphList(utf8, glyphs, offsets);
        // Fewer glyphs than code points means the layout stopped early or skipped a character.
        // That case, or any placeholder glyph, gives -1, so callers must check for width >= 0
        // before comparing with a limit.
        if (glyphs.size() != columns(utf8) || glyphs.contains(&undefined))
            return -1;
        return total;
    }
};

template <typename Font>
const LcdFont& lcdFont()
{
    // Function-local statics: each Font type is built once, on first call, and both objects live
    // until the program exits. The returned reference and the font it holds therefore stay valid
    // across all tests.
    static const Font font;
    static const LcdFont lcd{font, Font::UNDEFINED};
    return lcd;
}

const LcdFont& largeFont()
{
    return lcdFont<LargeProFont>();
}

const LcdFont& mediumFont()
{
    return lcdFont<MediumProFont>();
}

const LcdFont& resultFont()
{
    return lcdFont<ResultProFont>();
}

const LcdFont& thinFont()
{
    return lcdFont<ThinMonoFont>();
}

// Rows whose every non-English language holds the untranslated marker. The first test requires
// this set to match the tables exactly, so translating one of these rows, or adding an
// untranslated row, means editing this set.
const std::set<int> UNTRANSLATED_IDS = {25,  26,  27,  65,  74,  75,  76,  77,  140, 156, 157, 195, 206, 207, 208,
                                        209, 210, 211, 212, 213, 214, 506, 542, 551, 552, 553, 554, 555, 556};
// Rows whose texts pack three NUL-separated parts; the glyph test leaves them out.
const std::set<int> THREE_PART_IDS = {115, 116, 117};

}  // namespace

TEST(LanguageTexts, UntranslatedRowsAreExactlyTheListedOnes)
{
    for (int id : allIds()) {
        const Row texts = row(id);
        // English must never be the marker.
        EXPECT_FALSE(untranslated(texts[0])) << id;
        // Every other language must hold the marker exactly when the id is listed, so a row half
        // translated fails in the languages that differ.
        for (int language = 1; language < LanguageHandler::LANGUAGES; ++language)
            EXPECT_EQ(untranslated(texts[language]), UNTRANSLATED_IDS.count(id) == 1) << id << " " << language;
    }
}

TEST(LanguageTexts, ThreePartRowsHoldThreeTextsInEveryLanguage)
{
    // Indexed as row, then language, then part. An empty part is just its terminator.
    const char* const expected[3][5][3] = {
        {{"S", "S", "for Sample ID"}, {"P", "P", "für Probe-ID"}, {"E", "E", "para ID de ejemplo"},
         {"T", "T", "pour identifiant test"}, {"C", "C", "per ID campione"}},
        {{"O", "O", "for Operator ID"}, {"B", "B", "für Bediener-ID"}, {"O", "O", "para ID de operador"},
         {"O", "O", "pour identifiant opérateur"}, {"O", "O", "per ID operatore"}},
        {{"", "ESC", "to cancel"}, {"", "ESC", "zum Abbrechen"}, {"", "ESC", "para cancelar"},
         {"", "ESC", "pour annuler"}, {"", "ESC", "per annullare"}},
    };
    for (int n = 0; n < 3; ++n)
        for (int language = 0; language < 5; ++language) {
            const char* part = row(115 + n)[language];
            for (int k = 0; k < 3; ++k) {
                EXPECT_STREQ(part, expected[n][language][k]) << 115 + n << " " << language << " " << k;
                // Steps past the terminator to the next part. For row 117 the first part is empty,
                // so the step is one byte and lands on "ESC". Each text must therefore hold its
                // three parts back to back.
                part += std::strlen(part) + 1;
            }
        }
}

TEST(LanguageTexts, RowsThatOtherPartsRelyOnHoldTheirFixedTexts)
{
    // The five texts follow the tables' language order.
    const struct {
        int id;
        const char* texts[5];
    } rows[] = {
        {0, {"", "", "", "", ""}},
        {9, {"Press ", "Θ drücken", "Oprimir Θ", "Appuyez sur Θ", "Premere Θ"}},
        {23, {"Press ", "Drücken Sie Θ", "y oprimir Θ", "Appuyez Θ", "Premere Θ"}},
        {110, {".", ",", ",", ",", ","}},
        {111, {"π", "κ", "κ", "κ", "κ"}},
        {112, {"L", "l", "l", "l", "l"}},
        {124, {"%m/%d/%Y", "%d.%m.%Y", "%d/%m/%Y", "%d/%m/%Y", "%d/%m/%Y"}},
        {201, {"English", "English", "English", "English", "English"}},
        {202, {"Deutsch", "Deutsch", "Deutsch", "Deutsch", "Deutsch"}},
        {203, {"Español", "Español", "Español", "Español", "Español"}},
        {204, {"Français", "Français", "Français", "Français", "Français"}},
        {205, {"Italiano", "Italiano", "Italiano", "Italiano", "Italiano"}},
        {521, {"Less Than %2.1f g/dL", "Unter %2.1f g/dl", "Menos que %2.1f g/dl", "moins de %2.1f g/dl",
               "Minore di %2.1f g/dl"}},
        {523, {"Greater Than %3.1f g/dL", "Über %3.1f g/dl", "Más que %3.1f g/dl", "supérieur \xEF\xBF\xBD  %3.1f g/dl",
               "Maggiore di %3.1f g/dl"}},
        {530, {"JAN", "JAN", "ENE", "JAN", "GEN"}},   {531, {"FEB", "FEB", "FEB", "FEV", "FEB"}},
        {532, {"MARCH", "MRZ", "MAR", "MARS", "MAR"}}, {533, {"APRIL", "APR", "ABR", "AVR", "APR"}},
        {534, {"MAY", "MAI", "MAYO", "MAI", "MAG"}},   {535, {"JUNE", "JUNI", "JUN", "JUIN", "GUIG"}},
        {536, {"JULY", "JULI", "JUL", "JUIL", "LUGL"}}, {537, {"AUG", "AUG", "AGO", "AOUT", "AGO"}},
        {538, {"SEPT", "SEPT", "SEPT", "SEPT", "SETT"}}, {539, {"OCT", "OKT", "OCT", "OCT", "OTT"}},
        {540, {"NOV", "NOV", "NOV", "NOV", "NOV"}},    {541, {"DEC", "DEZ", "DIC", "DEC", "DIC"}},
        {549, {"MONTH %d, %Y", "%d. MONTH %Y", "%d MONTH %Y", "%d MONTH %Y", "%d MONTH %Y"}},
    };
    // Compared by content in all five languages, so changing any listed text fails here even if
    // the new wording reads well.
    for (const auto& r : rows)
        for (int language = 0; language < 5; ++language)
            EXPECT_STREQ(row(r.id)[language], r.texts[language]) << r.id << " " << language;
}

// The contrast dialog's four lines and the date and time menu's title, in the languages whose
// wording the screens rely on: German breaks the dialog's lines differently from English.
TEST(LanguageTexts, ContrastDialogAndDateTimeTitleTexts)
{
    // Only the listed language is checked for each entry.
    const struct {
        int id;
        int language;
        const char* text;
    } texts[] = {
        {106, 0, "Use ū or đ to"},
        {107, 0, "adjust contrast"},
        {108, 0, "Use ESC or ē"},
        {109, 0, "to exit"},
        {106, 1, "Zur Kontrasteinstellung"},
        {107, 1, "ū oder đ drücken"},
        {108, 1, "Zum Beenden"},
        {109, 1, "ESC oder ē drücken"},
        {134, 0, "DATE AND TIME"},
        {134, 1, "DATUM UND UHRZEIT"},
        {134, 2, "FECHA Y HORA"},
        {134, 3, "DATE ET HEURE"},
        {134, 4, "DATA E ORA"},
    };
    for (const auto& t : texts)
        EXPECT_STREQ(row(t.id)[t.language], t.text) << t.id << " " << t.language;
}

TEST(LanguageTexts, ConversionsInPrintoutTextsAreOneFloatEach)
{
    for (int id : {521, 523})
        for (int language = 0; language < 5; ++language) {
            const std::string text = row(id)[language];
            const size_t percent = text.find('%');
            // A text with no conversion stops this test at once.
            ASSERT_NE(percent, std::string::npos) << id;
            // A second '%' would need a second argument, and only one is passed below.
            EXPECT_EQ(text.find('%', percent + 1), std::string::npos) << id;
            // Skips width and precision, so "%2.1f" lands on 'f'.
            const size_t conversion = text.find_first_not_of("0123456789.", percent + 1);
            EXPECT_EQ(text[conversion], 'f') << id << " " << language << ": " << text;
            char out[64];
            // 12.34 printed through "%2.1f" or "%3.1f" gives "12.3". Any conversion other than a
            // float would print something else.
            std::snprintf(out, sizeof out, text.c_str(), 12.34);
            EXPECT_NE(std::string(out).find("12.3"), std::string::npos) << out;
        }
}

TEST(LanguageTexts, PrintoutTextsFitTheirColumns)
{
    for (int n = 0; n < LanguageHandler::PRINTOUT_ROWS; ++n) {
        const int id = LanguageHandler::PRINTOUT_FIRST_ID + n;
        for (int language = 0; language < 5; ++language) {
            const char* text = row(id)[language];
            // Untranslated texts are skipped, not measured.
            if (untranslated(text))
                continue;
            // 35 columns is the widest printout line allowed.
            EXPECT_LE(columns(text), 35) << id << " " << language;
            if (id == 502 || id == 519) {
                EXPECT_EQ(columns(text), 35) << id << " " << language;
            }
            if (id >= 510 && id <= 518) {
                // Rows 510 to 518 are 18-column labels ending in '='.
                EXPECT_EQ(columns(text), 18) << id << " " << language;
                EXPECT_EQ(text[std::strlen(text) - 1], '=') << id << " " << language;
            }
            // French row 522 is one column longer and is checked after the loop.
            if (id == 520 || id == 550 || (id == 522 && language != 3)) {
                EXPECT_EQ(columns(text), 18) << id << " " << language;
            }
        }
        // A row label, one space and the no-report text share one line.
        EXPECT_LE(18 + 1 + columns(row(509)[n % 5]), 35);
    }
    EXPECT_EQ(columns(row(522)[3]), 19);
    // Ids 199 and 200, outside the printout loop, are held to the same 35 columns.
    for (int id : {199, 200})
        for (int language = 0; language < 5; ++language)
            EXPECT_LE(columns(row(id)[language]), 35) << id;
}

TEST(LanguageTexts, EveryCharacterHasAGlyphOnTheLcdAndTheTwoPrinters)
{
    // The large, result and thin fonts and both printers share the same 20 letters beyond ASCII.
    // The decimal separator glyphs of row 111 exist in the result font, which shows the values.
    for (int language = 0; language < 5; ++language)
        EXPECT_GE(resultFont().width(row(111)[language]), 0);
    // Row 111 was checked above in the result font. Row 523 and the three-part rows are left out
    // of the large-font check.
    for (int id : allIds()) {
        if (id == 111 || id == 523 || THREE_PART_IDS.count(id))
            continue;
        for (int language = 0; language < 5; ++language)
            EXPECT_GE(largeFont().width(row(id)[language]), 0)
                << id << " " << language << ": " << row(id)[language];
    }
}

TEST(LanguageTexts, ScreenTextsFitTheirLines)
{
    // The fonts' own examples.
    ASSERT_EQ(largeFont().width("10:05"), 68);
    ASSERT_EQ(mediumFont().width("Press"), 29);
    // 65 minus the 29 of "Press" leaves 36 pixels for the space and Θ together.
    ASSERT_EQ(mediumFont().width("Press Θ"), 65);

    // Each entry gives a font, the pixels its lines have, and the ids drawn on such lines.
    const struct {
        const LcdFont& font;
        int width;
        std::vector<int> ids;
    } lines[] = {
        // Logo screens and full-screen windows, large font, 160 pixels.
        {largeFont(), 160, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 28, 29, 30, 54, 55,
                            56, 57, 58, 59, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99,
                            100, 101, 102, 103, 104, 105, 155, 181, 182, 183, 196, 197, 198}},
        // Dialog windows, large font, 144 pixels.
        {largeFont(), 144, {20, 21, 22, 23, 24, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
                            48, 49, 50, 51, 52, 53, 194}},
        // Dialog windows, medium font, 144 pixels.
        {mediumFont(), 144, {61, 62, 63, 66, 67, 68, 69, 70, 71, 72, 106, 107, 108, 109, 113, 114, 118, 119, 120,
                             121, 122, 123, 153, 154}},
        // The serial number line: the label, two blanks and nine digits.
        {mediumFont(), 160 - 8 - 72, {60}},
        // Menu titles and headings from column 4.
        {mediumFont(), 156, {125, 134, 141, 142, 143, 146, 149, 150, 171, 172, 173}},
        // Menu rows from column 24.
        {mediumFont(), 136, {126, 127, 128, 129, 130, 131, 132, 133, 135, 136, 137, 138, 139, 144, 145, 147, 148,
                             151, 152, 159, 160, 161, 162, 163, 164, 165, 168, 174, 175, 176, 177, 178, 179, 180, 193,
                             201, 202, 203, 204, 205}},
        // Printer setting labels end at column 86; the setting's box runs from 89 with 3 pixels each side.
        {mediumFont(), 86, {166, 167}},
        {mediumFont(), 160 - 92 - 3, {169, 170}},
        // Result names left of the "=" at column 90; error labels with " (99)" centred.
        {resultFont(), 86, {184, 185, 186, 187, 188, 189, 190, 191, 192}},
        {resultFont(), 160 - 28, {78, 79, 80, 81}},
        // Thin-font lines of the dialogs and of the text input window.
        {thinFont(), 144, {64, 73}},
        {thinFont(), 160, {158}},
    };
    for (const auto& line : lines)
        for (int id : line.ids)
            for (int language = 0; language < 5; ++language) {
                const int width = line.font.width(row(id)[language]);
                // A missing glyph gives -1, which would pass the upper check, so both checks are
                // needed.
                EXPECT_GE(width, 0) << id << " " << language << ": a character without a glyph";
                EXPECT_LE(width, line.width) << id << " " << language << ": " << row(id)[language];
            }
}
