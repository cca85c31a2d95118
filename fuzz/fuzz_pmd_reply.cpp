// libFuzzer target: the motion chip reply parser of single commands and of a batch.
#include "machine/motor/motorpmd/PmdBatchCommand.h"
#include "machine/motor/motorpmd/PmdCommands.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Aborting makes libFuzzer report the input as a crash, so every failed check below is kept as a
// finding.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Feeds `bytes` to `command` in pieces as a serial read would deliver them: a parse that asks
// for more consumes nothing, one that ends consumes its reply exactly.
void parseInPieces(PmdCommand& command, const QByteArray& bytes, size_t piece)
{
    QByteArray buffer;
    qsizetype offset = 0;
    command.compose("fuzz");
    // The bytes arrive `piece` at a time, and parse runs after each arrival on all that is still
    // unconsumed, as it would after each serial read.
    while (offset < bytes.size()) {
        buffer.append(bytes.mid(offset, qsizetype(piece)));
        // The last piece may be shorter, since mid returns only what is left; an offset past the
        // end ends the loop.
        offset += qsizetype(piece);
        const qsizetype before = buffer.size();
        const int more = command.parse(buffer, "fuzz");
        // Parse answers 0 when the reply is complete and 1 when it needs more bytes; it may
        // consume from the buffer but never adds to it.
        check(more == 0 || more == 1);
        check(buffer.size() <= before);
        if (more == 0)
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte sets the piece size from 1 to 8 and is not part of the reply: a first byte of
    // 13 gives 13 % 8 + 1 = 6 bytes per read.
    const size_t piece = size_t(data[0] % 8) + 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    PmdGetActualPosition position;
    parseInPieces(position, bytes, piece);
    if (!position.failed() && bytes.size() >= 6 && bytes[0] == 0) {
        const int32_t expected = int32_t(uint32_t(uint8_t(bytes[2])) << 24 | uint32_t(uint8_t(bytes[3])) << 16
                                         | uint32_t(uint8_t(bytes[4])) << 8 | uint8_t(bytes[5]));
        check(position.value == expected);
    }
    PmdGetEventStatus status;
    parseInPieces(status, bytes, piece);
    if (!status.failed() && bytes.size() >= 4 && bytes[0] == 0)
        check((uint32_t(status.value) >> 16) == 0xFFFF);

    PmdUpdate update;
    PmdGetTime time;
    PmdGetActivityStatus activity;
    PmdCmd2Byte raw(0x12, 0xC0, 0x00);
    // The batch answers its four commands in turn; index() stays from 0 to 4, and a batch that
    // ends before reaching 4 must report itself failed.
    PmdBatchCommand batch{&update, &time, &activity, &raw};
    batch.compose("fuzz");
    QByteArray buffer;
    for (qsizetype offset = 0; offset < bytes.size(); offset += qsizetype(piece)) {
        buffer.append(bytes.mid(offset, qsizetype(piece)));
        const int more = batch.parse(buffer, "fuzz");
        check(batch.index() >= 0 && batch.index() <= 4);
        if (more == 0) {
            check(batch.failed() == (batch.index() < 4));
            break;
        }
    }
    return 0;
}
