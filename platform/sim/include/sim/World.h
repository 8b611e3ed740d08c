// The simulated world shared by every platform stand-in: arrays, OCUM/DFM servers, the
// host machine, the product's side (array management, database tables, SDK requests),
// the virtual clock, faults and counters.
//
// One process-wide World guarded by one mutex. Stand-ins take the lock for each call
// (sim::Lock); tests build the world with sim::Builder (Builder.h) and read it back the
// same way. No plug-in source includes anything from here.
#pragma once
#include "sim/Clock.h"
#include "sim/Machine.h"
#include "sim/Product.h"
#include "sim/Settings.h"
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// ---- the world ---------------------------------------------------------------------------------

struct World {
    ProductSide product;
    Machine machine;
    Settings settings;
    Clock clock;
    // Arrays, OCUM/DFM servers, faults and counters are added by the array library's world.
};

// The process-wide world and its mutex. Hold the lock while touching the world.
World &TheWorld();
std::recursive_mutex &WorldMutex();
typedef std::lock_guard<std::recursive_mutex> Lock;

// Restores an empty world (used by every test's fixture).
void ResetWorld();

// Advances the clock by ms (and notifies the parts of the world that progress with time).
void AdvanceClock(std::int64_t ms);

}  // namespace sim
