// The printouts of a sample: the blood-count results and the no-tube printout.
#include "printer/OxelPrinter.h"

#include "Log.h"
#include "oxeldata/SampleData.h"
#include "printer/Printer.h"

#include <QElapsedTimer>

namespace {

constexpr int MSG_TITLE = 501;
constexpr int MSG_SAMPLE_ID = 199;
constexpr int MSG_OPERATOR_ID = 200;
constexpr int MSG_NO_TUBE = 555;

}  // namespace

// The sample printout runs as title, sample type, shared header, results, first visible error,
// dashed line and QC verdict, ending with print_end.
void OxelPrinter::actuallyPrintResults(SampleData& s)
{
    LOG_TRACE_BEGIN();
    QElapsedTimer elapsed;
    elapsed.start();
    printer->lineFeed(3);
    printer->print_ZUBOXEL();
    print_intl(true, MSG_TITLE);
    printer->lineFeed(2);
    print_sampleType(s.cbcResults);
    printer->lineFeed(1);
    printSampleHeader(s);
    print_results(s.cbcResults);
    printer->lineFeed(1);
    print_resultsError(s.cbcResults);
    printer->print_text(true, DASHED_LINE);
    // The passed QC line, unless the sample's label check failed (sample error 0, set only with a
    // failed level): then the failed form with the levels that failed.
    const OxelError* eqc = s.cbcResults.getError(OxelResultSet::EQC_FAILURE);
    if (eqc && eqc->active())
        print_eqcResult(s.eqc1Passed, s.eqc2Passed, s.eqc3Passed);
    else
        print_eqcResult(true, true, true);
    printer->print_end();
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Time to print = %1 usec").arg((elapsed.nsecsElapsed() + 500) / 1000));
}

void OxelPrinter::actuallyPrintNoTube(SampleData& s)
{
    DPRINTF(LogLevel::DEBUG, ": begin\n");
    QElapsedTimer elapsed;
    elapsed.start();
    // Unlike the results printout, this one calls setup itself. It ends with formFeed rather than
    // print_end.
    printer->setup();
    printer->lineFeed(3);
    printer->print_ZUBOXEL();
    print_intl(true, MSG_TITLE);
    printer->lineFeed(2);
    printer->print_text(false, "--------------");
    printer->lineFeed(1);
    printSampleHeader(s);
    printer->lineFeed(1);
    print_intl(true, MSG_NO_TUBE);
    printer->lineFeed(2);
    printer->print_text(true, DASHED_LINE);
    printer->formFeed();
    DPRINTF(LogLevel::DEBUG, ": end: %lld usec\n", (long long)((elapsed.nsecsElapsed() + 500) / 1000));
}

// Shared by the results and no-tube printouts: date and time, then each ID label with its value on
// the next line, then the identity block.
void OxelPrinter::printSampleHeader(const SampleData& s)
{
    print_dateTime(now());
    printer->lineFeed(1);
    print_intl(false, MSG_SAMPLE_ID);
    printer->print_text(false, s.sampleID.toUtf8().constData());
    printer->lineFeed(1);
    print_intl(false, MSG_OPERATOR_ID);
    printer->print_text(false, s.operatorID.toUtf8().constData());
    printer->lineFeed(1);
    printIdentityBlock();
}
