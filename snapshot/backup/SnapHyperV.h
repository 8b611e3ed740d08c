// Hyper-V snap backup jobs on cluster-mode arrays take no crash-consistent snapshot: each
// device gets a LUN clone of its active LUN beside the source, which the mount later finds
// by the state flag set here.
#pragma once
#include "ontap/ManageONTAP.h"
#include "snapshot/backup/SnapCallState.h"
#include "snapshot/backup/VolumeList.h"

// True when the file server on this connection takes the Hyper-V path: a Hyper-V job, a
// cluster-mode array above ONTAP 8.2, and a last device of the job that is flagged Hyper-V
// and is not a clone device.
bool TakesHyperVPath(SnapCallState &call, ManageONTAP &ontap);

// Clones every device's LUN; call.running takes the result of the last clone call.
void CloneHyperVLuns(SnapCallState &call, ManageONTAP &ontap, const FsToSnapMap &fileServer);
