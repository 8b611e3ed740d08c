// The world's virtual clock.
#pragma once
#include <cstdint>
#include <map>

namespace sim {

// ---- the clock -------------------------------------------------------------------------------

struct Clock {
    std::int64_t nowMs = 1767225600000LL;   // 2026-01-01 00:00:00 UTC
    bool realSleep = false;                 // the sleep call also blocks for real
    std::int64_t sleptMs = 0;               // total virtual sleep
    int sleeps = 0;                         // number of sleep calls
    std::map<std::int64_t, int> sleepsByMs; // sleep calls per requested duration (ms)
};

} // namespace sim
