// The embedded world of the run command.
//
// A cluster "cluster1" (ONTAP 9.8, two nodes) with two vservers: "svm1" serves NFS and iSCSI
// (volumes "vol_nfs" with an export policy, "vol_lun" with two LUNs mapped to the client's
// initiator group), "svm2" serves CIFS (volume "vol_cifs" with the share "share1"); a 7-mode
// filer "filer7" (8.2.5) with a LUN and an export; an OCUM server "ocum1" with one dataset.
// The machine has the iSCSI initiator that the igroups hold, and uses the NFS exports
// svm1:/vol_nfs and filer7:/vol/vol7b and the CIFS share share1 of svm2. Everything is
// registered in the product's array management (control-host ids 11 to 15) and every name
// resolves through the machine's name table.
#pragma once
#include "sim/World.h"

namespace sim {

// Adds the default world to world (normally right after ResetWorld). Holds the world lock.
void BuildDefaultWorld(World &world = TheWorld());

} // namespace sim
