// The operator's preferences: language, units, clock format and the two printer enables.
#pragma once

#include <QString>

class Config;

// The five settings the operator changes in the menus, read once from the configuration and
// written back through it on every change. Other parts read the fields directly.
class OxelPreferences {
public:
    // Language indices; they choose the column of the text tables.
    static constexpr int ENGLISH = 0;
    static constexpr int GERMAN = 1;
    static constexpr int SPANISH = 2;
    static constexpr int FRENCH = 3;
    static constexpr int ITALIAN = 4;

    explicit OxelPreferences(const QString& name);
    virtual ~OxelPreferences() = default;

    virtual bool init(Config* configuration);
    void initialize();

    void setLanguage(int index);
    void setHemaUnits(int units);
    void setTwelveHourFormat(bool flag);
    void setIntPrinterEnable(bool flag);
    void setExtPrinterEnable(bool flag);
    // The configuration the preferences were read from; null before init.
    Config* getConfiguration() const { return configuration; }

    int currentLanguage = ENGLISH;
    int hemaUnits = 0;  // 1 SI units, 0 standard units
    bool twelveHourTime = false;
    bool intPrinterEnable = true;
    bool extPrinterEnable = false;

private:
    Config* configuration = nullptr;
    QString name;
};
