// The choice of the I/O board's key device by the board's software version.
#pragma once

#include <QString>

class OxelButtons;

// A new key device named "IObutt" for an I/O board with the software version `versionText`
// ("%d.%02d"): the key-code device (906) below Oxel::IO_BOARD_NEW_INTERFACE_SW_VERSION, else the
// key id and state device (961). Versions compare as numbers; a board that gave none reads 0.00.
OxelButtons* createIoBoardButtons(const QString& versionText);
