// The date and time menu and its adjust menus: key walks with their screens, the clocks set by
// UPDATE across a month end and in other time zones, the adjust menus' bounds, and Escape.
#include "MenuRig.h"

#include "menus/DateTimeMenu.h"
#include "menus/DayMenu.h"
#include "menus/HourMenu.h"
#include "menus/MinuteMenu.h"
#include "menus/MonthMenu.h"
#include "menus/TimeFormatMenu.h"
#include "menus/YearMenu.h"
#include "platform/RtcDevSim.h"
#include "support/FakeMachineClock.h"
#include "support/PlatformClockReset.h"
#include "support/CalendarTime.h"

#include <functional>

namespace {

// 2024-03-31 23:59:45 UTC, the last minute of March.
constexpr time_t MARCH_31_235945 = 1711929585;

time_t utcSeconds(int year, int month, int day, int hour, int minute)
{
    tm t = calendarTime(year, month, day, hour, minute);
    return timegm(&t);
}

// Sets TZ for the life of the object.
class TimeZone {
public:
    explicit TimeZone(const char* zone) : had(qEnvironmentVariableIsSet("TZ")), old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone()
    {
        if (had)
            qputenv("TZ", old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool had;
    QByteArray old;
};

// The fake clock is a base of its own, so it is installed before the LCD's link threads start and
// taken away only after they have stopped.
struct FakeClocks {
    FakeMachineClock machine;
    PlatformClockReset resetClock;
};

class DateTimeMenus : protected FakeClocks, public MenuTest {
protected:
    void SetUp() override
    {
        machine.setWallTime(std::chrono::system_clock::from_time_t(MARCH_31_235945));
        Platform::systemClock().set(MARCH_31_235945);
        MenuTest::SetUp();
    }
    void walk(std::initializer_list<std::pair<unsigned, const char*>> steps)
    {
        for (const auto& [key, screen] : steps) {
            press(key);
            if (screen)
                expectScreen(screen);
        }
    }
    static RtcDevSim& rtc() { return dynamic_cast<RtcDevSim&>(Platform::rtc()); }
    static time_t rtcSeconds()
    {
        std::optional<tm> held = rtc().time();
        return held ? timegm(&*held) : -1;
    }
};

}  // namespace

// 31 March, month set to April: the screens show "APRIL 31"; UPDATE sets both clocks to the day
// that stands for, 1 May, at the minute of opening and in UTC whatever the local time zone.
TEST_F(DateTimeMenus, MonthEndIsNormalisedOnceForBothClocksInAnyTimeZone)
{
    for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "<+0530>-5:30"}) {
        SCOPED_TRACE(zone);
        TimeZone tz(zone);
        Platform::systemClock().set(MARCH_31_235945);
        open(new DateTimeMenu(&rootMenu, &lcd));
        expectScreen("datetime_open_mar31");
        walk({{DOWN, nullptr}, {DOWN, nullptr}, {ENTER, "month_march"}, {UP, "month_april"},
              {ENTER, "datetime_april31"}, {UP, nullptr}, {UP, nullptr}, {UP, nullptr}, {ENTER, "root_en"}});
        const time_t mayFirst = utcSeconds(2024, 5, 1, 23, 59);
        EXPECT_EQ(rtcSeconds(), mayFirst);
        EXPECT_EQ(Platform::systemClock().currentSeconds(), mayFirst);
        EXPECT_FALSE(log.contains(QStringLiteral("set rtc FAILED")));
        EXPECT_EQ(machine.wallTime(), std::chrono::system_clock::from_time_t(MARCH_31_235945));
    }
}

// The German title reads "DATUM UND UHRZEIT".
TEST_F(DateTimeMenus, TheGermanTitleIsDatumUndUhrzeit)
{
    rig.prefs.currentLanguage = OxelPreferences::GERMAN;
    open(new DateTimeMenu(&rootMenu, &lcd));
    expectScreen("datetime_open_de");
}

