// One instruction to the motion chip: its frame, its checksum and the parse of the chip's reply.
#pragma once

#include <QByteArray>

#include <cstdint>

// A chip command. The frame is 00, checksum, 00, opcode, then the command's data (big-endian);
// the reply is a status byte (0 success), a checksum the program does not check, then the
// command's reply data. Concrete commands fix opcode and lengths and add setters for the data.
class PmdCommand {
public:
    // The frame 00 00 00 opcode followed by `dataBytes` zero bytes; `replyBytes` of reply data.
    PmdCommand(int opcode, int dataBytes, int replyBytes);
    virtual ~PmdCommand() = default;

    virtual bool failed() const { return failedFlag; }
    // Clears the failed flag, writes the checksum and returns the frame to send.
    virtual QByteArray compose(const char* name);
    // Consumes this command's reply from the front of `buffer`: 1 while bytes are missing (nothing
    // consumed), 0 once the reply was taken, successful or not.
    virtual int parse(QByteArray& buffer, const char* name);
    // No complete reply in time: the command fails.
    virtual void timedout(const char* name);

    // Big-endian data at a frame position (data starts at 4); the frame grows when needed.
    void setat(int position, int v);
    void setat(int position, short v);
    void setat(int position, signed char v);

    const QByteArray& bytes() const { return frame; }
    int replyLength() const { return replyBytes; }

    // The reply data of the last exchange, as a 32-bit word: a 2-byte reply has its upper 16 bits
    // set, a command without reply data keeps -1.
    int32_t value = -1;

protected:
    // An empty frame (a batch of other commands).
    PmdCommand() = default;

    QByteArray frame;
    bool failedFlag = false;

private:
    // 2 status and checksum bytes plus the reply data.
    int replyBytes = 0;
};

// The two's complement of the 8-bit sum of `bytes`: the value that makes the whole sum 0.
uint8_t pmdChecksum(const QByteArray& bytes);
