// The printout composer: every printout of the instrument, line by line, on the selected printer.
#pragma once

#include "machine/Buffer64.h"

#include <QString>

#include <ctime>
#include <optional>

class Cal;
class LanguageHandler;
class OxelPreferences;
class OxelResult;
class OxelResultSet;
class PacketLink;
class Printer;
class SampleData;

// Owns the internal and the external printer driver, chooses which of them prints the next
// printout and composes every printout from shared line primitives. One instance, made by the
// machine singleton; the drivers live until the program ends. Main thread only.
class OxelPrinter {
public:
    // Positions in the printer cycle, and the held printer.
    enum e_printer : int { START = 1, INTERNAL = 2, EXTERNAL = 3, PAST_LAST = 4 };

    static inline bool initialized = false;
    // The instrument serial number, printed after message 550; set by the machine start.
    static inline QString serialNumber;
    static inline const QString BIAS_MARKER_LEVEL_1L = QStringLiteral("**");
    // The selected driver, to which every line goes, and the two drivers.
    static inline Printer* printer = nullptr;
    static inline Printer* intPrinter = nullptr;
    static inline Printer* extPrinter = nullptr;
    static inline int e_current_printer = START;

    static constexpr const char* DISCLAIMER_MSG_L1_1 = "** Reference Result";
    static constexpr const char* DASHED_LINE = "-----------------------------------";
    static constexpr const char* LABEL_BURN_COLUMNS = "           L1     L2     L3";
    static constexpr const char* LABEL_BURN_DASHES = "          ----   ----   ----";
    static constexpr const char* SOFTWARE_VERSION = "20170510  7.02";

    // One printed result: parameter, label (printout id), short name (display id), number
    // format, and the standard, SI, wide standard and wide SI unit texts.
    struct ParamRow {
        int parameter;
        int labelId;
        int shortNameId;
        const char* format;
        const char* standardUnits;
        const char* siUnits;
        const char* wideStandardUnits;
        const char* wideSiUnits;
    };
    static const ParamRow ParamTable[9];

    OxelPrinter();

    // Keeps the preferences and the translator; on the first call also makes the drivers (the
    // internal one on `link`, with the print density) and starts the printer cycle.
    void init(OxelPreferences* prefs, LanguageHandler* lang, QString density);
    // As the first init, with drivers the caller made and keeps (tests and tools).
    void init(OxelPreferences* prefs, LanguageHandler* lang, Printer* internal, Printer* external);

    // Holds printer 2 or 3 for every later selection; any other value raises fault 800.
    void setPrinter(e_printer p);
    // Selects the driver of a printout that may go to either printer and sets it up; false when
    // none is selected or its setup fails.
    bool selectPrinter();
    // Holds and sets up the internal printer when it is enabled.
    bool internalPrinterIsValid();
    void reInitialize();
    // Freezes the print time (UTC) for every date line until released.
    void syncPrintTime(bool freeze);

    void printResults(SampleData& sample);
    void printNoTube(SampleData& sample);
    void printEQCResults(Cal& cal);
    void printText(bool centre, const char* text);
    void printSeparator();
    void printBurn(int n);
    void startLumogenPrintout();
    void printLumogenData(double red, double green, double blue);
    void endLumogenPrintout(bool passed);
    void printCalRodData(double ppm, double skew);
    void startLabelBurn();
    void printLabelBandlengths(Cal& cal, QString title);
    void endLabelEQC(bool level1, bool level2, bool level3);

    int holdPrinter = 0;
    std::optional<tm> printTime;
    PacketLink* link = nullptr;
    OxelPreferences* prefs = nullptr;
    LanguageHandler* lang = nullptr;
    bool printDisclaimer = false;

private:
    void adoptDrivers(Printer* internal, Printer* external);
    bool enabled(int which) const;
    // Sets up the given driver as the selected one.
    bool choose(Printer* driver);
    // The configuration value that says whether sample errors are printed ("errors").
    bool errorsPrinted() const;

    void actuallyPrintResults(SampleData& s);
    void actuallyPrintNoTube(SampleData& s);
    void actuallyPrintEQCResults(Cal& cal);
    void actuallyPrintText(bool centre, const char* text);
    void actuallyPrintSeparator();
    void actuallyPrintBurn(int n);
    void actuallyStartLumogenPrintout();
    void actuallyPrintLumogenData(double red, double green, double blue);
    void actuallyEndLumogenPrintout(bool passed);
    void actuallyPrintCalRodData(double ppm, double skew);
    void actuallyStartLabelBurn();
    void actuallyPrintLabelBandlengths(Cal& cal, QString title);
    void actuallyPrintEndLabelEQC(bool level1, bool level2, bool level3);

    // Line primitives.
    void print_intl(bool centre, int id);
    static void padRight(Buffer64& line, int n);
    void print_dateTime(long now);
    void print_softwareVersion();
    void print_serialNumber();
    void print_sampleType(OxelResultSet& set);
    void print_results(OxelResultSet& set);
    void print_result(int row, OxelResult* result);
    void print_result_noreport(const ParamRow& row);
    void print_result_valid(const ParamRow& row, OxelResult* result);
    void print_result_over(const ParamRow& row, OxelResult* result);
    void print_result_L1_under(const ParamRow& row, OxelResult* result);
    void print_result_under(const ParamRow& row);
    void print_disclaimer_L1();
    static void printLevelOneBiasMarker(Buffer64& line, const QString& marker);
    void print_resultsError(OxelResultSet& set);
    void print_eqcResult(bool level1, bool level2, bool level3);

    // The header of the calibration printouts, with its subject line.
    void printCalibrationHeader(const char* subject);
    // Dashed line, version, serial number, dashed line.
    void printIdentityBlock();
    // Date and time, sample ID, operator ID and the identity block of a sample's printouts.
    void printSampleHeader(const SampleData& s);
    // Appends the printer codes of the text of message `id`; returns its printed columns.
    int appendConverted(Buffer64& line, int id);
    // The number of a row in the operator's units, and its unit text.
    void appendNumberAndUnits(Buffer64& line, const ParamRow& row, double value, bool wide, const char* gap);
    long now() const;
};
