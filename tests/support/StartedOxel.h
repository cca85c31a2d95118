// The machine singleton built by the instrument's own start-up, for one test.
#pragma once

#include "Oxel.h"
#include "machine/config/Config.h"

// Builds the singleton through Oxel::Instance() as the program does, against whatever boards and
// files the test has laid under its path root; deletes it at the end and puts back the instance
// that was installed before.
class StartedOxel {
public:
    StartedOxel() : previous(Oxel::m_pInstance)
    {
        Oxel::m_pInstance = nullptr;
        instance = Oxel::Instance();
    }
    ~StartedOxel()
    {
        // The configuration's tokens are shared by every configuration object.
        instance->config->clean();
        Config::configFileList = nullptr;
        delete instance;
        Oxel::m_pInstance = previous;
    }
    StartedOxel(const StartedOxel&) = delete;
    StartedOxel& operator=(const StartedOxel&) = delete;

    Oxel& oxel() { return *instance; }

private:
    Oxel* previous;
    Oxel* instance;
};
