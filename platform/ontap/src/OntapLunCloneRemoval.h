// How a LUN clone is removed, by whichever call names it (UncloneLunFromSnap,
// UncloneLunFromAFileUsingSnap).
#pragma once
#include "OntapCall.h"

#include <string>

namespace ontap_detail {

// Removes the LUN at lunPath from the volume. Named after a snapshot, the LUN must be a clone,
// of that snapshot when a snapshot backs it (a clone of the active LUN, as Hyper-V backups
// make, has none); a mapped LUN stays; the snapshot that backed the clone is no longer busy
// for it. The call's answer: 1, or 0 with its last error set.
int RemoveLunClone(OntapCall &call, sim::Volume &volume, const std::string &snapName,
                   const std::string &lunPath);

} // namespace ontap_detail
