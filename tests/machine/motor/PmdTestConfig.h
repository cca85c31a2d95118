// A configuration read from a few given elements, under a fresh path root.
#pragma once

#include "Oxel.h"
#include "machine/config/Config.h"
#include "support/ScopedRoot.h"

#include <QFile>

// Writes "configout.xml" with `elements` under the root's "/root/config" and reads it into the
// configuration; the configuration is emptied again at the end.
class PmdTestConfig {
public:
    explicit PmdTestConfig(const QByteArray& elements = QByteArray())
    {
        root.writeConfiguration(elements);
        config.init(Oxel::configFileList);
    }
    ~PmdTestConfig()
    {
        config.clean();
        Config::configFileList = nullptr;
    }
    PmdTestConfig(const PmdTestConfig&) = delete;
    PmdTestConfig& operator=(const PmdTestConfig&) = delete;

    ScopedRoot root;
    Config config;
};
