// Identifiers the world hands out: reproducible, from the world's counter.
#pragma once
#include "sim/World.h"
#include <string>

namespace sim {

// "5a1d0000-0000-4000-8000-00000000002a" style.
std::string NewUuid(World &world);
// A LUN serial number: 12 characters.
std::string NewSerial(World &world);
// A transfer operation or server job id.
std::string NewOperationId(World &world);

} // namespace sim
