// kdso_snapDevices: the snap phase of a backup job. After preparation it takes the array
// snapshots, one call per file server, and reports every device it reaches as snapped (5)
// or failed (6, with an error code and message).
#pragma once
#include "host/KDSOHost.h"

#include <cstdint>

extern "C" __attribute__((visibility("default"))) int
kdso_snapDevices(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util);
