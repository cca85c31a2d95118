// The simulator's commands for a person or a test, one line each.
#include "SimCommands.h"

#include "SimDeviceCommands.h"
#include "SimInstrument.h"
#include "SimMemInfo.h"
#include "SimPrinterCommands.h"
#include "boards/SimReports.h"

#include <QHash>
#include <QList>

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
    if (words.size() == 2 && (words[1] == "stick" || words[1] == "free"))
        instrument.lid.setLatchSticks(words[1] == "stick");
    else
        *error = QStringLiteral("usage: latch stick|free");
}

void key(SimInstrument& instrument, const QList<QByteArray>& words, QString* error)
{
    if (words.size() < 2 || words.size() > 3 || !KEYS.contains(words[1])) {
        *error = QStringLiteral("usage: %1 run|bumper|escape|up|down|enter [io|motor]").arg(QString::fromUtf8(words[0]));
        return;
    }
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

void memFree(const QList<QByteArray>& words, QString* error)
{
    bool ok = false;
    const qint64 kb = words.size() == 2 ? words[1].toLongLong(&ok) : 0;
    if (!ok || kb < 0)
        *error = QStringLiteral("usage: memfree KB");
    else if (!SimMemInfo::write(kb))
        *error = QStringLiteral("memfree: cannot write /proc/meminfo under the root");
}

}  // namespace

bool execute(SimInstrument& instrument, const QByteArray& line, QString* error)
{
    const QList<QByteArray> words = line.simplified().split(' ');
    const QByteArray& command = words[0];
    if (command == "lid")
        lid(instrument, words, error);
    else if (command == "latch")
        latch(instrument, words, error);
    else if (command == "press" || command == "release")
        key(instrument, words, error);
    else if (command == "error")
        globalError(instrument, words, error);
    else if (command == "version")
        version(instrument, words, error);
    else if (command == "accel")
        acceleration(instrument, words, error);
    else if (command == "memfree")
        memFree(words, error);
    else
        return SimDeviceCommands::execute(instrument, line, error)
            || SimPrinterCommands::execute(instrument, line, error);
    return true;
}

}  // namespace SimCommands
