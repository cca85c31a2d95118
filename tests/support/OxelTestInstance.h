// Installs a machine singleton that holds only a configuration, for the life of the object.
#pragma once

#include "Oxel.h"

// While it lives, Oxel::Instance() returns an instance holding `config`; before and after, the
// singleton is as it was. The test owns the configuration.
class OxelTestInstance {
public:
    explicit OxelTestInstance(Config* config) : previous(Oxel::m_pInstance), instance(config)
    {
        Oxel::m_pInstance = &instance;
    }
    ~OxelTestInstance() { Oxel::m_pInstance = previous; }
    OxelTestInstance(const OxelTestInstance&) = delete;
    OxelTestInstance& operator=(const OxelTestInstance&) = delete;

private:
    Oxel* previous;
    Oxel instance;
};
