// The simulator's commands for the internal and the external printer.
#include "SimPrinterCommands.h"

#include "InstrumentCommand.h"
#include "SimInstrument.h"

#include <QHash>
#include <QList>

namespace SimPrinterCommands {

namespace {

// Names map to the internal printer's status codes. Words not in this table are parsed as numbers.
const QHash<QByteArray, int> STATUS_NAMES = {
    {"notready", SimInternalPrinter::NOT_READY},
    {"headup", SimInternalPrinter::HEAD_UP},
    {"paperout", SimInternalPrinter::PAPER_OUT},
    {"nearend", SimInternalPrinter::PAPER_NEAR_END},
    {"normal", SimInternalPrinter::NORMAL},
    {"headtemp", SimInternalPrinter::HEAD_TEMPERATURE},
    {"headvoltage", SimInternalPrinter::HEAD_VOLTAGE},
    {"hardware", SimInternalPrinter::HARDWARE_ERROR},
};

const char USAGE[] = "usage: printer status NAME|CODE, printer busy N, printer silent|answer, printer late MS|off";

// The number of `word` (decimal, or hexadecimal with 0x), or false with `error` set; at most
// `maximum`.
bool numberUpTo(const QByteArray& word, int maximum, int* value, QString* error)
{
    bool ok = false;
    // Base 0 takes a 0x prefix as hexadecimal and a leading 0 as octal. A minus sign or any
    // trailing text fails the conversion.
    const uint parsed = word.toUInt(&ok, 0);
    // The value is checked against `maximum`: "printer status 0x100" is 256, above 255, and is
    // refused.
    if (!ok || parsed > uint(maximum)) {
        *error = QStringLiteral("not a number from 0 to %1: %2").arg(maximum).arg(QString::fromUtf8(word));
        return false;
    }
    *value = int(parsed);
    return true;
}

void internalPrinter(SimInstrument& instrument, const QList<QByteArray>& words, QString* error)
{
    SimInternalPrinter& printer = instrument.io.printer();
    SimInternalPrinter::Faults faults = printer.faults();
    if (words.size() == 2 && (words[1] == "silent" || words[1] == "answer")) {
        faults.silent = words[1] == "silent";
    } else if (words.size() == 3 && words[1] == "status") {
        // Names are tried first, so a name is never passed to the number parser.
        if (STATUS_NAMES.contains(words[2]))
            faults.status = STATUS_NAMES.value(words[2]);
        else if (!numberUpTo(words[2], 0xFF, &faults.status, error))
            return;
    } else if (words.size() == 3 && words[1] == "busy") {
        if (!numberUpTo(words[2], 0xFFFF, &faults.busyReplies, error))
            return;
    } else if (words.size() == 3 && words[1] == "late") {
        // "off" stores 0, the same value as "printer late 0".
        if (words[2] == "off")
            faults.lateReplyMs = 0;
        else if (!numberUpTo(words[2], 0xFFFF, &faults.lateReplyMs, error))
            return;
    } else {
        *error = QString::fromLatin1(USAGE);
        return;
    }
    // Only a line that matched a branch gets here, so a bad value leaves every switch as it was.
    printer.setFaults(faults);
}

void externalPrinter(SimInstrument& instrument, const QList<QByteArray>& words, QString* error)
{
    // connect() reports its failure through `error`.
    if (words.size() == 2 && words[1] == "present")
        instrument.externalPrinter.connect(error);
    else if (words.size() == 2 && words[1] == "absent")
        instrument.externalPrinter.disconnect();
    else
        *error = QStringLiteral("usage: extprinter present|absent");
}

// The three "printer" rows share one handler; each row gives one help line.
const InstrumentCommand COMMANDS[] = {
    {"printer", {"printer status NAME|CODE", "every reply's status: normal, headup, paperout, nearend, notready, headtemp, headvoltage, hardware, or 0 to 255"}, internalPrinter},
    {"printer", {"printer busy N | printer late MS|off", "N busy replies / each reply MS ms late"}, internalPrinter},
    {"printer", {"printer silent|answer", "queries go unanswered / are answered again"}, internalPrinter},
    {"extprinter", {"extprinter present|absent", "the external printer's device node made / removed"}, externalPrinter},
};

}  // namespace

bool execute(SimInstrument& instrument, const QByteArray& line, QString* error)
{
    return runInstrumentCommand(COMMANDS, instrument, line, error);
}

void appendHelp(QByteArray& out)
{
    appendTableHelp(out, COMMANDS);
}

}  // namespace SimPrinterCommands
