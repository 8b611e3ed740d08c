// How many snapshots a volume may hold, as ONTAP counts them.
//
// Without relationships: 255 before ONTAP 9.4, 1023 from 9.4 on (MaxSnapshotsPerVolume,
// Storage.h). Up to ONTAP 9.3 a relationship keeps some of the 255 slots for its own
// snapshots: a volume at either end of a SnapMirror (data-protection mirror) relationship
// holds at most 254, one at either end of a SnapVault (or mirror-vault) relationship at most
// 251. From 9.4 on only the destination of a SnapMirror relationship holds fewer, at most
// 1019; a source, or a vault's destination, keeps all 1023. A volume in several relationships
// takes the smallest limit. A load-sharing mirror keeps no slot.
#pragma once
#include "sim/World.h"

namespace sim {

int MaxSnapshotsOnVolume(const World &world, const Array &array, const Vserver &system,
                         const Volume &volume);

} // namespace sim
