// One instruction to the motion chip: its frame, its checksum and the parse of the chip's reply.
#include "machine/motor/motorpmd/PmdCommand.h"

#include "Log.h"

namespace {
// Byte 1 of the frame holds the checksum.
constexpr int CHECKSUM_POSITION = 1;
// A reply starts with a status byte and a checksum byte.
constexpr int STATUS_AND_CHECKSUM = 2;
}  // namespace

uint8_t pmdChecksum(const QByteArray& bytes)
{
    unsigned sum = 0;
    for (const char byte : bytes)
        sum += uint8_t(byte);
    // Negating the sum makes all bytes, checksum included, add to 0 mod 256: for 00 00 00 37 the
    // sum is 0x37 and the checksum is 0xC9.
    return uint8_t(-sum);
}

PmdCommand::PmdCommand(int opcode, int dataBytes, int replyBytes_)
    : frame(4 + dataBytes, '\0'), replyBytes(replyBytes_ + STATUS_AND_CHECKSUM)
{
    frame[3] = char(opcode & 0xff);
}

QByteArray PmdCommand::compose(const char*)
{
    failedFlag = false;
    // The old checksum is zeroed first so it does not enter the new sum.
    frame[CHECKSUM_POSITION] = 0;
    frame[CHECKSUM_POSITION] = char(pmdChecksum(frame));
    return frame;
}

int PmdCommand::parse(QByteArray& buffer, const char*)
{
    if (buffer.size() < STATUS_AND_CHECKSUM)
        return 1;
    if (buffer[0] != 0) {
        failedFlag = true;
        // On a nonzero status only the status and checksum bytes are removed.
        buffer.remove(0, STATUS_AND_CHECKSUM);
        return 0;
    }
    if (buffer.size() < replyBytes)
        return 1;
    failedFlag = false;
    // Starting from all ones keeps the upper bits set when the reply has fewer than 4 data bytes:
    // data 12 34 gives 0xFFFF1234.
    uint32_t word = 0xffffffffu;
    for (int i = STATUS_AND_CHECKSUM; i < replyBytes; ++i)
        word = (word << 8) | uint8_t(buffer[i]);
    value = int32_t(word);
    buffer.remove(0, replyBytes);
    return 0;
}

void PmdCommand::timedout(const char* name)
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    failedFlag = true;
}

void PmdCommand::setat(int position, int v)
{
    if (frame.size() < position + 4)
        frame.resize(position + 4, '\0');
    for (int i = 0; i < 4; ++i)
        frame[position + i] = char(uint32_t(v) >> (24 - 8 * i));
}

void PmdCommand::setat(int position, short v)
{
    if (frame.size() < position + 2)
        frame.resize(position + 2, '\0');
    frame[position] = char(uint16_t(v) >> 8);
    frame[position + 1] = char(uint16_t(v) & 0xff);
}

void PmdCommand::setat(int position, signed char v)
{
    if (frame.size() < position + 1)
        frame.resize(position + 1, '\0');
    frame[position] = char(v);
}
