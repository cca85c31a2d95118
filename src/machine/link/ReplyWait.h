// The main thread's wait for a board's reply: a flag polled in short steps up to a time limit.
#pragma once

#include <atomic>
#include <functional>

// How long a request waits for its reply, and how often it looks.
constexpr int REPLY_TIMEOUT_MS = 500;
constexpr int REPLY_STEP_MS = 10;

// Waits in steps of REPLY_STEP_MS through `wait` until `responded` is set or REPLY_TIMEOUT_MS
// have passed; it always waits at least one step. Returns the milliseconds left of the limit.
int waitForReply(const std::atomic<bool>& responded, const std::function<void(int milliseconds)>& wait);
