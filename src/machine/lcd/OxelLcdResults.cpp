// The results screen: nine result lines with units and validity, and the sample-error line.
#include "machine/lcd/OxelLcd.h"

#include "cbc/OxelResultSet.h"
#include "machine/Buffer64.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"

#include <cstdio>
#include <cstring>

namespace {

// A value format with the two texts shown, one per plane, when the value is not valid.
struct NumberFormat {
    const char* value;
    const char* invalidPlane1;
    const char* invalidPlane2;
};

// Both invalid texts keep the four-character width of the value they replace. For format41 the two
// planes differ only where the decimal point stands.
constexpr NumberFormat format41 = {"%4.1f", "--.-", "-- -"};
constexpr NumberFormat format40 = {"%4.0f", "----", "----"};

// x10^9/L: the letter λ is the key of the superscript-9-and-slash glyph.
constexpr const char* ten9perL = "x10λL";

// One line of the results screen: the result it shows, its pixel row, the translation id of its
// name, the units text for the standard and the SI setting, and the format of its value.
struct ResultLine {
    OxelResultSet::param param;
    int row;
    int nameId;
    const char* unitsStandard;
    const char* unitsSI;
    const NumberFormat* format;
};

// In screen order; the gap after MCHC separates the red-cell from the white-cell results.
constexpr ResultLine ParamTable[] = {
    {OxelResultSet::HCT, 3, 184, "%", "%", &format41},
    {OxelResultSet::HGB, 16, 185, "g/dL", "mmol/L", &format41},
    {OxelResultSet::MCHC, 29, 186, "g/dL", "mmol/L", &format41},
    {OxelResultSet::WBC, 52, 188, ten9perL, ten9perL, &format41},
    {OxelResultSet::GRANS, 65, 189, ten9perL, ten9perL, &format41},
    {OxelResultSet::PGRANS, 78, 190, "%", "%", &format40},
    {OxelResultSet::LYMPHS, 91, 191, ten9perL, ten9perL, &format41},
    {OxelResultSet::PLYMPHS, 104, 192, "%", "%", &format40},
    {OxelResultSet::PLT, 117, 187, ten9perL, ten9perL, &format40},
};

struct ErrorType {
    OxelError::eType type;
    int id;
};

constexpr ErrorType ErrorTypeTable[] = {
    {OxelError::ASSAY, 81}, {OxelError::TUBE, 78}, {OxelError::SAMPLE, 81},
    {OxelError::LOW_FILL, 79}, {OxelError::HIGH_FILL, 80},
};

// The units take the 30 columns at the right edge, the room "mmol/L" needs in the thin font; the
// equals sign and the values stand just left of them, clear of the longest name in any language.
constexpr int NAME_COLUMN = 3;
// Passed negated as the column in write_result_value. UNITS_COLUMN starts two pixels to the right
// of it.
constexpr int EQUALS_COLUMN = 86;
constexpr int VALUE_RIGHT_COLUMN = 128;
constexpr int UNITS_COLUMN = 130;
constexpr int CENTRED = 200;
// Size in bytes of the sample-error line, including the terminator. formatErrorLine cuts longer
// text to fit.
constexpr int MESSAGE_BUFFER = 40;

// Cuts `text` back to whole UTF-8 characters: a bounded format may stop inside one.
void dropPartialCharacter(char* text)
{
    // Walks back over trailing continuation bytes (10xxxxxx) to the lead byte, and cuts the text
    // at that byte if its sequence is short. Example: "ab" followed by 0xC3 gives n 3 and start 3.
    // The lead 0xC3 needs 2 bytes but only 1 is there, so the text becomes "ab".
    int n = int(std::strlen(text));
    int start = n;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    // Empty text, or text made only of continuation bytes, has no lead byte to check and is left
    // as it is.
    if (start == 0)
        return;
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    // Any byte below 0xC0 counts as a complete one-byte character, so trailing ASCII is never cut.
    const int needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (n - (start - 1) < needed)
        text[start - 1] = '\0';
}

}  // namespace

void OxelLcd::display_RESULTS(OxelResultSet& set)
{
    // Starts from a cleared window in normal mode. Any line drawn below may switch the mode to
    // blinking, and the mode then stays so for the whole screen.
    clear_lcdwin();
    displayMode = NORMAL_DISPLAY_MODE;
    for (int line = 0; line < int(std::size(ParamTable)); ++line)
        display_result(line, *set.getResult(ParamTable[line].param));
    // Drawn after the nine lines, and only when the set carries an error.
    display_result_message(set);
}

