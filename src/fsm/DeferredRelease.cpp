// Keeps what a pool worker or the camera may still use until both are done with it.
#include "fsm/DeferredRelease.h"

#include "Log.h"
#include "machine/OxelCamera.h"

#include <algorithm>

DeferredRelease::Holding& DeferredRelease::Holding::afterCamera(OxelCamera* runningCamera)
{
    camera = runningCamera;
    return *this;
}

bool DeferredRelease::Holding::inUse() const
{
    if (camera && camera->isRunning())
        return true;
    return std::any_of(tasks.begin(), tasks.end(), [](const Task& task) { return !task.finished(); });
}

void DeferredRelease::Holding::waitUntilUnused()
{
    for (const Task& task : tasks) {
        try {
            task.wait();
        } catch (...) {
            // What the call threw matters no more: only its end was awaited.
        }
    }
    if (camera)
        camera->wait();
}

void DeferredRelease::Holding::releaseObjects()
{
    for (std::shared_ptr<void>& object : objects)
        object.reset();
    objects.clear();
}

DeferredRelease::~DeferredRelease()
{
    // A released object may hand over leftovers of its own: take the list out before releasing.
    while (!holdings.empty()) {
        std::vector<Holding> taken = std::move(holdings);
        holdings.clear();
        for (Holding& holding : taken) {
            holding.waitUntilUnused();
            holding.releaseObjects();
        }
    }
}

DeferredRelease& DeferredRelease::shared()
{
    static DeferredRelease owner;
    return owner;
}

void DeferredRelease::release(Holding holding)
{
    if (!holding.inUse()) {
        holding.releaseObjects();
        return;
    }
    LOG_FILE(LogLevel::TRACE, QStringLiteral("objects still in use kept for a later release"));
    holdings.push_back(std::move(holding));
}

void DeferredRelease::poll()
{
    // A released object may hand over leftovers of its own: take the ready ones out first.
    std::vector<Holding> ready;
    for (auto it = holdings.begin(); it != holdings.end();) {
        if (it->inUse()) {
            ++it;
            continue;
        }
        ready.push_back(std::move(*it));
        it = holdings.erase(it);
    }
    for (Holding& holding : ready)
        holding.releaseObjects();
}
