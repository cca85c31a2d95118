// The instrument keys: the base of the two key devices and the key table they share.
#include "machine/OxelButtons.h"

#include "Log.h"
#include "machine/link/PacketLink.h"

#include <iterator>

namespace {
// Indexed by code - 1.
const OxelButtons::Key KEYS[] = {
    {"ESCAPE", ESCAPE, Qt::Key_Escape},
    {"UP_BUTTON", UP_BUTTON, Qt::Key_Up},
    {"DOWN_BUTTON", DOWN_BUTTON, Qt::Key_Down},
    {"ENTER_BUTTON", ENTER_BUTTON, Qt::Key_Return},
    {"BUMPER_BAR", BUMPER_BAR, 0},
    {"RUN_BUTTON", RUN_BUTTON, 0},
};
}  // namespace

const OxelButtons::Key* OxelButtons::keyFor(unsigned code)
{
    if (code < 1 || code > std::size(KEYS))
        return nullptr;
    return &KEYS[code - 1];
}

OxelButtons::OxelButtons(const QString& name_) : name(name_) {}

void OxelButtons::registerMessageType()
{
    qRegisterMetaType<e_msg>("e_msg");
    if (!QMetaType::fromName("e_msg").isValid())
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("FAILED to register e_msg"));
}

void OxelButtons::emitKey(const Key& key)
{
    emit oxelButton_event(key.message);
    if (key.keyCode != 0)
        emit keypress(key.keyCode);
}
