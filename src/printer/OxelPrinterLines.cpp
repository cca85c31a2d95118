// The composer's line primitives: translated lines, date and time, identity, results, errors, QC.
#include "printer/OxelPrinter.h"

#include "Log.h"
#include "cbc/OxelResultSet.h"
#include "machine/FaultHandler.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/config/Config.h"
#include "printer/Printer.h"

#include <algorithm>

namespace {

// Message ids of the printout table and the display table.
constexpr int MSG_DATE_LABEL = 504;
constexpr int MSG_TIME_LABEL = 505;
constexpr int MSG_QC = 506;
constexpr int MSG_PASSED = 507;
constexpr int MSG_FAILED = 508;
constexpr int MSG_NO_REPORT = 509;
constexpr int MSG_OUT_OF_RANGE = 519;
constexpr int MSG_GREATER_THAN = 522;
constexpr int MSG_LEVEL_1 = 546;
constexpr int MSG_SERIAL_NUMBER = 550;
constexpr int MSG_CHECK_LABEL = 553;
constexpr int MSG_SAMPLE_TYPES[] = {502, 503, 551, 552};

}  // namespace

const OxelPrinter::ParamRow OxelPrinter::ParamTable[9] = {
    {OxelResultSet::HCT, 510, 184, "%4.1f", "%", "%", "%", "%"},
    {OxelResultSet::HGB, 511, 185, "%4.1f", "g/dL", "mmol/L", "g/dL", "mmol/L"},
    {OxelResultSet::MCHC, 512, 186, "%4.1f", "g/dL", "mmol/L", "g/dL", "mmol/L"},
    {OxelResultSet::WBC, 514, 188, "%4.1f", "x10 /L", "x10 /L", "Wx10 /L", "Wx10 /L"},
    {OxelResultSet::GRANS, 515, 189, "%4.1f", "x10 /L", "x10 /L", "Wx10 /L", "Wx10 /L"},
    {OxelResultSet::PGRANS, 516, 190, "%4.0f", "%", "%", "%", "%"},
    {OxelResultSet::LYMPHS, 517, 191, "%4.1f", "x10 /L", "x10 /L", "Wx10 /L", "Wx10 /L"},
    {OxelResultSet::PLYMPHS, 518, 192, "%4.0f", "%", "%", "%", "%"},
    {OxelResultSet::PLT, 513, 187, "%4.0f", "x10 /L", "x10 /L", "Wx10 /L", "Wx10 /L"},
};

// Returns the printed columns of the translated text rather than its byte count, because a
// converted letter can take several bytes; print_dateTime adds these counts to measure its line.
int OxelPrinter::appendConverted(Buffer64& line, int id)
{
    return printer->toPrinterCodes(lang->translate(id), line);
}

// The translation goes out through print_text, which converts it to printer codes and adds the
// leading space and the line end.
void OxelPrinter::print_intl(bool centre, int id)
{
    Buffer64 text;
    lang->translate(id, text);
    printer->print_text(centre, text.text);
}

void OxelPrinter::padRight(Buffer64& line, int n)
{
    for (int i = 0; i < n; ++i)
        line.append(' ');
}

// A preset printTime, when set, replaces the clock; otherwise `now` is read as seconds and broken
// down in UTC by gmtime_r.
void OxelPrinter::print_dateTime(long now)
{
    tm shown{};
    if (printTime) {
        shown = *printTime;
    } else {
        const time_t seconds = time_t(now);
        gmtime_r(&seconds, &shown);
    }
    Buffer64 dateLabel, date, timeLabel, time, text;
    const int dateLabelColumns = appendConverted(dateLabel, MSG_DATE_LABEL);
    lang->formatDatePrintFormat(text, &shown);
    const int dateColumns = printer->toPrinterCodes(text.text, date);
    const int timeLabelColumns = appendConverted(timeLabel, MSG_TIME_LABEL);
    text = Buffer64();
    lang->formatTimeOfDayHMS(text, &shown);
    const int timeColumns = printer->toPrinterCodes(text.text, time);

    // Spare columns left for the gap between date and time. For example, a width of 40 with
    // columns 5 + 10 + 5 + 8 leaves 12, so one line with 12 spaces in the gap; a width of 24
    // leaves -4, so two lines.
    const int spare = printer->getPrintOutWidth() - (dateLabelColumns + dateColumns + timeLabelColumns + timeColumns);
    if (spare > 2) {
        Buffer64 line;
        line.append(dateLabel);
        line.append(date);
        padRight(line, spare);
        line.append(timeLabel);
        line.append(time);
        printer->print(line, true, true);
        return;
    }
    // On two lines the shorter label is padded to the longer one's width, so the date and the time
    // start in the same column.
    const int labelWidth = std::max(dateLabelColumns, timeLabelColumns);
    Buffer64 dateLine, timeLine;
    dateLine.append(dateLabel);
    padRight(dateLine, labelWidth - dateLabelColumns);
    dateLine.append(date);
    timeLine.append(timeLabel);
    padRight(timeLine, labelWidth - timeLabelColumns);
    timeLine.append(time);
    printer->print(dateLine, true, true);
    printer->print(timeLine, true, true);
}

