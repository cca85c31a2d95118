// Holds every test to leaving the process's path root as it found it.
#pragma once

#include "platform/PathRoot.h"

#include <QByteArray>
#include <QString>

#include <string>

#include <gtest/gtest.h>

// A test that ends with the path root or OXEL_ROOT other than they were at its start fails, naming
// both, and they are put back: the tests after it in the same program (a shard runs many) would
// otherwise read and write under a root that is not theirs, the host's "/" among them.
class KeptRoot : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        root = PathRoot::root();
        hadVariable = qEnvironmentVariableIsSet("OXEL_ROOT");
        variable = qgetenv("OXEL_ROOT");
    }

    // Called before the result printer's own end of the test, so the failure counts for this test.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        const QString rootAfter = PathRoot::root();
        const bool hasVariable = qEnvironmentVariableIsSet("OXEL_ROOT");
        const QByteArray variableAfter = qgetenv("OXEL_ROOT");
        if (rootAfter == root && hasVariable == hadVariable && variableAfter == variable)
            return;
        ADD_FAILURE() << "the test left the path root " << describe(rootAfter) << " (it found " << describe(root)
                      << ") and OXEL_ROOT " << describe(hasVariable, variableAfter) << " (it found "
                      << describe(hadVariable, variable) << ")";
        if (hadVariable)
            qputenv("OXEL_ROOT", variable);
        else
            qunsetenv("OXEL_ROOT");
        PathRoot::setRoot(root.isEmpty() ? QStringLiteral("/") : root);
    }

private:
    static std::string describe(const QString& pathRoot)
    {
        return "\"" + (pathRoot.isEmpty() ? std::string("/") : pathRoot.toStdString()) + "\"";
    }
    static std::string describe(bool set, const QByteArray& value)
    {
        return set ? "\"" + value.toStdString() + "\"" : std::string("unset");
    }

    QString root;
    bool hadVariable = false;
    QByteArray variable;
};
