// The instrument's run count and serial number, mirrored in the I/O board's EEPROM.
#include "machine/SystemInfo.h"

#include "Log.h"
#include "Tools.h"

SystemInfo::SystemInfo(const QString&, QString& serialNumber_)
    : serialNumber(serialNumber_),
      writeRequest(QStringLiteral("write"), Eeprom::WRITE_EEPROM),
      readRequest(QStringLiteral("read"), Eeprom::READ_EEPROM),
      infoRequest(QStringLiteral("info"), Eeprom::INFO_EEPROM)
{
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

SystemInfo::~SystemInfo() = default;

void SystemInfo::setLink(PacketLink* link)
{
    LOG_TRACE_BEGIN();
    // Each request gets the same link and registers its receiver; this must come before get or
    // put.
    for (Eeprom* request : {&writeRequest, &readRequest, &infoRequest}) {
        request->link = link;
        request->init();
    }
    LOG_TRACE_END();
}

void SystemInfo::init()
{
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

// The count is stored little-endian in bytes 0 and 1 (300 becomes 0x2C, 0x01), the serial's local
// 8-bit text is cut to SERIAL_BYTES and written from byte 2, and the remaining bytes are zero.
QByteArray SystemInfo::record(uint16_t count, const QString& serial)
{
    QByteArray bytes(RECORD_BYTES, '\0');
    bytes[0] = char(count & 0xff);
    bytes[1] = char(count >> 8);
    const QByteArray text = serial.toLocal8Bit().left(SERIAL_BYTES);
    std::copy(text.begin(), text.end(), bytes.begin() + 2);
    return bytes;
}

int SystemInfo::get()
{
    LOG_TRACE_BEGIN();
    // The read buffer is sized to the record before the request is sent.
    readRequest.resizeBuffer(RECORD_BYTES);
    // Every path returns 1, so a successful read shows only in m_countRead.
    if (!readRequest.probe())
        return 1;
    QByteArray data;
    {
        std::lock_guard locker(readRequest.bufferLock);
        // A copy of its own: the link's thread replaces the buffer with each reply, and bytes shared
        // with it would be released on that thread while this one still reads them.
        if (readRequest.replyCount >= RECORD_BYTES)
            data = QByteArray(readRequest.buffer.constData(), RECORD_BYTES);
    }
    if (data.size() < RECORD_BYTES) {
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("run count not read: the reply holds fewer than %1 bytes")
                                         .arg(RECORD_BYTES));
        return 1;
    }
    runCount = uint16_t(uint8_t(data.at(0)) | (uint8_t(data.at(1)) << 8));
    // Increments kept while the count was unknown are added once, to the first count read, and
    // then written back: a stored 41 with two pending runs becomes 43.
    const uint16_t pending = m_countRead ? 0 : m_pendingIncrements;
    m_countRead = true;
    m_pendingIncrements = 0;
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1")
                               .arg(QStringLiteral("runcount, serialNumber = %1, %2").arg(runCount).arg(serialNumber)));
    if (pending != 0) {
        // uint16_t arithmetic wraps, so 65535 plus 1 gives 0.
        runCount = uint16_t(runCount + pending);
        LOG_CON_FILE(LogLevel::INFO, QStringLiteral("%1 runs counted before the first read added: runcount = %2")
                                         .arg(pending)
                                         .arg(runCount));
        put();
    }
    return 1;
}

bool SystemInfo::put()
{
    LOG_TRACE_BEGIN();
    const QByteArray bytes = record(runCount, serialNumber);
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(binToHexStr(bytes.constData() + 2, SERIAL_BYTES)));
    writeRequest.setBuffer(bytes);
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("1 sizeof(sysInfo) = %1").arg(RECORD_BYTES)));
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(binToHexStr(bytes.constData(), 2)));
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("buffer.size() =  %1").arg(bytes.size())));
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(binToHexStr(bytes.constData(), short(bytes.size()))));
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(binToHexStr(bytes.constData(), 2)));
    LOG_TRACE_END();
    // The result is whether the write request went through.
    return writeRequest.probe();
}

bool SystemInfo::incrementRunCount()
{
    // The stored count must be known before it is overwritten.
    if (!m_countRead)
        get();
    // When the read failed, this local value is replaced at the first successful read, which adds
    // the kept runs instead.
    runCount = uint16_t(runCount + 1);
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("runcount = %1").arg(runCount)));
    // Nothing is written until the stored count is known, so the EEPROM count is never overwritten
    // with a value that was not read from it.
    if (!m_countRead) {
        ++m_pendingIncrements;
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("run count not read yet: %1 runs kept until it is")
                                         .arg(m_pendingIncrements));
        return false;
    }
    return put();
}
