// What moves on when the world's clock advances (called by AdvanceClock, world lock held).
#pragma once
#include "sim/World.h"

namespace sim {

// Completes the transfers and server jobs whose end the clock has reached.
void ProgressWorld(World &world);

} // namespace sim
