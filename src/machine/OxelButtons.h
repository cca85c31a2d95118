// The instrument keys: the base of the two key devices and the key table they share.
#pragma once

#include "fsm/FsmMessage.h"

#include <QObject>
#include <QString>

class PacketLink;
class PacketRecipient;

// A key device turns the key presses its board reports into a machine message and, for the four
// navigation keys, a Qt key code. The signals are emitted on the link's thread; receivers on the
// main thread get them queued, the message first.
class OxelButtons : public QObject {
    Q_OBJECT
public:
    // One key of the instrument, by the code the boards report (1 to 6).
    struct Key {
        const char* name;
        e_msg message;
        // 0 for the keys that have no Qt key code.
        uint keyCode;
    };
    // The key of a reported code, or null for a code outside 1 to 6.
    static const Key* keyFor(unsigned code);

    explicit OxelButtons(const QString& name);

    virtual void slice_4Hz() = 0;
    virtual bool init() = 0;
    virtual void setLink(PacketLink* link) = 0;

    QString name;

signals:
    void keypress(uint key);
    void oxelButton_event(e_msg msg);

protected:
    // Registers e_msg with Qt so that the signals can be queued; logs a failed registration.
    static void registerMessageType();
    // Emits the key's message, then its key code when it has one.
    void emitKey(const Key& key);
};
