// What the benchmarks measure of one call: the thread's CPU time and the world's counters
// (array calls by method, real connects).
#pragma once
#include "kd/EvDebug.h"
#include "sim/World.h"

#include <ctime>
#include <map>
#include <string>

namespace bench {

struct CallCost {
    int result = 0;
    double cpuMs = 0;
    int connects = 0;
    int calls = 0;
    int roundTrips = 0;   // calls that went to an array
    int localAnswers = 0; // calls the library answered itself
    std::map<std::string, int> byMethod;
};

inline double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Zeroes the counters (the live ManageONTAP objects stay counted) and the log capture.
inline void ResetCounters() {
    sim::Lock lock(sim::WorldMutex());
    sim::Counters &counters = sim::TheWorld().counters;
    const int live = counters.liveOntap;
    counters = sim::Counters();
    counters.liveOntap = live;
    kdlog::ClearCapture();
}

// Runs call with the counters zeroed first; its result, CPU time and the calls it made.
template <typename Call> CallCost MeasureCall(Call &&call) {
    ResetCounters();
    CallCost cost;
    const double start = ThreadCpuMs();
    cost.result = call();
    cost.cpuMs = ThreadCpuMs() - start;
    cost.roundTrips = sim::RoundTripCount();
    cost.localAnswers = sim::LocalAnswerCount();
    sim::Lock lock(sim::WorldMutex());
    const sim::Counters &counters = sim::TheWorld().counters;
    cost.connects = counters.connects;
    cost.byMethod = counters.calls;
    for (const auto &entry : counters.calls)
        cost.calls += entry.second;
    return cost;
}

} // namespace bench
