// The simulator's commands for the EEPROM, the actuator and the temperatures.
#include "SimDeviceCommands.h"

#include "InstrumentCommand.h"
#include "SimCommands.h"
#include "SimInstrument.h"

#include <QList>

namespace SimDeviceCommands {

namespace {

// The temperatures of the board named by `word`, or null (with `error` set).
SimTemperatures* temperaturesOf(SimInstrument& instrument, const QByteArray& word, QString* error)
{
    // The I/O board's sensors are a plain member of the instrument, so "io" always resolves.
    if (word == "io")
        return &instrument.ioTemperatures;
    // "motor" resolves only when the instrument was built with a motor board. Without one, the
    // error names the missing board instead of showing the usage line.
    if (word == "motor" && instrument.motorTemperatures)
        return instrument.motorTemperatures.get();
    *error = word == "motor" ? QStringLiteral("no motor board")
                             : QStringLiteral("board must be io or motor: %1").arg(QString::fromUtf8(word));
    return nullptr;
}

void eeprom(SimInstrument& instrument, const QList<QByteArray>& words, QString* error)
{
    // The current switches are read first, so each line changes one switch and leaves the others
    // as they were.
    SimEeprom::Faults faults = instrument.eeprom.faults();
    // This matches a line of exactly three words whose third is "silent" or "answer". For example,
    // "eeprom read silent" sets readSilent to true, and "eeprom read answer" sets it back to
    // false.
    const bool onOff = words.size() == 3 && (words[2] == "silent" || words[2] == "answer");
    if (onOff && words[1] == "read")
        faults.readSilent = words[2] == "silent";
    else if (onOff && words[1] == "write")
        faults.writeSilent = words[2] == "silent";
    else if (words.size() == 3 && words[1] == "short" && words[2] == "off")
        faults.shortRead = -1;
    else if (words.size() == 3 && words[1] == "short") {
        // "short off" is tested in the branch above, so only a third word that should be a number
        // reaches this one. The -1 set for "off" is what lifts the limit.
        uint16_t bytes = 0;
        // A word that is not a number returns with the error set and never reaches setFaults, so
        // the EEPROM keeps its previous switches.
        if (!SimCommands::number(words[2], &bytes, error))
            return;
        faults.shortRead = bytes;
    } else {
        *error = QStringLiteral("usage: eeprom read|write silent|answer, eeprom short N|off");
        return;
    }
    // Only a line that matched a branch gets here, so a malformed line changes nothing.
    instrument.eeprom.setFaults(faults);
}

void actuator(SimInstrument& instrument, const QList<QByteArray>& words, QString* error)
{
    // As with the EEPROM, the device's current switches are the starting point, so "stuck" leaves
    // "silent" as it was.
    SimActuator::Faults faults = instrument.actuator.faults();
    if (words.size() == 2 && (words[1] == "silent" || words[1] == "answer"))
        faults.silent = words[1] == "silent";
    else if (words.size() == 2 && (words[1] == "stuck" || words[1] == "free"))
        faults.stuck = words[1] == "stuck";
    else {
        *error = QStringLiteral("usage: actuator silent|answer|stuck|free");
        return;
    }
    instrument.actuator.setFaults(faults);
}

void temperature(SimInstrument& instrument, const QList<QByteArray>& words, QString* error)
{
    // There must be at least the board word and one more word.
    if (words.size() < 3) {
        *error = QStringLiteral("usage: temp io|motor VALUES..., temp io|motor silent|answer");
        return;
    }
    SimTemperatures* sensors = temperaturesOf(instrument, words[1], error);
    if (!sensors)
        return;
    // A lone "silent" or "answer" switches the board's replies to temperature queries. It is not
    // taken as a reading.
    if (words.size() == 3 && (words[2] == "silent" || words[2] == "answer")) {
        sensors->setSilent(words[2] == "silent");
        return;
    }
    std::vector<uint16_t> values;
    // Readings start at the third word. Any word that fails to parse returns before setReadings,
    // so the board keeps its old readings.
    for (qsizetype i = 2; i < words.size(); ++i) {
        uint16_t value = 0;
        if (!SimCommands::number(words[i], &value, error))
            return;
        values.push_back(value);
    }
    // setReadings refuses a list whose length differs from the board's. The error quotes the
    // board's own count: "temp io 70" answers "the io board reports 2 temperatures", since the
    // instrument gives the I/O board two readings and the motor board four.
    if (!sensors->setReadings(values))
        *error = QStringLiteral("the %1 board reports %2 temperatures")
                     .arg(QString::fromUtf8(words[1]))
                     .arg(sensors->readings().size());
}

void alarm(SimInstrument& instrument, const QList<QByteArray>& words, QString* error)
{
    uint16_t sensor = 0;
    uint16_t value = 0;
    if (words.size() != 4) {
        *error = QStringLiteral("usage: alarm io|motor SENSOR TEMP");
        return;
    }
    SimTemperatures* sensors = temperaturesOf(instrument, words[1], error);
    // The && chain stops at the first step that fails, and that step has already set the error.
    // The alarm is sent only when the board and both numbers are valid.
    if (sensors && SimCommands::number(words[2], &sensor, error) && SimCommands::number(words[3], &value, error))
        sensors->sendAlarm(sensor, value);
}

// Rows that share a name point at the same handler and differ only in their help text, so each
// form of a command gets its own help line.
const InstrumentCommand COMMANDS[] = {
    {"eeprom", {"eeprom read|write silent|answer", "requests of that kind go unanswered / are answered again"}, eeprom},
    {"eeprom", {"eeprom short N|off", "read replies carry at most N data bytes / all of them"}, eeprom},
    {"actuator", {"actuator silent|answer|stuck|free", "commands unanswered / answered; moves stop half way / finish"}, actuator},
    {"temp", {"temp io INTAKE EXHAUST", "the I/O board's readings (1024: no reading)"}, temperature},
    {"temp", {"temp motor INTAKE EXHAUST FET SUPPLY", "the motor board's readings"}, temperature},
    {"temp", {"temp io|motor silent|answer", "temperature queries go unanswered / are answered again"}, temperature},
    {"alarm", {"alarm io|motor SENSOR TEMP", "sends a temperature alarm"}, alarm},
};

}  // namespace

// Dispatch for this table is left to runInstrumentCommand.
bool execute(SimInstrument& instrument, const QByteArray& line, QString* error)
{
    return runInstrumentCommand(COMMANDS, instrument, line, error);
}

void appendHelp(QByteArray& out)
{
    appendTableHelp(out, COMMANDS);
}

}  // namespace SimDeviceCommands
