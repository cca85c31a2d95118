// The LCD's fixed screens: logo screens, dialog windows and the text-input window.
#include "machine/lcd/OxelLcd.h"

#include "Log.h"
#include "machine/Buffer64.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/fonts/OxelBitmaps.h"

#include <cstdio>
#include <initializer_list>

namespace {

constexpr int CENTRED = 200;

// One translated line of a screen: its row and translation id.
struct IntlLine {
    int row;
    int id;
};

// Writes each line centred at its own row in the given font, in list order.
void writeLines(OxelLcd& lcd, std::initializer_list<IntlLine> lines, const OxelFont& font)
{
    for (const IntlLine& line : lines)
        lcd.write_intl_lcdwin(line.row, CENTRED, line.id, font);
}

// Writes untranslated text centred at the given row.
void writeLiteral(OxelLcd& lcd, int row, const char* text, const OxelFont& font)
{
    lcd.write_text_lcdwin(row, CENTRED, text, font, OxelLcd::SOURCE);
}

// Several screens lay out their lines differently in English. There they usually use fewer lines,
// spaced more widely.
bool english(const OxelLcd& lcd)
{
    return lcd.prefs->currentLanguage == OxelPreferences::ENGLISH;
}

}  // namespace

// Clears both planes over the whole screen, whatever window is open, and then draws the logo.
void OxelLcd::logoScreen()
{
    clear();
    display_ZUBOXEL();
}

void OxelLcd::display_ZUBOXEL()
{
    // Draws only the logo bitmap at 0, 0. Callers clear first when the rest must be blank.
    write_bitmap_lcdwin(0, 0, OxelBitmaps::OxelLogo, SOURCE);
}

