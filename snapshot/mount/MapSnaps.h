// kdso_mapSnaps: mounts snapshots on a mount host, as volume clones exported over NFS or LUN
// clones mapped to the host's initiator groups, then waits for the host's devices.
#pragma once
#include "host/KDSOHost.h"

#include <cstdint>

extern "C" int kdso_mapSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util);

// The item's mount host id; 0 for a null item.
std::int32_t getMountHostId(KDSO::SnapInfo *item);