void OxelLcd::display_result(int line, OxelResult& result)
{
    const ResultLine& entry = ParamTable[line];
    write_intl_lcdwin(entry.row, NAME_COLUMN, entry.nameId, resultfont);
    write_text_lcdwin(entry.row, EQUALS_COLUMN, "=", resultfont, SOURCE);
    // hemaUnits 1 selects the SI units; any other value selects the standard ones.
    display_result_units(entry.row, prefs->hemaUnits == 1 ? entry.unitsSI : entry.unitsStandard);
    // A valid value is written to plane1 only. An L1Under value goes to both planes and turns
    // blinking on. Every other validity shows the format's dash texts.
    switch (result.getValidity()) {
    case OxelResult::Valid:
        display_valid_result(line, result.get());
        break;
    case OxelResult::L1Under:
        display_L1_under_result(line, result.get());
        break;
    default:
        display_invalid_result(line);
        break;
    }
}

void OxelLcd::display_result_units(int row, const char* units)
{
    // Only the first character is checked. Percent goes in resultfont on the name's row; other
    // units go in thinfont one row lower, after formatHemaUnits has set the litre letter.
    if (units[0] == '%') {
        write_text_lcdwin(row, UNITS_COLUMN, "%", resultfont, SOURCE);
        return;
    }
    Buffer64 text;
    lang->formatHemaUnits(text, LanguageHandler::LITRE_LETTER, "L", units);
    write_text_lcdwin(row + 1, UNITS_COLUMN, text.text, thinfont, SOURCE);
}

void OxelLcd::format_result_value(int line, double value, Buffer64& text)
{
    const ResultLine& entry = ParamTable[line];
    // The value is converted only for the SI setting, and is narrowed to float after the
    // conversion.
    if (prefs->hemaUnits == 1)
        value = OxelResultSet::toSIUnits(entry.param, value);
    lang->formatNumber(text, LanguageHandler::DECIMAL_SEPARATOR_LCD, float(value), entry.format->value);
}

void OxelLcd::display_valid_result(int line, double value)
{
    Buffer64 text;
    format_result_value(line, value, text);
    // plane2 is not written here. When the call comes from display_RESULTS, plane2 keeps the blank
    // left by clear_lcdwin.
    write_result_value(ParamTable[line].row, text.text, plane1);
}

void OxelLcd::display_L1_under_result(int line, double value)
{
    const ResultLine& entry = ParamTable[line];
    Buffer64 text;
    format_result_value(line, value, text);
    write_result_value(entry.row, text.text, plane1);
    write_result_value(entry.row, text.text, plane2);
    displayMode = BLINK_DISPLAY_MODE;
}

void OxelLcd::display_invalid_result(int line)
{
    const ResultLine& entry = ParamTable[line];
    Buffer64 first;
    Buffer64 second;
    // The dash texts go through the same formatNumber call and separator setting as a valid value.
    lang->formatNumber(first, LanguageHandler::DECIMAL_SEPARATOR_LCD, 0.0f, entry.format->invalidPlane1);
    lang->formatNumber(second, LanguageHandler::DECIMAL_SEPARATOR_LCD, 0.0f, entry.format->invalidPlane2);
    write_result_value(entry.row, first.text, plane1);
    write_result_value(entry.row, second.text, plane2);
    displayMode = BLINK_DISPLAY_MODE;
}

void OxelLcd::write_result_value(int row, const char* text, LcdImage* plane)
{
    // write_text_lcdwin draws into currentPlane. It is pointed at the chosen plane for this one
    // write and then set back to plane1.
    currentPlane = plane;
    write_text_lcdwin(row, -VALUE_RIGHT_COLUMN, text, resultfont, SOURCE);
    currentPlane = plane1;
}

void OxelLcd::formatErrorLine(char* line, int size, const char* label, int id)
{
    // snprintf writes at most size - 1 characters and terminates the text. Example: label "ABC"
    // and id 7 give "ABC (7)".
    std::snprintf(line, size_t(size), "%s (%d)", label, id);
    dropPartialCharacter(line);
}

void OxelLcd::display_result_message(OxelResultSet& set)
{
    // Nothing is drawn unless the error flag is set and a primary error exists.
    const OxelError* error = set.getPrimaryError();
    if (!set.errorFlag() || !error)
        return;
    // An error type missing from ErrorTypeTable leaves the label empty, so the line reads " (id)".
    const char* label = "";
    // The first entry with the error's type supplies the label.
    for (const ErrorType& entry : ErrorTypeTable) {
        if (entry.type == error->type()) {
            label = lang->translate(entry.id);
            break;
        }
    }
    char text[MESSAGE_BUFFER];
    formatErrorLine(text, sizeof text, label, error->id());
    // A dashed rule in smallfont at row 130 sets the message apart from the result lines above it.
    write_text_lcdwin(130, CENTRED, "--------------------", smallfont, SOURCE);
    write_text_lcdwin(140, CENTRED, text, resultfont, SOURCE);
}
