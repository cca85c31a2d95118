// The cooling fan on the I/O board.
#pragma once

#include <QString>

class PacketLink;

// Switches the fan with packet 908; receives nothing.
class OxelFan {
public:
    static constexpr int FAN_COMMAND = 908;

    explicit OxelFan(const QString& name);
    virtual ~OxelFan();
    OxelFan(const OxelFan&) = delete;
    OxelFan& operator=(const OxelFan&) = delete;

    virtual bool init();
    // Sends 1 (on) or 0 (off), then keeps the setting.
    void set(bool on);
    void on() { set(true); }
    void off() { set(false); }
    // Called ten times a second by the service loop; the fan needs nothing.
    void slice_10Hz() {}

    QString name;
    // Set by the creator before init().
    PacketLink* link = nullptr;
    // The last setting sent.
    bool fanOn = false;
};
