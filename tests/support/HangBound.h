// How long a test waits for something another thread or process does before it calls it lost.
#pragma once

// Every wait of the tests ends as soon as what it waits for has happened; this bound only turns
// a hang into a failure of the wait that hung. It lies far beyond what a loaded machine or a
// sanitizer costs, and below CTest's limit for one test (300 s), so no verdict depends on how
// fast the machine is.
constexpr int HANG_BOUND_MS = 120000;
