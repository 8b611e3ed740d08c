// The steps of one mounted item and of the end of a mount call. Each per-item step answers
// false when the item failed (its error is set); the walk over the items then ends.
#pragma once
#include "snapshot/mount/MountCall.h"

#include <set>
#include <string>

// Everything before the mount method: options, location, source device, request source,
// connection, identifier, mount host, snapshot time and the wildcard rule.
bool PrepareMountItem(MountCall &call, MountItem &mount);

// The volume-clone step and the step of Tessel-secondary items.
bool CloneVolumeForMount(MountCall &call, MountItem &mount);
bool MountTesselSecondaryVolume(MountCall &call, MountItem &mount);

// The mount file-server name (every item), then the NFS export of an "nfs" item.
bool FindMountFileServer(MountCall &call, MountItem &mount);
bool MountNfsExport(MountCall &call, MountItem &mount);

// The addresses an export admits: the mount host's (true when it resolved) and this
// machine's.
bool ExportAddresses(MountCall &call, std::set<std::string> &addresses);
// "qmktype:<type>," of an item with a qmktype, else "": the start of its mount identifier.
std::string IdentifierPrefix(const MountItem &mount);

// The native NFS path of a "native_netapp" item, exported to the mount host unless the GUI
// asked, and the existing CIFS share of a "unc" item on the clone or snapshot.
bool MountNativeExport(MountCall &call, MountItem &mount);
bool MountCifsShare(MountCall &call, MountItem &mount);

// The LUN clone, its serial number and mappings; the clone is queued for the device wait.
bool MountLunClone(MountCall &call, MountItem &mount);

// After the walk: the wait for the queued clones' devices (walkCompleted: no item failed).
void WaitForMountedDevices(MountCall &call);
