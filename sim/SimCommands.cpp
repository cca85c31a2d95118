// The simulator's commands for a person or a test, one line each.
#include "SimCommands.h"

#include "InstrumentCommand.h"
#include "SimDeviceCommands.h"
#include "SimInstrument.h"
#include "SimMemInfo.h"
#include "SimStorage.h"
#include "SimPrinterCommands.h"
#include "boards/SimReports.h"
#include "platform/SystemControlSim.h"
#include "platform/sim/SimFreeSpace.h"

#include <QHash>
#include <QList>

#include <optional>

namespace SimCommands {

bool number(const QByteArray& word, uint16_t* value, QString* error)
{
    bool ok = false;
    const uint parsed = word.toUInt(&ok, 0);
    if (!ok || parsed > 0xFFFF) {
        *error = QStringLiteral("not a number from 0 to 65535: %1").arg(QString::fromUtf8(word));
        return false;
    }
    *value = uint16_t(parsed);
    return true;
}

namespace {

// The console's key words and the report codes they send; the lookup matches bytes exactly, so
// "Up" is not a key.
const QHash<QByteArray, uint16_t> KEYS = {
    {"escape", SimReports::ESCAPE}, {"up", SimReports::UP},
    {"down", SimReports::DOWN},     {"enter", SimReports::ENTER},
    {"bumper", SimReports::BUMPER_BAR}, {"run", SimReports::RUN_BUTTON},
};

// The board named by `word`, or null (with `error` set).
SimBoard* boardNamed(SimInstrument& instrument, const QByteArray& word, QString* error)
{
    if (word == "io")
        return &instrument.io;
    // The io board always exists, while the motor board may be absent, so naming it can fail on
    // its own message.
    if (word == "motor") {
        if (instrument.motor)
            return instrument.motor.get();
        *error = QStringLiteral("no motor board");
        return nullptr;
    }
    *error = QStringLiteral("board must be io or motor: %1").arg(QString::fromUtf8(word));
    return nullptr;
}

void lid(SimInstrument& instrument, const QList<QByteArray>& words, QString* error)
{
    if (words.size() == 2 && words[1] == "open")
        instrument.lid.open();
    else if (words.size() == 2 && words[1] == "close")
        instrument.lid.close();
    else
        *error = QStringLiteral("usage: lid open|close");
}

void latch(SimInstrument& instrument, const QList<QByteArray>& words, QString* error)
{
    // "stick" makes the latch keep the lid shut and "free" lets it pop; any other word, or a
    // missing one, gets the usage text.
    if (words.size() == 2 && (words[1] == "stick" || words[1] == "free"))
        instrument.lid.setLatchSticks(words[1] == "stick");
    else
        *error = QStringLiteral("usage: latch stick|free");
}

void key(SimInstrument& instrument, const QList<QByteArray>& words, QString* error)
{
    // The press and release entries share this function; the first word decides which and is
    // echoed in the usage, so the error names the form typed.
    if (words.size() < 2 || words.size() > 3 || !KEYS.contains(words[1])) {
        *error = QStringLiteral("usage: %1 run|bumper|escape|up|down|enter [io|motor]").arg(QString::fromUtf8(words[0]));
        return;
    }
    // With no third word the key goes to the io board.
    SimBoard* board = boardNamed(instrument, words.size() == 3 ? words[2] : QByteArray("io"), error);
    if (board)
        SimReports::sendKey(*board, KEYS.value(words[1]), words[0] == "press");
}

void globalError(SimInstrument& instrument, const QList<QByteArray>& words, QString* error)
{
    uint16_t code = 0;
    if (words.size() != 3) {
        *error = QStringLiteral("usage: error io|motor CODE");
        return;
    }
    SimBoard* board = boardNamed(instrument, words[1], error);
    // The checks run left to right and stop at the first failure, so `error` keeps the board
    // message or the number message, never both.
    if (board && number(words[2], &code, error))
        SimReports::sendGlobalError(*board, code);
}

void version(SimInstrument& instrument, const QList<QByteArray>& words, QString* error)
{
    uint16_t value = 0;
    if (words.size() != 3) {
        *error = QStringLiteral("usage: version io|motor NUMBER");
        return;
    }
    SimBoard* board = boardNamed(instrument, words[1], error);
    if (!board || !number(words[2], &value, error))
        return;
    // The whole identity is read and written back with only swVersion replaced, so the board's
    // other identity fields are kept.
    BoardIdentity identity = board->identity();
    identity.swVersion = value;
    board->setIdentity(identity);
}

void acceleration(SimInstrument& instrument, const QList<QByteArray>& words, QString* error)
{
    uint16_t first = 0;
    uint16_t second = 0;
    if (words.size() != 4) {
        *error = QStringLiteral("usage: accel io|motor FIRST SECOND");
        return;
    }
    SimBoard* board = boardNamed(instrument, words[1], error);
    if (board && number(words[2], &first, error) && number(words[3], &second, error))
        SimReports::sendAcceleration(*board, first, second);
}

void memFree(SimInstrument&, const QList<QByteArray>& words, QString* error)
{
    bool ok = false;
    // A word count other than two leaves `ok` false and gives the usage; "memfree 2048" writes
    // 2048.
    const qint64 kb = words.size() == 2 ? words[1].toLongLong(&ok) : 0;
    if (!ok || kb < 0)
        *error = QStringLiteral("usage: memfree KB");
    else if (!SimMemInfo::write(kb))
        *error = QStringLiteral("memfree: cannot write /proc/meminfo under the root");
}

void interfaceAddress(SimInstrument&, const QList<QByteArray>& words, QString* error)
{
    if (words.size() != 3) {
        *error = QStringLiteral("usage: ipaddr INTERFACE ADDRESS|none");
        return;
    }
    // "none" passes an empty address to setInterfaceAddress.
    const QString address = words[2] == "none" ? QString() : QString::fromLatin1(words[2]);
    if (!SystemControlSim::setInterfaceAddress(QString::fromLatin1(words[1]), address))
        *error = QStringLiteral("ipaddr: needs an interface name of letters and digits and a dotted IPv4 address");
}

void stick(SimInstrument&, const QList<QByteArray>& words, QString* error)
{
    // A missing or extra word leaves the action empty, which matches none of the three and gives
    // the usage.
    const QByteArray action = words.size() == 2 ? words[1] : QByteArray();
    bool done = false;
    if (action == "in")
        done = SimStorage::stickIn();
    else if (action == "out")
        done = SimStorage::stickOut();
    else if (action == "pull")
        done = SimStorage::stickPull();
    else {
        *error = QStringLiteral("usage: stick in|out|pull");
        return;
    }
    if (!done)
        *error = QStringLiteral("stick %1: cannot change the files under the root").arg(QString::fromUtf8(action));
}

void freeSpace(SimInstrument&, const QList<QByteArray>& words, QString* error)
{
    // The folder must be an absolute path; "real" leaves `kb` empty, so the host's figure is used,
    // while a number must parse and not be negative: "/mnt 0" is taken, "/mnt -5" is refused.
    bool ok = words.size() == 3 && words[1].startsWith('/');
    std::optional<qint64> kb;
    if (ok && words[2] != "real") {
        kb = words[2].toLongLong(&ok);
        ok = ok && *kb >= 0;
    }
    if (!ok)
        *error = QStringLiteral("usage: freespace FOLDER KB|real");
    else if (!SimFreeSpace::set(QString::fromUtf8(words[1]), kb))
        *error = QStringLiteral("freespace: cannot write /sim/freespace under the root");
}

// The first entry whose name matches the first word runs, and help lists the entries in this
// order; press and release each have their own entry and help line but run the same function.
const InstrumentCommand COMMANDS[] = {
    {"lid", {"lid open|close", "opens or shuts the lid"}, lid},
    {"latch", {"latch stick|free", "the latch pulse leaves the lid shut / pops it again"}, latch},
    {"press", {"press KEY [io|motor]", "presses KEY: run, bumper, escape, up, down, enter"}, key},
    {"release", {"release KEY [io|motor]", "releases KEY"}, key},
    {"error", {"error io|motor CODE", "sends a global-error report"}, globalError},
    {"version", {"version io|motor NUMBER", "sets the board's software version times 100"}, version},
    {"accel", {"accel io|motor FIRST SECOND", "sends an accelerometer report"}, acceleration},
    {"memfree", {"memfree KB", "sets MemFree of the simulated /proc/meminfo"}, memFree},
    {"ipaddr", {"ipaddr INTERFACE ADDRESS|none", "sets the IPv4 address of a network interface"}, interfaceAddress},
    {"stick", {"stick in|out|pull", "USB stick mounted / taken out / pulled without unmounting"}, stick},
    {"freespace", {"freespace FOLDER KB|real", "free space reported for a mounted folder, or the host's"}, freeSpace},
};

}  // namespace

bool execute(SimInstrument& instrument, const QByteArray& line, QString* error)
{
    // The tables are tried in this order and the first that knows the name stops the search, so a
    // name here hides the same name in the device or printer commands.
    return runInstrumentCommand(COMMANDS, instrument, line, error) || SimDeviceCommands::execute(instrument, line, error) ||
           SimPrinterCommands::execute(instrument, line, error);
}

void appendHelp(QByteArray& out)
{
    // Help lists the tables in the same order in which execute tries them.
    appendTableHelp(out, COMMANDS);
    SimDeviceCommands::appendHelp(out);
    SimPrinterCommands::appendHelp(out);
}

}  // namespace SimCommands
