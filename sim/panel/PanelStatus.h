// The instrument's state that the front panel shows beside the LCD, as one JSON object.
#pragma once

#include <QJsonObject>

struct PanelSources;

namespace PanelStatus {

// The lid and latch, what is in the rotor and where it stands, the boards' temperatures, the
// EEPROM's run count and the last frame the camera saved. The object changes only when one of them does, so a caller can send
// it on change only.
QJsonObject collect(const PanelSources& sources);

}  // namespace PanelStatus
