// The steps of the volume phase of preparation, over the call's volume list.
#pragma once
#include "snapshot/backup/PrepareDeviceState.h"
#include "snapshot/backup/VolumeList.h"

#include <string>
#include <vector>

// Volume options, FlexGroup marks and thresholds, per file server that connects. False when
// the job mixes FlexGroup and FlexVol volumes (the call ends; one device carries 62008).
bool ApplyVolumeSettings(PrepareCallState &call, const std::vector<FsToSnapMap> &fileServers);

// Shared snapshot names and group ids; counts the prepared devices. False when the snapshot
// UUID of a grouped device cannot be read (the call ends).
bool AssignGroupNames(PrepareCallState &call, std::vector<FsToSnapMap> &fileServers);

// The busy-LUN-snapshot marker on every device.
void MarkBusySnapshots(PrepareCallState &call, const std::vector<FsToSnapMap> &fileServers);

// The connection of a file server of the list, opened; null when it cannot be had.
ManageONTAP *OpenFileServer(PrepareCallState &call, const FsToSnapMap &fileServer);