void OxelLcd::display_SYSTEM_CHECK()
{
    display_ZUBOXEL();
    // Draws over whatever is already on the planes, because no clear comes first.
    writeLines(*this, {{42, 1}, {64, 2}, {86, 3}, {108, 4}}, largefont);
    display_SOFTWARE_VERSION();
    display_INSTR_SER_NO();
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_SOFTWARE_VERSION()
{
    Buffer64 text;
    text.append("Ver. ");
    text.append(SOFTWARE_VERSION);
    writeLiteral(*this, 145, text.text, mediumfont);
}

void OxelLcd::display_INSTR_SER_NO()
{
    // When there is no serial number, no line is written.
    if (serialNumber.isEmpty())
        return;
    // Composed without a fixed buffer; a line too wide for the medium font (a 13-digit serial
    // number) is written in the narrower thin font, which holds 32 characters across the screen.
    const QByteArray text = QByteArray(lang->translate(60)) + "  " + serialNumber.toUtf8();
    const OxelFont* font = &mediumfont;
    if (font->getTextWidth(text.constData()) > LcdImage::WIDTH)
        font = &thinfont;
    writeLiteral(*this, 129, text.constData(), *font);
}

void OxelLcd::display_SYSTEM_READY()
{
    clear_lcdwin();
    display_ZUBOXEL();
    // The medium line at row 39 sits above the large lines. English uses three plain lines plus
    // the line with the button; other languages use five plain lines.
    write_intl_lcdwin(39, CENTRED, 195, mediumfont);
    if (english(*this)) {
        writeLines(*this, {{54, 5}, {76, 6}, {94, 7}}, largefont);
        // Translation 9 is drawn as text followed by the button bitmap.
        display_OXEL_line(117, CENTRED, 9, largefont);
    } else {
        writeLines(*this, {{53, 5}, {74, 6}, {90, 7}, {107, 8}, {128, 9}}, largefont);
    }
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_MIXING_CYCLE()
{
    logoScreen();
    // English shows three of the five translated lines, at wider spacing.
    if (english(*this))
        writeLines(*this, {{40, 10}, {60, 12}, {91, 17}}, largefont);
    else
        writeLines(*this, {{40, 10}, {58, 11}, {76, 12}, {99, 16}, {117, 17}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_CENTRIFUGE_CYCLE()
{
    // Only the part above the countdown line is redrawn, so the countdown stays.
    fill_lcdwin(0, 0, english(*this) ? 91 : 99, 160, 0);
    display_ZUBOXEL();
    // The last line sits at row 91 in English and row 117 otherwise. This matches the fill height
    // above and leaves room below for the countdown that display_time_remaining writes at row 112
    // or 137.
    if (english(*this))
        writeLines(*this, {{40, 13}, {60, 15}, {91, 17}}, largefont);
    else
        writeLines(*this, {{40, 13}, {58, 14}, {76, 15}, {99, 16}, {117, 17}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_MOTOR_BURN_IN()
{
    // Clears the same 91 rows as the English centrifuge screen. The display mode is left
    // unchanged.
    fill_lcdwin(0, 0, 91, 160, 0);
    display_ZUBOXEL();
    writeLiteral(*this, 40, "Burning in Motor", largefont);
    writeLiteral(*this, 60, "Time Remaining:", largefont);
}

void OxelLcd::display_READING_CYCLE()
{
    logoScreen();
    writeLines(*this, {{40, 18}, {60, 19}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_PERFORMING_EQC()
{
    logoScreen();
    writeLines(*this, {{40, 155}, {60, 156}, {80, 157}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_ANALYZING_DATA()
{
    logoScreen();
    writeLines(*this, {{40, 57}, {60, 58}, {80, 59}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_CAP_NOT_SEATED()
{
    logoScreen();
    writeLines(*this, {{60, 28}, {80, 29}, {100, 30}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_NO_TUBE_OR_CAP()
{
    logoScreen();
    writeLines(*this, {{60, 25}, {80, 26}, {100, 27}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_RESCAN_SAMPLE()
{
    logoScreen();
    writeLines(*this, {{60, 196}, {80, 197}, {100, 198}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_ABORTING(int lines)
{
    logoScreen();
    write_intl_lcdwin(54, CENTRED, 54, largefont);
    // lines picks how many abort lines appear: 1 or less shows only the first, 2 shows two, 3
    // shows all three, and any value above 3 shows two.
    if (lines >= 2)
        write_intl_lcdwin(76, CENTRED, 55, largefont);
    if (lines == 3)
        write_intl_lcdwin(94, CENTRED, 56, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_ABORTING_DISCARD()
{
    logoScreen();
    writeLines(*this, {{54, 208}, {76, 209}, {94, 210}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_CHECKING_SAMPLE_win()
{
    // The logo goes on the full screen first. The dialog window then opens over it and is cleared.
    clear_lcdwin();
    display_ZUBOXEL();
    // Arguments are in 8-pixel cells: column 1, row 8, 18 cells wide, 8 high. This gives pixel top
    // 64, left 8, bottom 128, right 152 when at least 19 cells fit across.
    old_open_lcdwin(1, 8, 18, 8);
    clear_lcdwin();
    writeLines(*this, {{8, 43}, {24, 44}, {40, 45}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_PLEASE_WAIT_win()
{
    // Opens over whatever screen is showing, with no logo drawn first.
    old_open_lcdwin(1, 10, 18, 6);
    clear_lcdwin();
    writeLines(*this, {{8, 52}, {24, 53}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_REMOVE_AND_PRESS_win()
{
    old_open_lcdwin(1, 4, 18, 15);
    clear_lcdwin();
    // In English, translation 23 is drawn with the button bitmap. In other languages it is plain
    // text, and the lines are spaced more widely.
    if (english(*this)) {
        writeLines(*this, {{0, 20}, {16, 21}, {32, 22}}, largefont);
        display_OXEL_line(56, CENTRED, 23, largefont);
    } else {
        writeLines(*this, {{0, 20}, {20, 21}, {40, 22}, {72, 23}}, largefont);
    }
    // This last line is at row 96 in every language.
    write_intl_lcdwin(96, CENTRED, 24, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_REPOSITION_win(int count)
{
    old_open_lcdwin(1, 10, 18, 7);
    clear_lcdwin();
    write_intl_lcdwin(8, CENTRED, 207, largefont);
    char number[16];
    // Sixteen bytes hold any int in decimal, including its sign.
    std::snprintf(number, sizeof number, "%d", count);
    writeLiteral(*this, 28, number, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_CLOSE_DOOR_win(bool withLogo)
{
    // With withLogo, the logo is redrawn on a cleared screen first. Without it, the window opens
    // over the current screen.
    if (withLogo) {
        clear_lcdwin();
        display_ZUBOXEL();
    }
    old_open_lcdwin(1, 10, 18, 7);
    clear_lcdwin();
    writeLines(*this, {{8, 31}, {28, 32}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_MANUAL_DOOR_OPEN_win()
{
    old_open_lcdwin(1, 6, 18, 9);
    clear_lcdwin();
    writeLines(*this, {{12, 211}, {32, 212}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_NOW_PRINTING_win()
{
    old_open_lcdwin(1, 6, 18, 6);
    clear_lcdwin();
    write_intl_lcdwin(16, CENTRED, 194, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_UNIT_TOO_HOT_win()
{
    clear_lcdwin();
    display_ZUBOXEL();
    if (english(*this)) {
        // English uses four lines in a 12-cell-high window; other languages use six lines in 15
        // cells.
        old_open_lcdwin(1, 4, 18, 12);
        clear_lcdwin();
        writeLines(*this, {{8, 33}, {24, 35}, {40, 36}, {72, 42}}, largefont);
    } else {
        old_open_lcdwin(1, 4, 18, 15);
        clear_lcdwin();
        writeLines(*this, {{8, 33}, {24, 34}, {40, 35}, {56, 36}, {80, 41}, {96, 42}}, largefont);
    }
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_UNIT_TOO_COLD_win()
{
    clear_lcdwin();
    display_ZUBOXEL();
    if (english(*this)) {
        old_open_lcdwin(1, 4, 18, 12);
        clear_lcdwin();
        writeLines(*this, {{8, 37}, {24, 39}, {40, 40}, {72, 42}}, largefont);
    } else {
        old_open_lcdwin(1, 4, 18, 15);
        clear_lcdwin();
        writeLines(*this, {{8, 37}, {24, 38}, {40, 39}, {56, 40}, {80, 41}, {96, 42}}, largefont);
    }
    displayMode = NORMAL_DISPLAY_MODE;
}

// The standard dialog: window 40, 8, 112, 152.
void OxelLcd::display_SUPPORT_FILE_FAIL_win()
{
    old_open_lcdwin(1, 5, 18, 9);
    clear_lcdwin();
    writeLines(*this, {{5, 74}, {21, 75}, {37, 76}, {56, 77}}, mediumfont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_WRITING_SUPPORT_FILE_win()
{
    old_open_lcdwin(1, 5, 18, 9);
    clear_lcdwin();
    writeLines(*this, {{5, 70}, {21, 71}, {37, 72}}, mediumfont);
    // The last line is in thinfont, which is narrower than the medium lines above it.
    write_intl_lcdwin(56, CENTRED, 73, thinfont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_REMOVE_USBDRIVE_win()
{
    old_open_lcdwin(1, 5, 18, 9);
    clear_lcdwin();
    writeLines(*this, {{5, 66}, {21, 67}, {37, 68}, {56, 69}}, mediumfont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_INSERT_USBDRIVE_win()
{
    old_open_lcdwin(1, 5, 18, 9);
    clear_lcdwin();
    writeLines(*this, {{5, 61}, {21, 62}, {37, 63}}, mediumfont);
    write_intl_lcdwin(56, CENTRED, 64, thinfont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_SHIPPING_PREP_win()
{
    old_open_lcdwin(1, 5, 18, 9);
    clear_lcdwin();
    writeLines(*this, {{8, 153}, {24, 154}, {40, 108}, {56, 109}}, mediumfont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_ADJUST_CONTRAST_win()
{
    DPRINTF(LogLevel::ALL, ": begin\n");
    DPRINTF(LogLevel::ALL, ": windepth = %d\n", windepth);
    old_open_lcdwin(1, 5, 18, 9);
    clear_lcdwin();
    writeLines(*this, {{8, 106}, {24, 107}, {40, 108}, {56, 109}}, mediumfont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_BAD_BURN_win()
{
    old_open_lcdwin(1, 5, 18, 9);
    clear_lcdwin();
    // Literal English, not translated. The spaces pad each of these lines to 18 characters.
    writeLiteral(*this, 21, "  Device History  ", mediumfont);
    writeLiteral(*this, 37, "Record not created", mediumfont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_GOOD_BURN_win()
{
    old_open_lcdwin(1, 5, 18, 9);
    clear_lcdwin();
    writeLiteral(*this, 21, "Burn In Successful", mediumfont);
    writeLiteral(*this, 37, " remove USB Drive ", mediumfont);
    writeLiteral(*this, 52, "   or press Run   ", mediumfont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_EXTERNAL_PRINTER_OFFLINE_win()
{
    // The three printer dialogs all open this way and share their last three lines, translations
    // 96 to 98.
    open_lcdwin();
    clear_lcdwin();
    writeLines(*this, {{16, 92}, {36, 93}, {56, 91}, {76, 96}, {96, 97}, {126, 98}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_INTERNAL_PRINTER_OFFLINE_win()
{
    open_lcdwin();
    clear_lcdwin();
    writeLines(*this, {{16, 89}, {36, 90}, {56, 91}, {76, 96}, {96, 97}, {126, 98}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_INTERNAL_PRINTER_NOPAPER_win()
{
    open_lcdwin();
    clear_lcdwin();
    writeLines(*this, {{16, 86}, {36, 87}, {56, 88}, {76, 96}, {96, 97}, {126, 98}}, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_TEXT_INPUT_win()
{
    // A full-width band from row 40 to row 95, with rules filled at rows 2 and 52.
    open_lcdwin(40, 0, 95, 160);
    clear_lcdwin();
    fill_lcdwin(2, 0, 3, 160, 0xFF);
    fill_lcdwin(52, 0, 53, 160, 0xFF);
    // Writes empty text at row 10, the row that update_TEXT_INPUT rewrites.
    writeLiteral(*this, 10, "", mediumfont);
    write_intl_lcdwin(38, CENTRED, 158, thinfont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::update_TEXT_INPUT(const char* text, int cursor)
{
    // The old text is cleared first, so a shorter string leaves no characters behind.
    clear_text_line_lcdwin(10, mediumfont, true);
    // Column 0 with CENTER alignment. The span from cursor to cursor + 1 is passed for the
    // character at the cursor.
    write_text_lcdwin(10, 0, text, mediumfont, CENTER, SOURCE, cursor, cursor + 1);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_IPAddress(const char* text)
{
    // Written into whatever window is open, without clearing first.
    writeLiteral(*this, 138, text, mediumfont);
}
