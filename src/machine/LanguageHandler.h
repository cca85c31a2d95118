// Texts in five languages by message id, and the formatting of numbers, units, dates and times.
#pragma once

#include "machine/Buffer64.h"

#include <cstddef>
#include <ctime>

class OxelPreferences;

// Looks texts up in the display and printout tables in the preferences' language and formats
// values into `Buffer64` lines. Keeps no state besides the preferences it reads.
class LanguageHandler {
public:
    static constexpr int LANGUAGES = 5;
    static constexpr int DISPLAY_ROWS = 215;        // display ids 0 to 214
    static constexpr int PRINTOUT_FIRST_ID = 500;   // printout ids 500 to 556
    static constexpr int PRINTOUT_ROWS = 57;
    static constexpr int DECIMAL_SEPARATOR_PRINTOUT = 110;
    static constexpr int DECIMAL_SEPARATOR_LCD = 111;
    static constexpr int LITRE_LETTER = 112;

    // The tables: one row per id, one UTF-8 text per language in the order of the language index.
    static const char* const dispmsg_addresses[DISPLAY_ROWS][LANGUAGES];
    static const char* const prtpmsg_addresses[PRINTOUT_ROWS][LANGUAGES];
    static constexpr const char* UNTRANSLATED = "TRANSLATE ME";

    LanguageHandler() = default;
    virtual ~LanguageHandler() = default;

    virtual bool init(OxelPreferences* preferences);

    // The text of `id` in the current language; the English text where none is translated, and
    // the empty text for an id outside the tables. The text lives as long as the program.
    const char* translate(int id) const;
    void translate(int id, Buffer64& out) const;

    // Replaces the first `pattern` in `text` by `replacement`, in place, in a buffer of `size`
    // bytes. False, with `text` unchanged, when the pattern is absent or empty or the result
    // would not fit.
    static bool strsub(char* text, size_t size, const char* pattern, const char* replacement);

    // `value` printed with `format` (one float conversion such as "%4.1f"), its first "." replaced
    // by the text of `separatorId`.
    void formatNumber(Buffer64& out, int separatorId, float value, const char* format) const;
    // `units` with its first `marker` replaced by the text of `id` ("g/dL" becomes "g/dl").
    void formatHemaUnits(Buffer64& out, int id, const char* marker, const char* units) const;
    // The printed date, such as "MARCH 05, 2010" or "05. MRZ 2010".
    void formatDatePrintFormat(Buffer64& out, const tm* time) const;
    // The numeric date, such as "03/05/2010" or "05.03.2010".
    void formatDateNumericFormat(Buffer64& out, const tm* time) const;
    // The time with a strftime format, in the POSIX locale ("AM" and "PM").
    void formatTimeOfDay(Buffer64& out, const tm* time, const char* format) const;
    void formatTimeOfDayHM(Buffer64& out, const tm* time, bool twelveHour) const;
    // Follows the preferences' 12-hour setting.
    void formatTimeOfDayHMS(Buffer64& out, const tm* time) const;

private:
    // strftime into `result` (64 bytes) in the POSIX locale; empty when the text would not fit.
    static void formatTime(char* result, const char* format, const tm* time);

    OxelPreferences* preferences = nullptr;
};
