// Reading the operator's preferences from the configuration and writing changes back.
#include "machine/OxelPreferences.h"

#include "Log.h"
#include "machine/config/Config.h"

namespace {

// Pairs a language index with the name stored in the configuration.
struct LanguageEntry {
    int id;
    const char* name;
};

// English stands last: look-ups search the first four entries and fall back on it.
constexpr LanguageEntry languageTable[] = {
    {1, "German"}, {2, "Spanish"}, {3, "French"}, {4, "Italian"}, {0, "English"},
};
// How many entries the look-ups compare; the entry at this index, English, is the fallback.
constexpr int SEARCHED = 4;

const QString KEY_LANGUAGE = QStringLiteral("international.language");
const QString KEY_UNITS = QStringLiteral("international.hemaUnits");
const QString KEY_TWELVE_HOUR = QStringLiteral("international.twelveHourTime");
const QString KEY_INTERNAL_PRINTER = QStringLiteral("printer.internal.enable");
const QString KEY_EXTERNAL_PRINTER = QStringLiteral("printer.external.enable");

// The entry whose name equals `name` exactly, else English.
const LanguageEntry& languageByName(const QString& name)
{
    // The comparison is exact and case-sensitive: "german" does not match and gives English, id 0.
    for (int i = 0; i < SEARCHED; ++i)
        if (name == QLatin1String(languageTable[i].name))
            return languageTable[i];
    return languageTable[SEARCHED];
}

// The entry whose id equals `id`, else English.
const LanguageEntry& languageById(int id)
{
    // Ids 0, negative or above 4 all give English.
    for (int i = 0; i < SEARCHED; ++i)
        if (languageTable[i].id == id)
            return languageTable[i];
    return languageTable[SEARCHED];
}

}  // namespace

OxelPreferences::OxelPreferences(const QString& name) : name(name)
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
}

bool OxelPreferences::init(Config* configuration)
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    this->configuration = configuration;
    initialize();
    return true;
}

void OxelPreferences::initialize()
{
    DPRINTF(LogLevel::ALL, "OxelPreferences::initialize(%s)\n", CSTR(name));
    // The defaults apply when a key is absent: English, standard units, 24-hour time, internal
    // printer on, external printer off.
    const QString language = configuration->stringValue(KEY_LANGUAGE, QStringLiteral("English"));
    const QString units = configuration->stringValue(KEY_UNITS, QStringLiteral("std"));
    twelveHourTime = configuration->booleanValue(KEY_TWELVE_HOUR, false);
    intPrinterEnable = configuration->booleanValue(KEY_INTERNAL_PRINTER, true);
    extPrinterEnable = configuration->booleanValue(KEY_EXTERNAL_PRINTER, false);

    // An unknown stored name gives English's id, but the configuration keeps the stored text until
    // setLanguage writes a new one.
    currentLanguage = languageByName(language).id;
    DPRINTF(LogLevel::ALL, ": currentLanguage: %s (%d)\n", CSTR(language), currentLanguage);
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1")
                               .arg(QStringLiteral("currentLanguage, language = %1, %2").arg(currentLanguage).arg(language)));

    // Only the exact text "si" gives 1; anything else, "SI" included, gives 0.
    hemaUnits = units == QLatin1String("si") ? 1 : 0;
    DPRINTF(LogLevel::ALL, ": %s: end\n", CSTR(name));
}

void OxelPreferences::setLanguage(int index)
{
    // The index passes through the name and back, so index 7 stores "English" and sets
    // currentLanguage to 0.
    const QString language = QLatin1String(languageById(index).name);
    currentLanguage = languageByName(language).id;
    DPRINTF(LogLevel::ALL, ": new language: %s (%d)\n", CSTR(language), currentLanguage);
    // Like every setter, this needs init to have supplied the configuration first.
    configuration->setStringValue(KEY_LANGUAGE, language);
}

void OxelPreferences::setHemaUnits(int units)
{
    // Any value other than 1 means standard units: 2 becomes 0 and is stored as "std".
    hemaUnits = units == 1 ? 1 : 0;
    configuration->setStringValue(KEY_UNITS, hemaUnits == 1 ? QStringLiteral("si") : QStringLiteral("std"));
}

void OxelPreferences::setTwelveHourFormat(bool flag)
{
    twelveHourTime = flag;
    configuration->setBooleanValue(KEY_TWELVE_HOUR, flag);
}

void OxelPreferences::setIntPrinterEnable(bool flag)
{
    intPrinterEnable = flag;
    configuration->setBooleanValue(KEY_INTERNAL_PRINTER, flag);
}

void OxelPreferences::setExtPrinterEnable(bool flag)
{
    extPrinterEnable = flag;
    configuration->setBooleanValue(KEY_EXTERNAL_PRINTER, flag);
}
