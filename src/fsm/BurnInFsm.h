// The centrifuge burn-in's values that other machines reach.
#pragma once

#include <QString>

// The centrifuge burn-in. Its label correction is recorded after every label check of a cycle;
// the label check sets it to 0 when it accepts the label while the burn-in mode is on.
class BurnInFsm {
public:
    // Encoder counts; 0 at program start.
    static inline int encoderCorrection = 0;

    // The burn-in output folder, ending in "/": the internal USB path, the machine serial number,
    // "_VJ/". Empty until formed; nothing creates the folder.
    static inline QString BURN_PATH;

    // Forms BURN_PATH from the machine record's serial number. The serial number names files and
    // folders, so one that is empty or not already a safe file name is refused: it is logged,
    // BURN_PATH is left empty and false returned, and the caller takes its failure path.
    static bool formBurnPath(const QString& serialNumber);
};