void OxelPrinter::print_softwareVersion()
{
    printer->print_text(false, (QByteArray("Software Version: ") + SOFTWARE_VERSION).constData());
}

void OxelPrinter::print_serialNumber()
{
    const QByteArray line = QByteArray(lang->translate(MSG_SERIAL_NUMBER)) + serialNumber.toUtf8();
    printer->print_text(false, line.constData());
}

void OxelPrinter::print_sampleType(OxelResultSet& set)
{
    const int type = set.sampleType();
    // Only types 0 to 3 index MSG_SAMPLE_TYPES; any other type raises fault 800 and prints no
    // sample-type line.
    if (type < 0 || type > 3) {
        reportFault(e_fault(800), LOC_SHORT);
        return;
    }
    print_intl(false, MSG_SAMPLE_TYPES[type]);
}

void OxelPrinter::print_results(OxelResultSet& set)
{
    // Cleared before the rows, because print_result_L1_under and print_result_under set it; the
    // disclaimer then prints once after all nine rows, however many rows set it.
    printDisclaimer = false;
    for (int row = 0; row < 9; ++row)
        print_result(row, set.getResult(OxelResultSet::param(ParamTable[row].parameter)));
    if (printDisclaimer)
        print_disclaimer_L1();
}

void OxelPrinter::print_result(int row, OxelResult* result)
{
    const ParamRow& p = ParamTable[row];
    // Unfound shares the no-report line, and ForceTrue prints like Valid; any other validity falls
    // to the default case and prints no line for the row.
    switch (result->getValidity()) {
    case OxelResult::Unfound:
    case OxelResult::NoReport:
        print_result_noreport(p);
        break;
    case OxelResult::Valid:
    case OxelResult::ForceTrue:
        print_result_valid(p, result);
        break;
    case OxelResult::Over:
        print_result_over(p, result);
        break;
    case OxelResult::L1Under:
        print_result_L1_under(p, result);
        break;
    case OxelResult::Under:
        print_result_under(p);
        break;
    default:
        break;
    }
}

void OxelPrinter::appendNumberAndUnits(Buffer64& line, const ParamRow& row, double value, bool wide, const char* gap)
{
    // Only the preference value 1 selects SI. The value is then converted before formatting, and
    // the SI columns of the row are used.
    const bool si = prefs->hemaUnits == 1;
    if (si)
        value = OxelResultSet::toSIUnits(OxelResultSet::param(row.parameter), value);
    // The wide unit columns, the ones that begin with "W", are used only by print_result_over;
    // both forms are the texts the printer's unit rewrite looks for.
    const char* units = wide ? (si ? row.wideSiUnits : row.wideStandardUnits) : (si ? row.siUnits : row.standardUnits);
    lang->formatNumber(line, LanguageHandler::DECIMAL_SEPARATOR_PRINTOUT, float(value), row.format);
    line.append(gap);
    lang->formatHemaUnits(line, LanguageHandler::LITRE_LETTER, "L", units);
}

// The translated texts of every row are converted to the printer's code page: passed on as
// they are stored, their UTF-8 letters (as in " Pas de résultat") would print as two wrong
// characters each.
void OxelPrinter::print_result_noreport(const ParamRow& row)
{
    Buffer64 line;
    appendConverted(line, row.labelId);
    line.append(" ");
    appendConverted(line, MSG_NO_REPORT);
    printer->print(line, true, true);
}

void OxelPrinter::print_result_valid(const ParamRow& row, OxelResult* result)
{
    Buffer64 line;
    appendConverted(line, row.labelId);
    line.append("  ");
    appendNumberAndUnits(line, row, result->get(), false, "  ");
    printer->print(line, true, true);
}

void OxelPrinter::print_result_L1_under(const ParamRow& row, OxelResult* result)
{
    printDisclaimer = true;
    Buffer64 line;
    appendConverted(line, row.labelId);
    // The marker follows the label directly, with no space appended before it.
    printLevelOneBiasMarker(line, BIAS_MARKER_LEVEL_1L);
    appendNumberAndUnits(line, row, result->get(), false, "  ");
    printer->print(line, true, true);
}

