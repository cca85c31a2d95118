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
        QFile file(root.makeDir(QStringLiteral("/root/config")) + QStringLiteral("/configout.xml"));
        if (file.open(QIODevice::WriteOnly))
            file.write("<config>\n" + elements + "</config>\n");
        file.close();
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
