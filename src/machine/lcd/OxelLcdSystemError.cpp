// The system-error screens with the remembered first error, the countdown line and the
// run-button line.
#include "machine/lcd/OxelLcd.h"

#include "Log.h"
#include "machine/Buffer64.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/fonts/OxelBitmaps.h"

#include <cstdio>

namespace {
constexpr int CENTRED = 200;
constexpr int MESSAGE_LINES = 3;
}  // namespace

QList<QByteArray> OxelLcd::messageLines(const char* message)
{
    // Splits on '|', keeps at most three lines and trims each. "A| B |C|D" gives "A", "B", "C".
    QList<QByteArray> lines = QByteArray(message).split('|');
    if (lines.size() > MESSAGE_LINES)
        lines.resize(MESSAGE_LINES);
    for (QByteArray& line : lines)
        line = line.trimmed();
    return lines;
}

void OxelLcd::display_SYSTEM_ERROR(int code, const char* message)
{
    // Only the first error seen while latchedErrorCode is -1 is remembered. Later calls draw their
    // own code but leave the latch unchanged.
    if (latchedErrorCode == -1) {
        latchedErrorCode = code;
        latchedErrorText = QByteArray(message);
    }
    clear();
    display_ZUBOXEL();
    write_bitmap_lcdwin(48, 28, OxelBitmaps::Exclamation, SOURCE);
    char text[16];
    // The large text is code / 100 and the medium text is the whole code padded to three digits.
    // For example, 1234 shows "E12" and "1234", and 5 shows "E0" and "005".
    std::snprintf(text, sizeof text, "E%d", code / 100);
    write_text_lcdwin(67, 110, text, largefont, SOURCE);
    std::snprintf(text, sizeof text, "%03d", code);
    write_text_lcdwin(87, 124, text, mediumfont, SOURCE);
    const QList<QByteArray> lines = messageLines(message);
    for (int i = 0; i < lines.size(); ++i)
        write_text_lcdwin(110 + 13 * i, CENTRED, lines[i].constData(), mediumfont, SOURCE);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::redisplay_SYSTEM_ERROR()
{
    if (latchedErrorCode == -1)
        return;
    // A copy: the call below must not draw from a text it could replace.
    const QByteArray message = latchedErrorText;
    display_SYSTEM_ERROR(latchedErrorCode, message.constData());
}

void OxelLcd::display_SYSTEM_RECOV_ERROR(int code, const char* message)
{
    // Not latched. With two message lines, the text goes at rows 50 and 70, the code at 90, and
    // the two translated lines at 110 and 130.
    clear();
    display_ZUBOXEL();
    const QList<QByteArray> lines = messageLines(message);
    const int n = int(lines.size());
    for (int i = 0; i < n; ++i)
        write_text_lcdwin(50 + 20 * i, CENTRED, lines[i].constData(), largefont, SOURCE);
    char text[16];
    std::snprintf(text, sizeof text, "(%d)", code);
    write_text_lcdwin(50 + 20 * n, CENTRED, text, mediumfont, SOURCE);
    write_intl_lcdwin(70 + 20 * n, CENTRED, 213, largefont);
    write_intl_lcdwin(90 + 20 * n, CENTRED, 214, largefont);
    displayMode = NORMAL_DISPLAY_MODE;
}

void OxelLcd::display_time_remaining(int minutes, int seconds)
{
    // Out-of-range times are logged and skipped, so the five-character text always fits in
    // text[8]. For example, 5 and 7 give " 5:07".
    if (minutes < 0 || minutes > 99 || seconds < 0 || seconds > 59) {
        DPRINTF(LogLevel::DEBUG, ": PARAM error: minutes/seconds = %d/%d\n", minutes, seconds);
        return;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%2d:%02d", minutes, seconds);
    const int row = prefs->currentLanguage == OxelPreferences::ENGLISH ? 112 : 137;
    // Clears the row first, so a shorter time leaves nothing behind.
    clear_text_line_lcdwin(row, largefont, false);
    write_text_lcdwin(row, 50, text, largefont, SOURCE);
}

void OxelLcd::display_OXEL_line(int row, int column, int id, const OxelFont& font)
{
    Buffer64 text;
    lang->translate(id, text);
    const int width = font.getTextWidth(text.text);
    int x = column;
    if (column == CENTRED) {
        // Centres the text and the button together in the window. For example, a window 144 wide,
        // text 90 wide and a button 20 wide give x 17. A pair too wide for the window starts at 0.
        x = (winptr->r.right - winptr->r.left - width - OxelBitmaps::OxelButton.width) / 2;
        if (x < 0)
            x = 0;
    }
    // The text is centred vertically on the button, whose top is at row.
    write_text_lcdwin(row + (OxelBitmaps::OxelButton.height - font.getHeight()) / 2, x, text.text, font, SOURCE);
    write_bitmap_lcdwin(row, x + width, OxelBitmaps::OxelButton, SOURCE);
}
