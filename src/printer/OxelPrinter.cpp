// The composer's drivers, the printer selection and the public printouts with their selection.
#include "printer/OxelPrinter.h"

#include "Log.h"
#include "machine/FaultHandler.h"
#include "machine/OxelPreferences.h"
#include "platform/Platform.h"
#include "printer/ExternalPrinter.h"
#include "printer/OxelInternalPrinter.h"

OxelPrinter::OxelPrinter()
{
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

void OxelPrinter::init(OxelPreferences* prefs, LanguageHandler* lang, QString density)
{
    // The preferences and translator are replaced on every call, including calls after the drivers
    // exist.
    this->prefs = prefs;
    this->lang = lang;
    if (initialized)
        return;
    // The drivers are made once for the program: the internal one stays registered with the
    // link for its status replies, so a later first-call init (after reInitialize) keeps them.
    static OxelInternalPrinter* internal = nullptr;
    static ExternalPrinter* external = nullptr;
    if (internal == nullptr) {
        internal = new OxelInternalPrinter;
        internal->link = link;
        internal->init(prefs, density);
        external = new ExternalPrinter;
        external->initialize();
    }
    adoptDrivers(internal, external);
    LOG_FILE(LogLevel::ALL, QStringLiteral("link = %1").arg(quintptr(link), 0, 16));
}

void OxelPrinter::init(OxelPreferences* prefs, LanguageHandler* lang, Printer* internal, Printer* external)
{
    this->prefs = prefs;
    this->lang = lang;
    adoptDrivers(internal, external);
}

void OxelPrinter::adoptDrivers(Printer* internal, Printer* external)
{
    // Each adoption clears the selection, restarts the cycle, drops a held printer and releases a
    // frozen print time.
    printer = nullptr;
    e_current_printer = START;
    intPrinter = internal;
    extPrinter = external;
    initialized = true;
    holdPrinter = 0;
    printDisclaimer = false;
    printTime.reset();
    LOG_FILE(LogLevel::TRACE, QStringLiteral("e_current_printer = %1").arg(e_current_printer));
}

void OxelPrinter::setPrinter(e_printer p)
{
    // The fault text shows the previous holdPrinter, not the rejected value.
    if (p == INTERNAL || p == EXTERNAL)
        holdPrinter = p;
    else
        reportFault(e_fault(800), QStringLiteral("holdPrinter = %1| %2").arg(holdPrinter).arg(LOC_SHORT));
}

bool OxelPrinter::enabled(int which) const
{
    // Any value other than INTERNAL reads the external flag.
    return which == INTERNAL ? prefs->intPrinterEnable : prefs->extPrinterEnable;
}

bool OxelPrinter::choose(Printer* driver)
{
    // The driver stays selected even when its setup fails.
    printer = driver;
    return printer->setup();
}

bool OxelPrinter::selectPrinter()
{
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("e_current_printer = %1").arg(e_current_printer));
    bool result = false;
    // Without a hold, each call moves one step through the cycle. With both printers enabled, call
    // 1 goes 1→2 and picks internal, call 2 goes 2→3 and picks external, and call 3 goes 3→4,
    // resets to START and returns false. With internal disabled, call 1 passes 2 and picks 3.
    for (;;) {
        ++e_current_printer;
        if (holdPrinter != 0)
            e_current_printer = holdPrinter;
        if (e_current_printer == EXTERNAL || e_current_printer == INTERNAL) {
            const bool internal = e_current_printer == INTERNAL;
            const QString name = internal ? QStringLiteral("INTERNAL") : QStringLiteral("EXTERNAL");
            if (enabled(e_current_printer)) {
                LOG_CON_FILE(LogLevel::TRACE, name + QStringLiteral(" PRINTER ENABLED"));
                result = choose(internal ? intPrinter : extPrinter);
                break;
            }
            LOG_CON_FILE(LogLevel::TRACE, name + QStringLiteral(" PRINTER NOT ENABLED"));
            // A held printer is taken every time round, so a disabled one ends the selection
            // instead of being tried for ever.
            if (holdPrinter != 0)
                break;
            continue;
        }
        // Past the last printer nothing prints this time; the next call starts again at INTERNAL.
        if (e_current_printer == PAST_LAST) {
            e_current_printer = START;
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("AT THE LAST PRINTER"));
            break;
        }
        // Reached only for a value outside 1 to 4, for example a hold set directly; the selection
        // is cleared.
        printer = nullptr;
        reportFault(e_fault(800), QStringLiteral("e_current_printer = %1| %2").arg(e_current_printer).arg(LOC_SHORT));
        break;
    }
    LOG_TRACE_END();
    return result;
}

