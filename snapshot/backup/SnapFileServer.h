// The snapshot of one file server of the job: one call over its volumes (busy volumes left
// out, or nothing taken when its snapshot must be consistent), then each device reported.
#pragma once
#include "snapshot/backup/SnapCallState.h"
#include "snapshot/backup/VolumeList.h"

// Takes the file server's snapshot (or its Hyper-V LUN clones) and reports its devices. A
// file server that does not connect is passed over and its devices are left as they are.
// call.running is false afterwards when the file-server loop is to end.
void SnapFileServer(SnapCallState &call, FsToSnapMap &fileServer);
