// How many snapshots a volume may hold, as ONTAP counts them.
//
// Without relationships: 255 before ONTAP 9.4, 1023 from 9.4 on (MaxSnapshotsPerVolume,
// Storage.h). A relationship keeps some of the slots for its own snapshots: a volume that is
// the source of a SnapMirror relationship holds at most 254, the source of a SnapVault (or
// mirror-vault) relationship at most 251, and the destination of a SnapMirror relationship on
// ONTAP 9.4 and later at most 1019. A volume in several roles takes the smallest limit. A
// load-sharing mirror keeps no slot.
#pragma once
#include "sim/World.h"

namespace sim {

int MaxSnapshotsOnVolume(const World &world, const Array &array, const Vserver &system,
                         const Volume &volume);

} // namespace sim
