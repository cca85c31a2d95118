// The length check a receiver makes before it reads a packet's payload words.
#pragma once

#include <QString>

struct Packet;

// True when `packet` carries at least `bytes` payload bytes. Otherwise logs, on the console and
// in the log file, that `receiver` dropped the short packet, and returns false.
bool payloadHolds(const Packet* packet, int bytes, const QString& receiver);
