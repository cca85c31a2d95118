// The simulator's time scale: how much faster than real time simulated board behaviour runs.
#pragma once

#include <chrono>

// Durations that model a board's own behaviour (a move, a warm-up) go through scaled(); at a
// scale of 10 they take a tenth of their real time. Fault switches aimed at the program's own
// time-outs (a late reply, a split write) are given in real time and are not scaled.
namespace SimTime {

// Sets the factor; values of zero or below are ignored.
void setScale(double factor);
double scale();
// `duration` of board time as real time at the current scale.
std::chrono::milliseconds scaled(std::chrono::milliseconds duration);

}  // namespace SimTime
