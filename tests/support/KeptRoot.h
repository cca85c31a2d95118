// Holds every test to leaving the process's path root as it found it.
#pragma once

#include "platform/PathRoot.h"

#include <QByteArray>
#include <QString>

#include <string>

#include <gtest/gtest.h>

// The process's path root and OXEL_ROOT as they were when this was made.
struct SavedRoot {
    QString root = PathRoot::root();
    bool hadVariable = qEnvironmentVariableIsSet("OXEL_ROOT");
    QByteArray variable = qgetenv("OXEL_ROOT");

    bool operator==(const SavedRoot&) const = default;
    // Puts both back.
    void restore() const
    {
        if (hadVariable)
            qputenv("OXEL_ROOT", variable);
        else
            qunsetenv("OXEL_ROOT");
        PathRoot::setRoot(root.isEmpty() ? QStringLiteral("/") : root);
    }
};

// A test that ends with the path root or OXEL_ROOT other than they were at its start fails, naming
// both, and they are put back: the tests after it in the same program (a shard runs many) would
// otherwise read and write under a root that is not theirs, the host's "/" among them.
class KeptRoot : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { found = SavedRoot(); }

    // Called before the result printer's own end of the test, so the failure counts for this test.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        const SavedRoot left{};
        if (left == found)
            return;
        ADD_FAILURE() << "the test left the path root " << describe(left.root) << " (it found " << describe(found.root)
                      << ") and OXEL_ROOT " << describe(left.hadVariable, left.variable) << " (it found "
                      << describe(found.hadVariable, found.variable) << ")";
        found.restore();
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

    SavedRoot found;
};
