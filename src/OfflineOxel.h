// Installs a machine singleton with no instrument behind it, for as long as the object lives.
#pragma once

#include "Oxel.h"

// While it lives, Oxel::Instance() returns its instance, whose members are null until the owner
// sets them (oxel().lamp = &lamp); before and after, the singleton is as it was. Programs that
// draw the instrument's screens or run its code without an instrument (the LCD sheet tool, the
// tests) install one, so nothing builds the whole instrument by asking for the singleton. The
// owner keeps the configuration and the devices it sets.
class OfflineOxel {
public:
    explicit OfflineOxel(Config* config = nullptr) : previous(Oxel::m_pInstance), instance(config)
    {
        Oxel::m_pInstance = &instance;
    }
    ~OfflineOxel() { Oxel::m_pInstance = previous; }
    OfflineOxel(const OfflineOxel&) = delete;
    OfflineOxel& operator=(const OfflineOxel&) = delete;

    Oxel& oxel() { return instance; }
    // The instance installed now, without building one as Oxel::Instance() would.
    static Oxel* installed() { return Oxel::m_pInstance; }

private:
    Oxel* previous;
    Oxel instance;
};
