// Snapshots of product-made clones: before any snapshot is taken, the source LUN of each
// clone device is moved aside (its path + "_exclude") and the clone LUN moved to the source
// path, so that the snapshot holds the clone's data under the source LUN's path; after the
// snapshots both are moved back.
#pragma once
#include "snapshot/backup/SnapCallState.h"
#include "snapshot/backup/VolumeList.h"

#include <vector>

// Moves the LUNs of every clone device (request option 0x400) in array order. False at the
// first device whose moves fail (reported on it); moves is then what must be undone.
bool MoveCloneLuns(SnapCallState &call, std::vector<LunsRenamed> &moves);

// Moves back what moves records, clone first, then source. A device whose moves cannot be
// undone is reported and keeps them; the devices after it are still moved back.
void RestoreCloneLuns(SnapCallState &call, const std::vector<LunsRenamed> &moves);