// The time format chosen shows at once in the time line and in the hour menu; UPDATE saves it.
TEST_F(DateTimeMenus, TwelveHourClockAndHourWrap)
{
    open(new DateTimeMenu(&rootMenu, &lcd));
    walk({{ENTER, "timeformat_24"}, {UP, "timeformat_12"}, {ENTER, "datetime_12h"}});
    EXPECT_FALSE(rig.prefs.twelveHourTime);
    walk({{DOWN, nullptr}, {DOWN, nullptr}, {DOWN, nullptr}, {DOWN, nullptr}, {ENTER, "hour_11pm"},
          {UP, "hour_12am"}, {ENTER, nullptr}, {DOWN, nullptr}, {DOWN, nullptr}, {ENTER, "root_en"}});
    EXPECT_TRUE(rig.prefs.twelveHourTime);
    EXPECT_EQ(Platform::systemClock().currentSeconds(), utcSeconds(2024, 3, 31, 0, 59));
    EXPECT_EQ(rtcSeconds(), utcSeconds(2024, 3, 31, 0, 59));
    for (int slice = 0; slice < Config::WRITE_DELAY_SLICES; ++slice)
        config.slice_1Hz();
    EXPECT_TRUE(configFile().contains(configLine("international.twelveHourTime", "true")));
}

// Escape in the date and time menu drops every change, the time format included.
TEST_F(DateTimeMenus, EscapeChangesNothing)
{
    const time_t rtcBefore = rtcSeconds();
    open(new DateTimeMenu(&rootMenu, &lcd));
    walk({{ENTER, nullptr}, {UP, nullptr}, {ENTER, nullptr}, {UP, nullptr}, {UP, nullptr}, {ENTER, nullptr},
          {UP, nullptr}, {ENTER, "datetime_changed_12h"}, {ESC, "root_en"}});
    EXPECT_FALSE(rig.prefs.twelveHourTime);
    EXPECT_EQ(Config::dirty, 0);
    EXPECT_EQ(Platform::systemClock().currentSeconds(), MARCH_31_235945);
    EXPECT_EQ(rtcSeconds(), rtcBefore);
}

// A clock the RTC refuses (a year before 1970) is logged at ERROR; the system clock is still set.
TEST_F(DateTimeMenus, ARefusedRtcIsLoggedAndTheSystemClockStillSet)
{
    Platform::systemClock().set(-30);
    open(new DateTimeMenu(&rootMenu, &lcd));
    walk({{UP, nullptr}, {ENTER, "root_en"}});
    EXPECT_TRUE(log.contains(QStringLiteral("set rtc FAILED: 22"))) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("set systime FAILED")));
    EXPECT_EQ(Platform::systemClock().currentSeconds(), -60);
}

