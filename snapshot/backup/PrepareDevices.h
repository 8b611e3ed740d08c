// The entry points that open and undo a snapshot backup job's preparation.
#pragma once
#include "host/KDSOHost.h"

#include <cstdint>

#define KDSO_EXPORT extern "C" __attribute__((visibility("default")))

// Prepares each item's source device, in item order, for the job's snapshots: identifies
// its file server, volume and path, checks the array, names the snapshot and writes what the
// snapshot and mount phases read as the item's metadata; then groups the devices by file
// server and volume. The first device that fails ends the call. Result 0 all prepared, 2
// some, 1 none (also for a count of 0 or no work buffer). Nothing is thrown.
KDSO_EXPORT int kdso_prepareDevices(KDSO::SnapInfo **items, std::int16_t count,
                                    KDSO::KDOSUtil *util);

// Clears each item's snapshot UUID metadata and sets its state to unprepared; touches no
// array and does not read util. Always 0.
KDSO_EXPORT int kdso_unprepareDevices(KDSO::SnapInfo **items, std::int16_t count,
                                      KDSO::KDOSUtil *util);

#undef KDSO_EXPORT
