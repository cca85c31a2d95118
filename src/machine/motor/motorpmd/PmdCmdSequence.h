// A list of chip commands sent one after another, each waiting for its reply.
#pragma once

#include <QList>

#include <atomic>
#include <initializer_list>

class PmdCommand;

// The commands in sending order (not owned), a cursor and the failed flag the serial link sets
// when it gives a command up.
class PmdCmdSequence {
public:
    PmdCmdSequence() = default;
    explicit PmdCmdSequence(std::initializer_list<PmdCommand*> commands);

    // Appends to the commands already held.
    void init(std::initializer_list<PmdCommand*> commands);
    // Clears the failed flag and returns the first command (null for an empty list).
    PmdCommand* first();
    // The command after the last one returned, or null at the end.
    PmdCommand* next();
    bool failed() const { return failedFlag.load(); }
    void setFailed() { failedFlag.store(true); }

    const QList<PmdCommand*>& commands() const { return list; }

private:
    QList<PmdCommand*> list;
    int cursor = 0;
    // Set on the link's thread, read on the main thread.
    std::atomic<bool> failedFlag{false};
};
