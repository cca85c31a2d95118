// The date and time menu: a working copy of the date and time, adjusted field by field, then set
// on both clocks.
#include "menus/DateTimeMenu.h"

#include "Log.h"
#include "machine/Buffer64.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/lcd/OxelLcd.h"
#include "menus/DayMenu.h"
#include "menus/HourMenu.h"
#include "menus/MinuteMenu.h"
#include "menus/MonthMenu.h"
#include "menus/TimeFormatMenu.h"
#include "menus/YearMenu.h"
#include "platform/Platform.h"
#include "platform/RtcDev.h"
#include "platform/SystemClock.h"

#include <cstring>

namespace {

constexpr int LINES_TOP = 107;
constexpr int DATE_ROW = 131;
constexpr int TIME_ROW = 143;
constexpr int CENTRED = 200;

// The debug print of a clock setting, and an ERROR line when it failed.
void reportSetting(const char* clock, int error)
{
    if (error == 0) {
        DPRINTF(LogLevel::DEBUG, ": set %s SUCCEEDED\n", clock);
        return;
    }
    DPRINTF(LogLevel::DEBUG, ": set %s FAILED: %d\n", clock, error);
    LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("set %1 FAILED: %2 (%3)")
                                      .arg(QLatin1String(clock))
                                      .arg(error)
                                      .arg(QString::fromLocal8Bit(std::strerror(error))));
}

}  // namespace

const MenuItem DateTimeMenu::items[] = {
    {1, "Time Format", 193, 0}, {2, "Year", 135, 0},   {3, "Month", 136, 0},  {4, "Date", 137, 0},
    {5, "Hour", 138, 0},        {6, "Minute", 139, 0}, {7, "UPDATE", 140, 0},
};
const MenuStruct DateTimeMenu::datetimemenu = {134, 7, 7, DateTimeMenu::items};

DateTimeMenu::DateTimeMenu(MenuBase* parent, OxelLcd* lcd) : MenuBase(parent, "DateTimeMenu", &datetimemenu, lcd)
{
    lcd->open_lcdwin();
    lcd->clear_lcdwin();
    const time_t now = Platform::systemClock().currentSeconds();
    gmtime_r(&now, &dateTime);
    dateTime.tm_sec = 0;
    dateTime.tm_isdst = lcd->prefs->twelveHourTime ? 1 : 0;
    showDateTime();
}

DateTimeMenu::~DateTimeMenu()
{
    lcd->close_lcdwin();
}

void DateTimeMenu::display()
{
    drawMenu(0);
    showDateTime();
    lcd->update();
}

void DateTimeMenu::showDateTime()
{
    DPRINTF(LogLevel::DEBUG, ": begin\n");
    lcd->fill_lcdwin(LINES_TOP, 0, LcdImage::HEIGHT, LcdImage::WIDTH, 0);
    Buffer64 date;
    lcd->lang->formatDatePrintFormat(date, &dateTime);
    lcd->write_text_lcdwin(DATE_ROW, CENTRED, date.text, OxelLcd::smallfont, OxelLcd::SOURCE);
    // The time is formatted from a copy whose daylight-saving flag is clear, as the flag holds the
    // clock format here.
    const bool twelveHour = dateTime.tm_isdst != 0;
    dateTime.tm_isdst = 0;
    DPRINTF(LogLevel::DEBUG, ": twelveHourMode = %d\n", int(twelveHour));
    Buffer64 time;
    lcd->lang->formatTimeOfDayHM(time, &dateTime, twelveHour);
    lcd->write_text_lcdwin(TIME_ROW, CENTRED, time.text, OxelLcd::smallfont, OxelLcd::SOURCE);
    dateTime.tm_isdst = twelveHour ? 1 : 0;
    DPRINTF(LogLevel::DEBUG, ": end\n");
}

MenuBase* DateTimeMenu::enterkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    switch (selection) {
    case 1:
        DPRINTF(LogLevel::DEBUG, "menu action: time format\n");
        return new TimeFormatMenu(this, dateTime, lcd);
    case 2:
        DPRINTF(LogLevel::DEBUG, "menu action: year\n");
        return new YearMenu(this, dateTime, lcd);
    case 3:
        DPRINTF(LogLevel::DEBUG, "menu action: month\n");
        return new MonthMenu(this, dateTime, lcd);
    case 4:
        DPRINTF(LogLevel::DEBUG, "menu action: date\n");
        return new DayMenu(this, dateTime, lcd);
    case 5:
        DPRINTF(LogLevel::DEBUG, "menu action: hour\n");
        return new HourMenu(this, dateTime, dateTime.tm_isdst != 0, lcd);
    case 6:
        DPRINTF(LogLevel::DEBUG, "menu action: minute\n");
        return new MinuteMenu(this, dateTime, lcd);
    case 7:
        DPRINTF(LogLevel::DEBUG, "menu action: EXIT\n");
        updateClock();
        return nullptr;
    default:
        return this;
    }
}

void DateTimeMenu::updateClock()
{
    lcd->prefs->setTwelveHourFormat(dateTime.tm_isdst != 0);
    dateTime.tm_isdst = 0;
    // Both clocks get the one normalised date: a day past the month's end (31 April) becomes the
    // day it stands for (1 May) on each, rather than refused by the RTC alone. The copy is UTC.
    timegm(&dateTime);
    reportSetting("rtc", setRtc());
    reportSetting("systime", setSystemTime());
}

int DateTimeMenu::setRtc()
{
    return Platform::rtc().setTime(dateTime);
}

int DateTimeMenu::setSystemTime()
{
    tm copy = dateTime;
    return Platform::systemClock().set(timegm(&copy));
}