void OxelPrinter::print_result_under(const ParamRow& row)
{
    printDisclaimer = true;
    Buffer64 line;
    appendConverted(line, row.labelId);
    line.append("** Below");
    printer->print(line, true, true);
}

// An over-range result takes three lines: the short name with a dash, the greater-than text with
// the upper bound and its wide units, then the out-of-range text.
void OxelPrinter::print_result_over(const ParamRow& row, OxelResult* result)
{
    Buffer64 name;
    appendConverted(name, row.shortNameId);
    name.append("-");
    printer->print(name, true, true);

    Buffer64 limit;
    appendConverted(limit, MSG_GREATER_THAN);
    limit.append("  ");
    // This line prints the upper bound from getUb, not the measured value, with a single space
    // before the units.
    appendNumberAndUnits(limit, row, result->getUb(), true, " ");
    printer->print(limit, true, true);

    Buffer64 range;
    appendConverted(range, MSG_OUT_OF_RANGE);
    printer->print(range, true, true);
}

void OxelPrinter::print_disclaimer_L1()
{
    printer->print_text(true, DASHED_LINE);
    printer->print_text(true, DISCLAIMER_MSG_L1_1);
    printer->print_text(true, DASHED_LINE);
}

void OxelPrinter::printLevelOneBiasMarker(Buffer64& line, const QString& marker)
{
    // The Latin-1 bytes of the marker go into the line as they are, without the printer-code
    // conversion that the labels get.
    line.append(marker.toLatin1().constData());
}

bool OxelPrinter::errorsPrinted() const
{
    // With no configuration, or no "errors" key, the value counts as "FULL". Errors print only for
    // "FULL", "NO_TERMINALS" and "NO_SUPPRESSION"; any other value suppresses them.
    Config* config = prefs->getConfiguration();
    const QString errors = config ? config->stringValue(QStringLiteral("errors"), QStringLiteral("FULL"))
                                  : QStringLiteral("FULL");
    return errors == QLatin1String("FULL") || errors == QLatin1String("NO_TERMINALS")
           || errors == QLatin1String("NO_SUPPRESSION");
}

void OxelPrinter::print_resultsError(OxelResultSet& set)
{
    // Nothing prints, not even the dashed line, unless the set's error flag is up and the
    // configuration lets errors print.
    if (!set.errorFlag() || !errorsPrinted())
        return;
    LOG_FILE(LogLevel::DEBUG, QStringLiteral("THE RESULTS ARE IN ERROR"));
    printer->print_text(true, DASHED_LINE);
    // Hidden errors are skipped. The break at the end of the body means only the first visible
    // error prints.
    for (const OxelError* error : set.getErrors()) {
        if (error->visibility() == OxelError::HIDDEN)
            continue;
        LOG_FILE(LogLevel::DEBUG, error->text());
        static constexpr int CLASS_TEXTS[] = {524, 525, 524, 526, 527};
        const int type = int(error->type());
        // The error type picks the class text. A type outside 0 to 4 leaves only the id, so an
        // error with id 42 prints " (42)".
        QByteArray line = type >= 0 && type <= 4 ? QByteArray(lang->translate(CLASS_TEXTS[type])) : QByteArray();
        line += QStringLiteral(" (%1)").arg(error->id()).toUtf8();
        printer->print_text(true, line.constData());
        break;
    }
}

void OxelPrinter::print_eqcResult(bool level1, bool level2, bool level3)
{
    // QC passes only when all three levels pass. The first line reads as the QC text, a space,
    // then the passed or failed text.
    const bool passed = level1 && level2 && level3;
    Buffer64 line;
    lang->translate(MSG_QC, line);
    line.append(" ");
    lang->translate(passed ? MSG_PASSED : MSG_FAILED, line);
    printer->print_text(true, line.text);
    // When the QC fails and errors may print, each failed level gets its own line: MSG_LEVEL_1 +
    // i, so a failed second level prints message 547. A dashed line and the check text follow.
    if (passed || !errorsPrinted())
        return;
    const bool levels[] = {level1, level2, level3};
    for (int i = 0; i < 3; ++i)
        if (!levels[i])
            print_intl(true, MSG_LEVEL_1 + i);
    printer->print_text(true, DASHED_LINE);
    print_intl(true, MSG_CHECK_LABEL);
}

// Dashed lines bracket the software version and the serial number; every sample and calibration
// header ends with this block.
void OxelPrinter::printIdentityBlock()
{
    printer->print_text(true, DASHED_LINE);
    print_softwareVersion();
    print_serialNumber();
    printer->print_text(true, DASHED_LINE);
}
