// Several chip commands written at once, their replies parsed in order.
#pragma once

#include "machine/motor/motorpmd/PmdCommand.h"

#include <QList>

#include <initializer_list>

// The member frames concatenated into one write; the replies are parsed member by member, and
// the first member that fails fails the batch and stops the parse.
class PmdBatchCommand : public PmdCommand {
public:
    explicit PmdBatchCommand(std::initializer_list<PmdCommand*> members) : PmdBatchCommand(QList<PmdCommand*>(members)) {}
    explicit PmdBatchCommand(const QList<PmdCommand*>& members);

    QByteArray compose(const char* name) override;
    int parse(QByteArray& buffer, const char* name) override;
    void timedout(const char* name) override;

    // The member whose reply is parsed next (after a failure: the failed member).
    int index() const { return current; }
    const QList<PmdCommand*>& members() const { return list; }

private:
    QList<PmdCommand*> list;
    int current = 0;
};
