// Every screen of the LCD catalogue with sample arguments, for the contact sheet and the tests.
#include "boards/LcdScreenCatalogue.h"

#include "OxelTextChoice.h"
#include "OxelTextEntry.h"
#include "cbc/OxelResultSet.h"
#include "machine/OxelPreferences.h"
#include "machine/lcd/OxelLcd.h"
#include "menus/DateTimeMenu.h"
#include "menus/LanguageMenu.h"
#include "menus/LcdContrastMenu.h"
#include "menus/MainMenu.h"
#include "menus/PrinterSettingsMenu.h"
#include "menus/ShippingPrepMenu.h"
#include "menus/SupportMenu.h"
#include "menus/UnitsMenu.h"
#include "platform/SystemControlSim.h"

#include <QLineEdit>

namespace LcdScreenCatalogue {

namespace {

using P = OxelResultSet::param;

// One sample parameter, its value, and the validity it takes in the marked set; the valid set
// gives every one Valid instead.
struct Sample {
    P param;
    double value;
    OxelResult::valid marked;
};

// Ordinary values of a healthy sample, and the validity each carries in the marked set.
constexpr Sample SAMPLES[] = {
    {OxelResultSet::HCT, 42.5, OxelResult::Unfound},   {OxelResultSet::HGB, 14.0, OxelResult::Valid},
    {OxelResultSet::MCHC, 33.0, OxelResult::Over},     {OxelResultSet::WBC, 7.5, OxelResult::L1Under},
    {OxelResultSet::GRANS, 4.2, OxelResult::Under},    {OxelResultSet::PGRANS, 56.0, OxelResult::NoReport},
    {OxelResultSet::LYMPHS, 3.3, OxelResult::ForceTrue}, {OxelResultSet::PLYMPHS, 44.0, OxelResult::L1Under},
    {OxelResultSet::PLT, 250.0, OxelResult::Valid},
};

// Builds a fresh set owned by the caller: init() first, then each SAMPLES entry gets its value and
// a validity chosen by `marked`, with validityLocked set. Only the marked set also carries the
// NO_FLOAT_BOTTOM error.
std::unique_ptr<OxelResultSet> results(bool marked)
{
    auto set = std::make_unique<OxelResultSet>(QStringLiteral("catalogue"));
    set->init();
    for (const Sample& s : SAMPLES) {
        OxelResult* r = set->getResult(s.param);
        r->set(s.value);
        r->setValidity(marked ? s.marked : OxelResult::Valid);
        r->validityLocked = true;
    }
    if (marked)
        set->setError(OxelResultSet::NO_FLOAT_BOTTOM);
    return set;
}

// A screen that keeps nothing alive.
LcdCatalogueScreen plain(const char* name, std::function<void(OxelLcd&)> draw)
{
    // Adapts a draw that keeps nothing alive to the catalogue's signature by returning a null
    // pointer after it.
    return {name, [draw](OxelLcd& lcd) {
                draw(lcd);
                return std::shared_ptr<void>();
            }};
}

// The keyboard entry's two fields as the keyboard-entry machine shows them, kept open.
struct EntryFields {
    // Declared first, so the entry and the choice built on it are destroyed before it; the
    // destructor also releases the choice before the entry.
    QLineEdit edit;
    std::unique_ptr<OxelTextEntry> entry;
    std::unique_ptr<OxelTextChoice> choice;
    ~EntryFields()
    {
        choice.reset();
        entry.reset();
    }
};

std::shared_ptr<void> textEntry(OxelLcd& lcd, bool withChoice)
{
    // Held by a shared pointer so the fields, and the windows they keep open, last as long as the
    // caller holds the returned pointer. The text is set before the entry is built and updated.
    auto fields = std::make_shared<EntryFields>();
    fields->edit.setText(QStringLiteral("PT-20481"));
    fields->entry = std::make_unique<OxelTextEntry>(&fields->edit, &lcd);
    fields->entry->update();
    // Only the text choice screen adds the three options and shows them over the entry.
    if (withChoice) {
        fields->choice = std::make_unique<OxelTextChoice>(&fields->edit, &lcd);
        fields->choice->add(1, 115);
        fields->choice->add(2, 116);
        fields->choice->add(0, 117);
        fields->choice->show(75);
    }
    return fields;
}

// A menu as the menu host shows it, kept open with its window.
std::shared_ptr<void> shownMenu(MenuBase* menu)
{
    // The menu is drawn first, then owned: the shared_ptr<MenuBase> deletes it when the last
    // holder lets go, and converting it to shared_ptr<void> keeps that deleter.
    menu->display();
    return std::shared_ptr<MenuBase>(menu);
}

// The support menu with the widest address on its bottom line, given to the simulated eth0 for
// the drawing only.
std::shared_ptr<void> supportMenu(OxelLcd& lcd)
{
    // The address is set before the menu is drawn and replaced as soon as shownMenu() has called
    // display(), so it exists for this one drawing.
    const QString eth0 = QStringLiteral("eth0");
    SystemControlSim::setInterfaceAddress(eth0, QStringLiteral("255.255.255.255"));
    std::shared_ptr<void> shown = shownMenu(new SupportMenu(nullptr, &lcd));
    SystemControlSim::setInterfaceAddress(eth0, QString());
    return shown;
}

// The date and time menu on 5 March 2024, 14:07, and the adjust menu of row `row` (none for 0)
// opened from it. The adjust menu closes before the menu beneath it.
std::shared_ptr<void> dateTimeMenu(OxelLcd& lcd, int row, bool twelveHour)
{
    // adjust is declared after menu, so it is destroyed first; that member order is what closes
    // the adjust menu before the one beneath it.
    struct Open {
        std::unique_ptr<DateTimeMenu> menu;
        std::unique_ptr<MenuBase> adjust;
    };
    auto open = std::make_shared<Open>();
    open->menu = std::make_unique<DateTimeMenu>(nullptr, &lcd);
    tm& shown = open->menu->dateTime;
    // Reset to tm{} so no other field keeps a stale value; by struct tm's rules year 124 is 2024
    // and month 2 is March.
    shown = tm{};
    shown.tm_year = 124;
    shown.tm_mon = 2;
    shown.tm_mday = 5;
    shown.tm_hour = 14;
    shown.tm_min = 7;
    // The 12-hour screens differ from the others only in this tm_isdst.
    shown.tm_isdst = twelveHour ? 1 : 0;
    // Row 0 keeps the first row selected and opens nothing; screens() uses rows 1 to 6 for
    // TimeFormatMenu through MinuteMenu.
    open->menu->selection = row > 0 ? row : 1;
    open->menu->display();
    if (row > 0) {
        // enterkey() gives the menu of the selected row, owned by Open and drawn over the date and
        // time menu.
        open->adjust.reset(open->menu->enterkey());
        open->adjust->display();
    }
    return open;
}

}  // namespace

// Thin entry to results(), so the tests and the catalogue share the same samples.
std::unique_ptr<OxelResultSet> validResults()
{
    return results(false);
}

std::unique_ptr<OxelResultSet> markedResults()
{
    return results(true);
}

QList<LcdCatalogueScreen> screens()
{
    // A new list on each call. Entries made with plain() keep nothing alive; the text entry, text
    // choice and menu entries return what keeps their windows open.
    return {
        plain("SYSTEM_CHECK",
              [](OxelLcd& l) {
                  // The serial number is set before the draw; the next entry repeats this screen
                  // with 13 digits against the 6 characters here.
                  l.serialNumber = QStringLiteral("OX1234");
                  l.display_SYSTEM_CHECK();
              }),
        plain("SYSTEM_CHECK 13-digit s/n",
              [](OxelLcd& l) {
                  l.serialNumber = QStringLiteral("1234567890123");
                  l.display_SYSTEM_CHECK();
              }),
        plain("SYSTEM_READY", [](OxelLcd& l) { l.display_SYSTEM_READY(); }),
        plain("MIXING_CYCLE 5:07",
              [](OxelLcd& l) {
                  l.display_MIXING_CYCLE();
                  // The remaining time is drawn after the cycle screen.
                  l.display_time_remaining(5, 7);
              }),
        plain("CENTRIFUGE_CYCLE 12:30",
              [](OxelLcd& l) {
                  l.display_CENTRIFUGE_CYCLE();
                  l.display_time_remaining(12, 30);
              }),
        plain("MOTOR_BURN_IN", [](OxelLcd& l) { l.display_MOTOR_BURN_IN(); }),
        plain("READING_CYCLE", [](OxelLcd& l) { l.display_READING_CYCLE(); }),
        plain("PERFORMING_EQC", [](OxelLcd& l) { l.display_PERFORMING_EQC(); }),
        plain("ANALYZING_DATA", [](OxelLcd& l) { l.display_ANALYZING_DATA(); }),
        plain("CAP_NOT_SEATED", [](OxelLcd& l) { l.display_CAP_NOT_SEATED(); }),
        plain("NO_TUBE_OR_CAP", [](OxelLcd& l) { l.display_NO_TUBE_OR_CAP(); }),
        plain("RESCAN_SAMPLE", [](OxelLcd& l) { l.display_RESCAN_SAMPLE(); }),
        plain("ABORTING 3", [](OxelLcd& l) { l.display_ABORTING(3); }),
        plain("ABORTING_DISCARD", [](OxelLcd& l) { l.display_ABORTING_DISCARD(); }),
        plain("CHECKING_SAMPLE_win", [](OxelLcd& l) { l.display_CHECKING_SAMPLE_win(); }),
        plain("PLEASE_WAIT_win", [](OxelLcd& l) { l.display_PLEASE_WAIT_win(); }),
        plain("REMOVE_AND_PRESS_win", [](OxelLcd& l) { l.display_REMOVE_AND_PRESS_win(); }),
        plain("REPOSITION_win 3", [](OxelLcd& l) { l.display_REPOSITION_win(3); }),
        plain("CLOSE_DOOR_win", [](OxelLcd& l) { l.display_CLOSE_DOOR_win(true); }),
        plain("MANUAL_DOOR_OPEN_win", [](OxelLcd& l) { l.display_MANUAL_DOOR_OPEN_win(); }),
        plain("NOW_PRINTING_win", [](OxelLcd& l) { l.display_NOW_PRINTING_win(); }),
        plain("UNIT_TOO_HOT_win", [](OxelLcd& l) { l.display_UNIT_TOO_HOT_win(); }),
        plain("UNIT_TOO_COLD_win", [](OxelLcd& l) { l.display_UNIT_TOO_COLD_win(); }),
        plain("SUPPORT_FILE_FAIL_win", [](OxelLcd& l) { l.display_SUPPORT_FILE_FAIL_win(); }),
        plain("WRITING_SUPPORT_FILE_win", [](OxelLcd& l) { l.display_WRITING_SUPPORT_FILE_win(); }),
        plain("REMOVE_USBDRIVE_win", [](OxelLcd& l) { l.display_REMOVE_USBDRIVE_win(); }),
        plain("INSERT_USBDRIVE_win", [](OxelLcd& l) { l.display_INSERT_USBDRIVE_win(); }),
        plain("SHIPPING_PREP_win", [](OxelLcd& l) { l.display_SHIPPING_PREP_win(); }),
        plain("ADJUST_CONTRAST_win", [](OxelLcd& l) { l.display_ADJUST_CONTRAST_win(); }),
        plain("BAD_BURN_win", [](OxelLcd& l) { l.display_BAD_BURN_win(); }),
        plain("GOOD_BURN_win", [](OxelLcd& l) { l.display_GOOD_BURN_win(); }),
        plain("EXTERNAL_PRINTER_OFFLINE_win", [](OxelLcd& l) { l.display_EXTERNAL_PRINTER_OFFLINE_win(); }),
        plain("INTERNAL_PRINTER_OFFLINE_win", [](OxelLcd& l) { l.display_INTERNAL_PRINTER_OFFLINE_win(); }),
        plain("INTERNAL_PRINTER_NOPAPER_win", [](OxelLcd& l) { l.display_INTERNAL_PRINTER_NOPAPER_win(); }),
        {"TEXT_INPUT_win", [](OxelLcd& l) { return textEntry(l, false); }},
        {"text choice", [](OxelLcd& l) { return textEntry(l, true); }},
        plain("IPAddress", [](OxelLcd& l) { l.display_IPAddress("192.168.100.200"); }),
        plain("RESULTS valid",
              [](OxelLcd& l) {
                  // The set lives only inside this draw; plain() returns null, so nothing of it is
                  // kept once display_RESULTS returns.
                  auto set = validResults();
                  l.display_RESULTS(*set);
              }),
        plain("RESULTS marks, SI",
              [](OxelLcd& l) {
                  // The units preference is saved and restored around the draw, so later screens
                  // use the caller's setting.
                  const int units = l.prefs->hemaUnits;
                  l.prefs->hemaUnits = 1;
                  auto set = markedResults();
                  l.display_RESULTS(*set);
                  l.prefs->hemaUnits = units;
              }),
        plain("SYSTEM_ERROR 207", [](OxelLcd& l) { l.display_SYSTEM_ERROR(207, "Motor | Stalled"); }),
        plain("SYSTEM_RECOV_ERROR 412",
              [](OxelLcd& l) { l.display_SYSTEM_RECOV_ERROR(412, "Lid|Not Closed"); }),
        {"MainMenu", [](OxelLcd& l) { return shownMenu(new MainMenu(nullptr, &l, nullptr)); }},
        {"SupportMenu", supportMenu},
        {"ShippingPrepMenu", [](OxelLcd& l) { return shownMenu(new ShippingPrepMenu(nullptr, &l)); }},
        {"LcdContrastMenu", [](OxelLcd& l) { return shownMenu(new LcdContrastMenu(nullptr, &l)); }},
        {"LanguageMenu", [](OxelLcd& l) { return shownMenu(new LanguageMenu(nullptr, &l)); }},
        {"UnitsMenu", [](OxelLcd& l) { return shownMenu(new UnitsMenu(nullptr, &l)); }},
        {"PrinterSettingsMenu", [](OxelLcd& l) { return shownMenu(new PrinterSettingsMenu(nullptr, &l)); }},
        {"DateTimeMenu", [](OxelLcd& l) { return dateTimeMenu(l, 0, false); }},
        {"DateTimeMenu 12-hour", [](OxelLcd& l) { return dateTimeMenu(l, 0, true); }},
        {"TimeFormatMenu", [](OxelLcd& l) { return dateTimeMenu(l, 1, false); }},
        {"YearMenu", [](OxelLcd& l) { return dateTimeMenu(l, 2, false); }},
        {"MonthMenu", [](OxelLcd& l) { return dateTimeMenu(l, 3, false); }},
        {"DayMenu", [](OxelLcd& l) { return dateTimeMenu(l, 4, false); }},
        {"HourMenu", [](OxelLcd& l) { return dateTimeMenu(l, 5, false); }},
        {"HourMenu 12-hour", [](OxelLcd& l) { return dateTimeMenu(l, 5, true); }},
        {"MinuteMenu", [](OxelLcd& l) { return dateTimeMenu(l, 6, false); }},
    };
}

}  // namespace LcdScreenCatalogue