// Each adjust menu's bounds: the value it opens with, the wrap of Up and Down, and what Enter
// stores or Escape keeps.
TEST_F(DateTimeMenus, AdjustMenusWrapClampAndStore)
{
    using Make = std::function<MenuBase*(tm&)>;
    MenuBase* parent = &rootMenu;
    OxelLcd* screen = &lcd;
    const Make timeFormat = [&](tm& t) { return new TimeFormatMenu(parent, t, screen); };
    const Make year = [&](tm& t) { return new YearMenu(parent, t, screen); };
    const Make month = [&](tm& t) { return new MonthMenu(parent, t, screen); };
    const Make day = [&](tm& t) { return new DayMenu(parent, t, screen); };
    const Make hour24 = [&](tm& t) { return new HourMenu(parent, t, false, screen); };
    const Make hour12 = [&](tm& t) { return new HourMenu(parent, t, true, screen); };
    const Make minute = [&](tm& t) { return new MinuteMenu(parent, t, screen); };
    tm twelveHour = calendarTime(2024, 3, 5, 0, 0);
    twelveHour.tm_isdst = 1;
    const struct Case {
        const char* what;
        Make make;
        tm start;
        std::vector<unsigned> keys;
        const char* shown;
        unsigned last;
        int tm::*field;
        int stored;
    } cases[] = {
        {"minute 59 up", minute, calendarTime(2024, 3, 5, 0, 59), {UP}, "00", ENTER, &tm::tm_min, 0},
        {"minute 30 down twice", minute, calendarTime(2024, 3, 5, 0, 30), {DOWN, DOWN}, "28", ENTER, &tm::tm_min, 28},
        {"minute 0 down", minute, calendarTime(2024, 3, 5, 0, 0), {DOWN}, "59", ESC, &tm::tm_min, 0},
        {"year 2036 up", year, calendarTime(2036, 3, 5, 0, 0), {UP}, "2010", ENTER, &tm::tm_year, 110},
        {"year 1970 opens at 2010", year, calendarTime(1970, 1, 1, 0, 0), {}, "2010", ENTER, &tm::tm_year, 110},
        {"year 1970 kept by Escape", year, calendarTime(1970, 1, 1, 0, 0), {}, "2010", ESC, &tm::tm_year, 70},
        {"year 2040 opens at 2036", year, calendarTime(2040, 1, 1, 0, 0), {}, "2036", ENTER, &tm::tm_year, 136},
        {"12-hour format up", timeFormat, twelveHour, {UP}, "00:00 - 23:59", ENTER, &tm::tm_isdst, 0},
        {"24-hour format down", timeFormat, calendarTime(2024, 3, 5, 0, 0), {DOWN}, "12:00AM - 11:59PM", ENTER,
         &tm::tm_isdst, 1},
        {"hour 0 down", hour24, calendarTime(2024, 3, 5, 0, 0), {DOWN}, "23", ENTER, &tm::tm_hour, 23},
        {"hour 23 up", hour24, calendarTime(2024, 3, 5, 23, 0), {UP}, "00", ENTER, &tm::tm_hour, 0},
        {"12-hour 0", hour12, calendarTime(2024, 3, 5, 0, 0), {}, "12 AM", ENTER, &tm::tm_hour, 0},
        {"12-hour 11", hour12, calendarTime(2024, 3, 5, 11, 0), {}, "11 AM", ENTER, &tm::tm_hour, 11},
        {"12-hour 12", hour12, calendarTime(2024, 3, 5, 12, 0), {}, "12 PM", ENTER, &tm::tm_hour, 12},
        {"12-hour 13", hour12, calendarTime(2024, 3, 5, 12, 0), {UP}, "1 PM", ENTER, &tm::tm_hour, 13},
        {"month 1 down", month, calendarTime(2024, 1, 5, 0, 0), {DOWN}, "DEC", ENTER, &tm::tm_mon, 11},
        {"month 12 up", month, calendarTime(2024, 12, 5, 0, 0), {UP}, "JAN", ENTER, &tm::tm_mon, 0},
        {"February 2024", day, calendarTime(2024, 2, 1, 0, 0), {DOWN}, "29", ENTER, &tm::tm_mday, 29},
        {"February 2025", day, calendarTime(2025, 2, 1, 0, 0), {DOWN}, "28", ENTER, &tm::tm_mday, 28},
        {"April", day, calendarTime(2024, 4, 1, 0, 0), {DOWN}, "30", ENTER, &tm::tm_mday, 30},
        {"April 30 up", day, calendarTime(2024, 4, 30, 0, 0), {UP}, "01", ENTER, &tm::tm_mday, 1},
        {"31 April opens at 30", day, calendarTime(2024, 4, 31, 0, 0), {}, "30", ENTER, &tm::tm_mday, 30},
        {"31 April kept by Escape", day, calendarTime(2024, 4, 31, 0, 0), {UP}, "01", ESC, &tm::tm_mday, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tm copy = c.start;
        open(c.make(copy));
        for (const unsigned key : c.keys)
            press(key);
        auto* adjust = dynamic_cast<DateTimeAdjustMenu*>(current);
        ASSERT_NE(adjust, nullptr);
        EXPECT_STREQ(adjust->format(adjust->getvalue()), c.shown);
        press(c.last);
        EXPECT_EQ(current, &rootMenu);
        EXPECT_EQ(copy.*c.field, c.stored);
        // No other field changes.
        tm others = copy;
        others.*c.field = c.start.*c.field;
        EXPECT_EQ(timegm(&others), [&] { tm s = c.start; return timegm(&s); }());
    }
}

TEST_F(DateTimeMenus, TheDayMenuRunsToTheLengthOfTheMonth)
{
    const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month) {
        tm copy = calendarTime(2023, month, 1, 0, 0);
        open(new DayMenu(&rootMenu, copy, &lcd));
        press(DOWN);
        EXPECT_EQ(static_cast<DayMenu*>(current)->getvalue(), unsigned(lengths[month - 1])) << "month " << month;
        press(ESC);
    }
}
