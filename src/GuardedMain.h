// The program's outermost frame: an exception that leaves the program ends it with a failure.
#pragma once

#include <functional>

// Runs `program` and returns its exit code. An exception that leaves it is logged at ERROR to the
// console and the log file ("start-up failed", with the exception's text when it has one) and
// gives exit code 1, so that whoever started the program sees that it could not run.
int guardedMain(const std::function<int()>& program);
