// Text look-up by id and language, and bounded formatting of numbers, units, dates and times.
#include "machine/LanguageHandler.h"

#include "Log.h"
#include "machine/OxelPreferences.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace {

// snprintf is given NUMBER_CHARS + 1 = 28 bytes, so a longer result reports a length above 27.
constexpr int NUMBER_CHARS = 27;  // longest formatted number
// This leaves room for the replacement texts to grow a line past Buffer64::SIZE before the append.
constexpr int WORK_AREA = 124;    // substitutions work in this many bytes

}  // namespace

// A null pointer is allowed; translate then uses English and formatTimeOfDayHMS uses 24-hour time.
bool LanguageHandler::init(OxelPreferences* preferences)
{
    DPRINTF(LogLevel::ALL, ": begin\n");
    this->preferences = preferences;
    return true;
}

// An out-of-range language index falls back to English. An id in neither table returns row 0's
// English text, which is empty. An untranslated cell is found by comparing contents with
// UNTRANSLATED, and English is returned in its place.
const char* LanguageHandler::translate(int id) const
{
    int language = preferences ? preferences->currentLanguage : OxelPreferences::ENGLISH;
    if (language < 0 || language >= LANGUAGES)
        language = OxelPreferences::ENGLISH;
    const char* const* row;
    if (id >= 0 && id < DISPLAY_ROWS)
        row = dispmsg_addresses[id];
    else if (id >= PRINTOUT_FIRST_ID && id < PRINTOUT_FIRST_ID + PRINTOUT_ROWS)
        row = prtpmsg_addresses[id - PRINTOUT_FIRST_ID];
    else
        return dispmsg_addresses[0][OxelPreferences::ENGLISH];
    const char* text = row[language];
    if (std::strcmp(text, UNTRANSLATED) == 0) {
        DPRINTF(LogLevel::ALL, "%s TRANSLATE HANDLER: Recursing\n", "translate");
        text = row[OxelPreferences::ENGLISH];
    }
    return text;
}

void LanguageHandler::translate(int id, Buffer64& out) const
{
    out.append(translate(id));
}

// The fit test counts the text before the match, the replacement, the tail and the terminator. For
// example, "12.5" with "." becoming "," needs 2 + 1 + 1 + 1 = 5 bytes. The tail is moved with
// memmove first, terminator included, because source and destination overlap whenever the lengths
// differ.
bool LanguageHandler::strsub(char* text, size_t size, const char* pattern, const char* replacement)
{
    if (!*pattern)
        return false;
    char* found = std::strstr(text, pattern);
    if (!found)
        return false;
    const size_t before = size_t(found - text);
    const size_t patternLength = std::strlen(pattern);
    const size_t replacementLength = std::strlen(replacement);
    const size_t after = std::strlen(found + patternLength);
    if (before + replacementLength + after + 1 > size)
        return false;
    std::memmove(found + replacementLength, found + patternLength, after + 1);
    std::memcpy(found, replacement, replacementLength);
    return true;
}

// For example, 12.34 with "%4.1f" prints "12.3". With separator id 110 in German it becomes
// "12,3".
void LanguageHandler::formatNumber(Buffer64& out, int separatorId, float value, const char* format) const
{
    char number[WORK_AREA];
    const int length = std::snprintf(number, NUMBER_CHARS + 1, format, double(value));
    if (length < 0 || length > NUMBER_CHARS)
        return;  // does not fit a line; like any overlong append, it is dropped whole
    strsub(number, sizeof number, ".", translate(separatorId));
    out.append(number);
}

// Units shorter than Buffer64::SIZE always fit the 124-byte work area for the strcpy. For example,
// "g/dL" with marker "L" and id 112 in German gives "g/dl".
void LanguageHandler::formatHemaUnits(Buffer64& out, int id, const char* marker, const char* units) const
{
    char text[WORK_AREA];
    if (std::strlen(units) >= Buffer64::SIZE)
        return;
    std::strcpy(text, units);
    strsub(text, sizeof text, marker, translate(id));
    out.append(text);
}

// The C locale is created once and reused, so "%p" gives AM/PM whatever the process locale is.
// strftime_l writes at most Buffer64::SIZE bytes, so result must hold at least that many. A result
// that does not fit makes strftime_l return 0, and the line is emptied.
void LanguageHandler::formatTime(char* result, const char* format, const tm* time)
{
    static const locale_t posix = newlocale(LC_TIME_MASK, "C", locale_t(nullptr));
    if (strftime_l(result, Buffer64::SIZE, format, time, posix) == 0)
        result[0] = '\0';
}

// Id 549 supplies a format with a MONTH placeholder. For example, English "MONTH %d, %Y" on 5
// March 2010 gives "MONTH 05, 2010", and id 532 turns it into "MARCH 05, 2010". The loop replaces
// every MONTH, and it ends because no month name contains MONTH. A tm_mon outside 0 to 11 leaves
// month as constructed.
void LanguageHandler::formatDatePrintFormat(Buffer64& out, const tm* time) const
{
    Buffer64 format;
    translate(549, format);
    char date[WORK_AREA];
    formatTime(date, format.text, time);
    Buffer64 month;
    if (time->tm_mon >= 0 && time->tm_mon < 12)
        translate(530 + time->tm_mon, month);
    while (strsub(date, Buffer64::SIZE, "MONTH", month.text)) {
    }
    out.append(date);
    DPRINTF(LogLevel::ALL, "LanguageHandler::formatDatePrintFormat: %s\n", out.text);
}

// For example, German id 124 "%d.%m.%Y" gives "05.03.2010".
void LanguageHandler::formatDateNumericFormat(Buffer64& out, const tm* time) const
{
    Buffer64 format;
    translate(124, format);
    char date[Buffer64::SIZE];
    formatTime(date, format.text, time);
    out.append(date);
    DPRINTF(LogLevel::ALL, ": %s\n", out.text);
}

void LanguageHandler::formatTimeOfDay(Buffer64& out, const tm* time, const char* format) const
{
    char text[Buffer64::SIZE];
    formatTime(text, format, time);
    out.append(text);
    DPRINTF(LogLevel::ALL, ": %s\n", out.text);
}

void LanguageHandler::formatTimeOfDayHM(Buffer64& out, const tm* time, bool twelveHour) const
{
    formatTimeOfDay(out, time, twelveHour ? "%I:%M %p" : "%H:%M");
}

// The choice of clock is read from the preferences on every call, with 24-hour time when there are
// none.
void LanguageHandler::formatTimeOfDayHMS(Buffer64& out, const tm* time) const
{
    const bool twelveHour = preferences && preferences->twelveHourTime;
    formatTimeOfDay(out, time, twelveHour ? "%I:%M:%S %p" : "%H:%M:%S");
}
