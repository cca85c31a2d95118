// Installs a machine singleton for one test: a configuration and whatever members the test sets.
#pragma once

#include "Oxel.h"

// While it lives, Oxel::Instance() returns its instance, whose members are null until the test
// sets them (oxel().lamp = &lamp); before and after, the singleton is as it was, and the instance
// with the members set goes with the object. The test owns the configuration and the devices.
class OxelTestInstance {
public:
    explicit OxelTestInstance(Config* config = nullptr) : previous(Oxel::m_pInstance), instance(config)
    {
        Oxel::m_pInstance = &instance;
    }
    ~OxelTestInstance() { Oxel::m_pInstance = previous; }
    OxelTestInstance(const OxelTestInstance&) = delete;
    OxelTestInstance& operator=(const OxelTestInstance&) = delete;

    Oxel& oxel() { return instance; }
    // The instance installed now, without building one as Oxel::Instance() would.
    static Oxel* installed() { return Oxel::m_pInstance; }

private:
    Oxel* previous;
    Oxel instance;
};
