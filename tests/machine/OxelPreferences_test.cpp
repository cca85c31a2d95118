// Tests of the operator's preferences: reading the five keys and writing changes back.
#include "machine/OxelPreferences.h"

#include "machine/FaultHandler.h"
#include "machine/config/Config.h"
#include "support/ScopedRoot.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The language key, read back to see what a setter stored.
const QString LANGUAGE = QStringLiteral("international.language");

// A configuration read from `body` (the elements inside the root) under a fresh root.
class PreferencesTest : public ::testing::Test {
protected:
    // Config's state is class-wide, so it is cleared here as well as before each load, keeping one
    // test's values out of the next.
    ~PreferencesTest() override { reset(); }

    static void reset()
    {
        // clean and the static fields empty the shared configuration, and clear_fault drops any
        // fault raised while reading.
        Config().clean();
        Config::dirty = 0;
        Config::configFileList = nullptr;
        FaultHandler::Instance()->clear_fault();
    }
    void load(const QByteArray& body)
    {
        // Resetting first lets a loop of loads start each case from an empty configuration.
        reset();
        QFile file(root.makeDir(QStringLiteral("/root/config")) + QStringLiteral("/configout.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<config>\n" + body + "</config>\n");
        file.close();
        // The configuration must be loaded before prefs.init reads its keys from it.
        Config().init(Config::programSources());
        prefs.init(&config);
    }

    ScopedRoot root;
    Config config;
    OxelPreferences prefs{QStringLiteral("prefs")};
};

}  // namespace

TEST_F(PreferencesTest, MissingKeysGiveTheDefaults)
{
    // With none of the five keys present, the fields take English, unit 0, 24-hour time, the
    // internal printer on and the external printer off.
    load("<other value=\"1\"/>\n");
    EXPECT_EQ(prefs.currentLanguage, OxelPreferences::ENGLISH);
    EXPECT_EQ(prefs.hemaUnits, 0);
    EXPECT_FALSE(prefs.twelveHourTime);
    EXPECT_TRUE(prefs.intPrinterEnable);
    EXPECT_FALSE(prefs.extPrinterEnable);
}

TEST_F(PreferencesTest, StoredValuesAreReadExactly)
{
    const struct {
        const char* language;
        int index;
        const char* units;
        int hemaUnits;
        const char* twelveHour;
        bool twelveHourTime;
    } cases[] = {
        {"Italian", 4, "si", 1, "True", true},  {"German", 1, "SI", 0, "t", true},
        {"italian", 0, "Si", 0, "yes", false},  {"Deutsch", 0, "std", 0, "false", false},
        {"French", 3, "si ", 0, "TRUE", true},  {"Spanish", 2, "", 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        load(QStringLiteral("<international.language value=\"%1\"/><international.hemaUnits value=\"%2\"/>"
                            "<international.twelveHourTime value=\"%3\"/><printer.internal.enable value=\"false\"/>"
                            "<printer.external.enable value=\"true\"/>\n")
                 .arg(QLatin1String(c.language), QLatin1String(c.units), QLatin1String(c.twelveHour))
                 .toUtf8());
        EXPECT_EQ(prefs.currentLanguage, c.index);
        EXPECT_EQ(prefs.hemaUnits, c.hemaUnits);
        EXPECT_EQ(prefs.twelveHourTime, c.twelveHourTime);
        EXPECT_FALSE(prefs.intPrinterEnable);
        EXPECT_TRUE(prefs.extPrinterEnable);
        // Reading never rewrites the file.
        EXPECT_EQ(config.stringValue(LANGUAGE, QString()), QLatin1String(c.language));
        EXPECT_EQ(Config::dirty, 0);
    }
}

TEST_F(PreferencesTest, SetLanguageStoresAKnownIndexOrEnglish)
{
    const struct {
        int index;
        int stored;
        const char* written;
    } cases[] = {{1, 1, "German"}, {2, 2, "Spanish"}, {3, 3, "French"}, {4, 4, "Italian"},
                 {0, 0, "English"}, {5, 0, "English"}, {-1, 0, "English"}};
    load("<international.language value=\"Italian\"/>\n");
    for (const auto& c : cases) {
        prefs.setLanguage(c.index);
        EXPECT_EQ(prefs.currentLanguage, c.stored) << c.index;
        EXPECT_EQ(config.stringValue(LANGUAGE, QString()), QLatin1String(c.written)) << c.index;
    }
    // After seven setter calls the countdown equals WRITE_DELAY_SLICES, so each change sets it
    // rather than adding to it.
    EXPECT_EQ(Config::dirty, Config::WRITE_DELAY_SLICES);
}

TEST_F(PreferencesTest, SettersWriteTheirKeysAndAMissingKeyChangesOnlyTheField)
{
    load("<international.hemaUnits value=\"std\"/><international.twelveHourTime value=\"false\"/>"
         "<printer.internal.enable value=\"true\"/>\n");
    // Unit 1 is written as "si".
    prefs.setHemaUnits(1);
    EXPECT_EQ(config.stringValue(QStringLiteral("international.hemaUnits"), QString()), QStringLiteral("si"));
    // 2 is not taken as a unit: the field becomes 0 and "std" is written.
    prefs.setHemaUnits(2);
    EXPECT_EQ(prefs.hemaUnits, 0);
    EXPECT_EQ(config.stringValue(QStringLiteral("international.hemaUnits"), QString()), QStringLiteral("std"));
    prefs.setTwelveHourFormat(true);
    EXPECT_EQ(config.stringValue(QStringLiteral("international.twelveHourTime"), QString()), QStringLiteral("true"));
    prefs.setIntPrinterEnable(false);
    EXPECT_EQ(config.stringValue(QStringLiteral("printer.internal.enable"), QString()), QStringLiteral("false"));

    prefs.setExtPrinterEnable(true);  // not in the file
    EXPECT_TRUE(prefs.extPrinterEnable);
    // A setter does not add a key that is missing from the file; only the field changes.
    EXPECT_FALSE(config.hash()->contains(QStringLiteral("printer.external.enable")));
}
