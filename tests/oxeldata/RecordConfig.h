// A configuration read from a file under the test's path root, for the records' tests.
#pragma once

#include "machine/FaultHandler.h"
#include "machine/config/Config.h"
#include "support/ScopedRoot.h"

#include <QFile>

#include <gtest/gtest.h>

// Loads `body` (the elements inside the root) as the configuration; empties it again at the end.
class RecordConfig {
public:
    explicit RecordConfig(const ScopedRoot& root) : root(root) {}
    ~RecordConfig() { reset(); }

    void load(const QByteArray& body)
    {
        reset();
        QFile file(root.makeDir(QStringLiteral("/root/config")) + QStringLiteral("/configout.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<config>\n" + body + "</config>\n");
        file.close();
        Config().init(Config::programSources());
    }

    Config config;

private:
    static void reset()
    {
        Config().clean();
        Config::dirty = 0;
        Config::configFileList = nullptr;
        FaultHandler::Instance()->clear_fault();
    }

    const ScopedRoot& root;
};
