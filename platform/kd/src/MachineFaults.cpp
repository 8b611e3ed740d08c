/*
 * Counts a simulated fault down under the world's lock: a counter of 2 fails two calls.
 */
#include "MachineFaults.h"

#include "sim/World.h"

namespace kd {

bool ConsumeFault(int sim::MachineFaults::*counter) {
    sim::Lock lock(sim::WorldMutex());
    int &failures = sim::TheWorld().machine.faults.*counter;
    if (failures <= 0)
        return false;
    --failures;
    return true;
}

} // namespace kd