bool OxelPrinter::internalPrinterIsValid()
{
    if (!prefs->intPrinterEnable) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("INTERNAL PRINTER NOT ENABLED"));
        return false;
    }
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("INTERNAL PRINTER ENABLED"));
    // The hold stays in place, so later selectPrinter calls also take the internal printer until
    // adoptDrivers clears it.
    setPrinter(INTERNAL);
    return choose(intPrinter);
}

void OxelPrinter::reInitialize()
{
    if (printer == nullptr)
        return;
    // Only the selected driver is initialized again. The cleared flag lets the next three-argument
    // init adopt the static drivers afresh.
    initialized = false;
    printer->initialize();
}

void OxelPrinter::syncPrintTime(bool freeze)
{
    if (!freeze) {
        printTime.reset();
        return;
    }
    // Converted to UTC with gmtime_r and kept until a call with freeze false clears it.
    const time_t seconds = time_t(now());
    tm utc{};
    gmtime_r(&seconds, &utc);
    printTime = utc;
}

long OxelPrinter::now() const
{
    return long(Platform::currentDateTime().toSecsSinceEpoch());
}

void OxelPrinter::printResults(SampleData& sample)
{
    // Results and EQC results go through the printer cycle; every other printout goes to the
    // internal printer only.
    if (selectPrinter())
        actuallyPrintResults(sample);
}

void OxelPrinter::printNoTube(SampleData& sample)
{
    if (internalPrinterIsValid())
        actuallyPrintNoTube(sample);
}

void OxelPrinter::printEQCResults(Cal& cal)
{
    if (selectPrinter())
        actuallyPrintEQCResults(cal);
}

void OxelPrinter::printText(bool centre, const char* text)
{
    if (internalPrinterIsValid())
        actuallyPrintText(centre, text);
}

void OxelPrinter::printSeparator()
{
    if (internalPrinterIsValid())
        actuallyPrintSeparator();
}

void OxelPrinter::printBurn(int n)
{
    if (internalPrinterIsValid())
        actuallyPrintBurn(n);
}

void OxelPrinter::startLumogenPrintout()
{
    if (internalPrinterIsValid())
        actuallyStartLumogenPrintout();
}

void OxelPrinter::printLumogenData(double red, double green, double blue)
{
    if (internalPrinterIsValid())
        actuallyPrintLumogenData(red, green, blue);
}

void OxelPrinter::endLumogenPrintout(bool passed)
{
    if (internalPrinterIsValid())
        actuallyEndLumogenPrintout(passed);
}

void OxelPrinter::printCalRodData(double ppm, double skew)
{
    if (internalPrinterIsValid())
        actuallyPrintCalRodData(ppm, skew);
}

void OxelPrinter::startLabelBurn()
{
    if (internalPrinterIsValid())
        actuallyStartLabelBurn();
}

void OxelPrinter::printLabelBandlengths(Cal& cal, QString title)
{
    if (internalPrinterIsValid())
        actuallyPrintLabelBandlengths(cal, title);
}

void OxelPrinter::endLabelEQC(bool level1, bool level2, bool level3)
{
    if (internalPrinterIsValid())
        actuallyPrintEndLabelEQC(level1, level2, level3);
}
