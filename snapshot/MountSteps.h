// The steps of one mounted item and of the end of a mount call. Each per-item step answers
// false when the item failed (its error is set); the walk over the items then ends.
#pragma once
#include "snapshot/MountCall.h"

// Everything before the mount method: options, location, source device, request source,
// connection, identifier, mount host, snapshot time and the wildcard rule.
bool PrepareMountItem(MountCall &call, MountItem &mount);

// The volume-clone step and the step of Tessel-secondary items.
bool CloneVolumeForMount(MountCall &call, MountItem &mount);
bool MountTesselSecondaryVolume(MountCall &call, MountItem &mount);

// The mount file-server name (every item), then the NFS export of an "nfs" item.
bool FindMountFileServer(MountCall &call, MountItem &mount);
bool MountNfsExport(MountCall &call, MountItem &mount);

// The LUN clone, its serial number and mappings; the clone is queued for the device wait.
bool MountLunClone(MountCall &call, MountItem &mount);

// After the walk: the wait for the queued clones' devices (walkCompleted: no item failed).
void WaitForMountedDevices(MountCall &call);
