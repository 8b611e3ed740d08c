// Persistent mounts: the LUN clones in a mounted volume clone and the volume clone itself are
// split from the snapshot they come from.
#pragma once
#include "host/KDSOHost.h"
#include "kd/KdTypes.h"

// Splits the item's volume clone (named by the mount's own rule: the mount job id of
// dedicated clones, else 0) and its LUN clones. True only when the volume was split; a
// failure is reported on the item (60528 location, 60530 listing or split).
bool MakeSnapMountPersistent(KDSO::SnapInfo *item, KDSO::KDOSUtil *util, KDUint64 jobId);
