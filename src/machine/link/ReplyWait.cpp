// The main thread's wait for a board's reply.
#include "machine/link/ReplyWait.h"

int waitForReply(const std::atomic<bool>& responded, const std::function<void(int milliseconds)>& wait)
{
    int remaining = REPLY_TIMEOUT_MS;
    do {
        wait(REPLY_STEP_MS);
        remaining -= REPLY_STEP_MS;
    } while (!responded.load(std::memory_order_acquire) && remaining > 0);
    return remaining;
}
