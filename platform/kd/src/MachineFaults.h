// The machine's countdown faults (sim::MachineFaults).
#pragma once
#include "sim/Machine.h"

namespace kd {

// True when the countdown fault is set: uses one failure up. Takes the world's lock.
bool ConsumeFault(int sim::MachineFaults::*counter);

} // namespace kd
