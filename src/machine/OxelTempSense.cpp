// The instrument's temperatures: queried from the boards, checked against the limits.
#include "machine/OxelTempSense.h"

#include "Log.h"
#include "Oxel.h"
#include "machine/BoardCommand.h"
#include "machine/FaultHandler.h"
#include "machine/link/Packet.h"
#include "machine/link/PacketLink.h"
#include "machine/link/PacketPayload.h"

#include <QDateTime>

#include <cstring>

namespace {
constexpr int TEMPERATURE_ALARM_FAULT = 285;
// 419, 601 and 602 also appear in the I/O board's global-error table.
constexpr int EXHAUST_FAILURE = 419;
constexpr int TOO_HOT = 601;
constexpr int TOO_COLD = 602;
// Exhaust readings above this, other than 1024, are not plausible.
constexpr int EXHAUST_PLAUSIBLE_MAX = 200;

// The payload must hold the record less its 4-byte header of type and length: the 8-byte I/O reply
// needs 4 payload bytes.
template <typename Record>
bool readRecord(const Packet* packet, Record* record, const QString& receiver)
{
    if (!payloadHolds(packet, int(sizeof(Record)) - 4, receiver))
        return false;
    std::memcpy(record, packet, sizeof(Record));
    return true;
}
}  // namespace

OxelTempSense::OxelTempSense(const QString& name_)
    : name(name_), secondsNow([] { return QDateTime::currentSecsSinceEpoch(); })
{
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

OxelTempSense::~OxelTempSense()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
}

bool OxelTempSense::init()
{
    LOG_TRACE_BEGIN();
    // Never freed: the links may hand it a packet as long as they live.
    recipient = new OxelTempSenseRecipient(this);
    QList<int> types{QUERY_TEMPERATURE, TEMPERATURE_ALARM};
    if (link)
        link->setHandler(recipient, &types);
    else
        for (PacketLink* each : std::as_const(links))
            each->setHandler(recipient, &types);
    // lastQuery is set back one interval, so the first slice_1Hz after init sends a query.
    lastQuery = secondsNow() - SENSE_INTERVAL;
    LOG_TRACE_END();
    return true;
}

void OxelTempSense::slice_1Hz()
{
    const int64_t now = secondsNow();
    // A query at 100 s allows the next at 120 s or later.
    if (now - lastQuery < SENSE_INTERVAL)
        return;
    lastQuery = now;
    DPRINTF(LOG_LEVEL, ": %s: send query\n", CSTR(name));
    // A single link, when set, takes precedence; the list is queried only when it is null.
    if (link) {
        BoardCommand::send(link, QUERY_TEMPERATURE);
        return;
    }
    for (PacketLink* each : std::as_const(links))
        BoardCommand::send(each, QUERY_TEMPERATURE);
}

void OxelTempSense::OxelTempSenseRecipient::receive(int linkId, const Packet* packet)
{
    LOG_CON(LOG_LEVEL, QStringLiteral("packet type = %1").arg(packet->type, 0, 16));
    // The link id chooses the shape of a 907 reply; a 907 from any other link is ignored.
    if (packet->type == QUERY_TEMPERATURE && linkId == Oxel::ioBoardId) {
        QueryTemperatureResponsePacket reply;
        if (readRecord(packet, &reply, m_owner->name))
            processSioQueryTemperature(&reply);
    } else if (packet->type == QUERY_TEMPERATURE && linkId == Oxel::juxMotorBoardId) {
        QueryTemperatureResponse2Packet reply;
        if (readRecord(packet, &reply, m_owner->name))
            processMotorQueryTemperature(&reply);
    } else if (packet->type == TEMPERATURE_ALARM) {
        TemperatureAlarmPacket alarm;
        if (readRecord(packet, &alarm, m_owner->name))
            processTemperatureAlarm(&alarm);
    }
}

void OxelTempSense::OxelTempSenseRecipient::processSioQueryTemperature(const QueryTemperatureResponsePacket* packet)
{
    DPRINTF(LOG_LEVEL, ": intake/exhaust = %d/%d\n", packet->intake, packet->exhaust);
    const int intake = packet->intake;
    const int exhaust = packet->exhaust;
    m_owner->intake = intake;
    m_owner->exhaust = exhaust;
    // The values are stored either way, but the limits are checked only when both readings are
    // present.
    if (intake != NO_READING && exhaust != NO_READING) {
        const QString values = QStringLiteral("intake|exhaust = %1|%2").arg(intake).arg(exhaust);
        // Intake 80 with exhaust 250 exceeds 113 with exhaust above 200, giving 419; exhaust 120
        // gives 601. The cold check is separate, so intake 50 with exhaust 120 raises both 601 and
        // 602.
        if (intake > TEMPERATURE_ULIMIT || exhaust > TEMPERATURE_ULIMIT)
            reportFault(e_fault(exhaust > EXHAUST_PLAUSIBLE_MAX ? EXHAUST_FAILURE : TOO_HOT), values + LOC_FULL);
        if (intake < TEMPERATURE_LLIMIT || exhaust < TEMPERATURE_LLIMIT)
            reportFault(e_fault(TOO_COLD), values + LOC_FULL);
    }
    // Emitted on the link's thread, even when a value is 1024.
    emit m_owner->temp_update(intake, exhaust);
    DPRINTF(LOG_LEVEL, ": intake/exhaust = %d/%d\n", intake, exhaust);
}

void OxelTempSense::OxelTempSenseRecipient::processMotorQueryTemperature(const QueryTemperatureResponse2Packet* packet)
{
    DPRINTF(LOG_LEVEL, ": intake/exhaust = %d/%d  fet/supply = %d/%d\n", packet->intake, packet->exhaust,
            packet->fet, packet->supply);
    m_owner->fet = packet->fet;
    m_owner->supply = packet->supply;
    // fet and supply take the two places that the I/O reply fills with intake and exhaust.
    emit m_owner->temp_update(packet->fet, packet->supply);
}

void OxelTempSense::OxelTempSenseRecipient::processTemperatureAlarm(const TemperatureAlarmPacket* packet)
{
    // Every alarm raises the fault, whatever its temperature.
    reportFault(e_fault(TEMPERATURE_ALARM_FAULT),
                QStringLiteral("sensor = %1, temp = %2").arg(packet->sensor).arg(packet->temperature) + LOC_FULL);
}
