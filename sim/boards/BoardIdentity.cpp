// What a simulated board says about itself when the program asks for its board information.
#include "boards/BoardIdentity.h"

namespace {
void appendWord(QByteArray* bytes, uint16_t word)
{
    bytes->append(char(word & 0xff));
    bytes->append(char(word >> 8));
}
}  // namespace

QByteArray BoardIdentity::replyPayload() const
{
    QByteArray payload;
    appendWord(&payload, boardId);
    appendWord(&payload, swVersion);
    if (extended) {
        appendWord(&payload, extWord);
        payload.append(reinterpret_cast<const char*>(extBlock.data()), qsizetype(extBlock.size()));
        payload.append(reinterpret_cast<const char*>(hardwareId.data()), qsizetype(hardwareId.size()));
    }
    return payload;
}
