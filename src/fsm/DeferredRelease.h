// Keeps what a pool worker or the camera may still use until both are done with it.
#pragma once

#include "PoolTask.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class OxelCamera;

// The clean-up owner of the machines. A machine that goes away while its analysis still runs on
// the global pool, or while the camera still fills or saves its frame, hands the objects over
// (frames, environments, analyses with the plane pool they draw on, abandoned children); each
// holding is released, its objects in the order they were added, once its task has finished and
// the camera has ended its run. The top machine polls once per tick, and starts no new run while
// anything is held. Main thread only.
class DeferredRelease {
public:
    // What one machine leaves behind, and what may still use it.
    class Holding {
    public:
        // Held until `task` has finished; the holding keeps the task too.
        template <typename R>
        Holding& afterTask(std::unique_ptr<PoolTask<R>> task)
        {
            if (PoolTask<R>* running = task.get()) {
                tasks.push_back({[running] { return running->isFinished(); }, [running] { running->wait(); }});
                own(std::move(task));
            }
            return *this;
        }
        // Held until the camera has ended the run under way, if any.
        Holding& afterCamera(OxelCamera* camera);
        // Takes `object` over; null adds nothing.
        template <typename T>
        Holding& own(std::unique_ptr<T> object)
        {
            if (object)
                objects.emplace_back(std::move(object));
            return *this;
        }
        // Keeps a share of `object`; null adds nothing.
        template <typename T>
        Holding& own(std::shared_ptr<T> object)
        {
            if (object)
                objects.emplace_back(std::move(object));
            return *this;
        }

        // Whether a task or the camera may still be using the objects.
        bool inUse() const;
        // Blocks until neither does.
        void waitUntilUnused();
        // Releases the objects in the order they were added.
        void releaseObjects();

    private:
        struct Task {
            std::function<bool()> finished;
            std::function<void()> wait;
        };
        std::vector<Task> tasks;
        QPointer<OxelCamera> camera;
        std::vector<std::shared_ptr<void>> objects;
    };

    DeferredRelease() = default;
    // Waits for every task and camera run still pending, then releases what they used.
    ~DeferredRelease();
    DeferredRelease(const DeferredRelease&) = delete;
    DeferredRelease& operator=(const DeferredRelease&) = delete;

    // The one owner that the machines hand their leftovers to.
    static DeferredRelease& shared();

    // Releases the holding's objects now when nothing uses them any longer, else keeps them
    // until a poll finds them unused.
    void release(Holding holding);
    // Releases every holding no longer in use.
    void poll();
    // How many holdings wait.
    int pending() const { return int(holdings.size()); }

private:
    std::vector<Holding> holdings;
};
