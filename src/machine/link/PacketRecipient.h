// The interface of every object that receives packets from a board link.
#pragma once

struct Packet;

// A receiver of board packets, registered with a PacketLink for the types it handles.
class PacketRecipient {
public:
    // Called on the link's thread for each packet of a registered type. `packet` is the link's
    // receive buffer, valid only during the call: copy what is needed and return promptly.
    virtual void receive(int linkId, const Packet* packet) = 0;

protected:
    // Receivers are never deleted through this interface.
    ~PacketRecipient() = default;
};
