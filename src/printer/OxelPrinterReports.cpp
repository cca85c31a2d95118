// The calibration-label QC, reference-article and burn-in printouts.
#include "printer/OxelPrinter.h"

#include "Log.h"
#include "ifinder/Cal.h"
#include "printer/Printer.h"

#include <QElapsedTimer>

namespace {

constexpr int MSG_OPERATOR_ID = 200;
constexpr int MSG_QC_TITLE = 542;
constexpr int MSG_LEVEL_HEADINGS[] = {543, 544, 545};

// Six significant digits, the shorter of fixed and exponent notation, no trailing zeros.
QByteArray number(double value)
{
    // For example, 1234.5 prints as "1234.5" and 0.000012345 as "1.2345e-05".
    return QByteArray::number(value, 'g', 6);
}

// A level passes unless the label analysis marked it failed.
bool levelPassed(const OxelResultSet& set)
{
    // Any error with this id fails the level, whether or not it is active; a set with no errors
    // passes.
    for (const OxelError* error : set.getErrors())
        if (error->id() == OxelResultSet::CAL_LABEL_LEVEL_FAILURE)
            return false;
    return true;
}

}  // namespace

// The shared opening of the Lumogen, calibration-rod and label-burn printouts, with the subject as
// a left-aligned line under the title.
void OxelPrinter::printCalibrationHeader(const char* subject)
{
    printer->lineFeed(3);
    printer->print_ZUBOXEL();
    printer->print_text(true, "Calibration Result");
    printer->lineFeed(2);
    printer->print_text(false, subject);
    printer->lineFeed(1);
    print_dateTime(now());
    printer->lineFeed(1);
    print_intl(false, MSG_OPERATOR_ID);
    printer->lineFeed(1);
    printIdentityBlock();
    printer->lineFeed(2);
}

void OxelPrinter::actuallyPrintEQCResults(Cal& cal)
{
    DPRINTF(LogLevel::DEBUG, ": begin\n");
    QElapsedTimer elapsed;
    elapsed.start();
    printer->lineFeed(3);
    printer->print_ZUBOXEL();
    print_intl(true, MSG_QC_TITLE);
    printer->lineFeed(2);
    print_dateTime(now());
    printer->lineFeed(1);
    printIdentityBlock();
    printer->lineFeed(1);
    // Each level prints its heading and its nine results; each print_results call can add its own
    // disclaimer, so a printout can show up to three.
    OxelResultSet* levels[] = {&cal.level1Results, &cal.level2Results, &cal.level3Results};
    for (int i = 0; i < 3; ++i) {
        print_intl(true, MSG_LEVEL_HEADINGS[i]);
        print_results(*levels[i]);
        printer->lineFeed(1);
    }
    printer->print_text(true, DASHED_LINE);
    // The verdict comes from the failure errors stored in the level sets, not from flags passed in
    // by the caller.
    print_eqcResult(levelPassed(*levels[0]), levelPassed(*levels[1]), levelPassed(*levels[2]));
    printer->print_end();
    // Nanoseconds are rounded to the nearest microsecond, so 1499 ns logs as 1 and 1500 ns as 2.
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Time to print = %1 usec").arg((elapsed.nsecsElapsed() + 500) / 1000));
}

void OxelPrinter::actuallyStartLumogenPrintout()
{
    // A Lumogen printout runs as this header, then actuallyPrintLumogenData, then
    // actuallyEndLumogenPrintout, which alone calls print_end.
    printCalibrationHeader("Lumogen Tube");
}

void OxelPrinter::actuallyPrintLumogenData(double red, double green, double blue)
{
    printer->print_text(true, ("Lumogen Red: " + number(red)).constData());
    printer->print_text(true, ("Lumogen Green: " + number(green)).constData());
    printer->print_text(true, ("Lumogen Blue: " + number(blue)).constData());
    printer->lineFeed(1);
}

void OxelPrinter::actuallyEndLumogenPrintout(bool passed)
{
    printer->print_text(true, DASHED_LINE);
    printer->print_text(true, passed ? "Lumogen Passed" : "Lumogen Failed");
    printer->lineFeed(3);
    printer->print_end();
    DPRINTF(LogLevel::DEBUG, ": end\n");
}

void OxelPrinter::actuallyPrintCalRodData(double ppm, double skew)
{
    LOG_TRACE_BEGIN();
    // The calibration-rod printout is complete in this one call, from header to print_end.
    printCalibrationHeader("Calibration Rod");
    printer->print_text(true, ("Calibration Rod PPM: " + number(ppm)).constData());
    printer->print_text(true, ("Calibration Rod Skew: " + number(skew)).constData());
    printer->lineFeed(1);
    printer->print_text(true, DASHED_LINE);
    printer->lineFeed(3);
    printer->print_end();
    DPRINTF(LogLevel::DEBUG, ": end\n");
}

void OxelPrinter::actuallyStartLabelBurn()
{
    printCalibrationHeader("Cal Label Burn");
}

void OxelPrinter::actuallyPrintLabelBandlengths(Cal& cal, QString title)
{
    if (!title.isEmpty()) {
        printer->print_text(true, title.toUtf8().constData());
        printer->lineFeed(1);
    }
    printer->print_text(false, LABEL_BURN_COLUMNS);
    printer->print_text(false, LABEL_BURN_DASHES);
    const QList<float>* levels[] = {&cal.level1Interfaces.positions, &cal.level2Interfaces.positions,
                                    &cal.level3Interfaces.positions};
    for (int k = 1; k <= 6; ++k) {
        float band[3];
        for (int level = 0; level < 3; ++level)
            band[level] = levels[level]->value(k, -1.0f) - levels[level]->value(k - 1, -1.0f);
        char line[Buffer64::SIZE];
        // snprintf cuts the line to the Buffer64 size, and each band prints rounded to a whole
        // number.
        std::snprintf(line, sizeof line, "    B%d:    %3.0f    %3.0f    %3.0f", k, double(band[0]), double(band[1]),
                      double(band[2]));
        printer->print_text(false, line);
    }
    printer->lineFeed(2);
}

void OxelPrinter::actuallyPrintEndLabelEQC(bool level1, bool level2, bool level3)
{
    printer->lineFeed(1);
    printer->print_text(false, DASHED_LINE);
    // Closes a label-burn printout with the QC verdict given by the caller, then ends the
    // printout.
    print_eqcResult(level1, level2, level3);
    printer->lineFeed(2);
    printer->print_end();
}

void OxelPrinter::actuallyPrintText(bool centre, const char* text)
{
    printer->print_text(centre, text);
}

void OxelPrinter::actuallyPrintSeparator()
{
    printer->lineFeed(1);
    printer->print_text(false, DASHED_LINE);
    printer->lineFeed(2);
}

void OxelPrinter::actuallyPrintBurn(int n)
{
    printer->lineFeed(1);
    printer->print_text(true, QByteArray("Burn: " + QByteArray::number(n)).constData());
}
