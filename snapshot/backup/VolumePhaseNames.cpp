// Volume phase: one snapshot name for the devices of a file server that holds several, and
// one group id for the devices of each volume that holds several.
#include "host/HostVocabulary.h"
#include "identify/SnapLocation.h"
#include "snapshot/BufferedReads.h"
#include "snapshot/SnapNames.h"
#include "snapshot/backup/VolumePhaseSteps.h"

namespace {

// Rewrites the snapshot field of the device's snapshot UUID with the file server's name and
// gives the device the volume's group id; false when the value cannot be read.
bool RenameDevice(PrepareCallState &call, KDSO::SnapInfo *item, const FsToSnapMap &fileServer,
                  const VolToGroupMap &volume) {
    std::string value;
    if (!ReadMetadataInto(call.buffer, item, SM_MDT_SNAP_UUID, value)) {
        item->LogMessage(2, kPrepareTag, "%s", "Error:Unable to get the snapMetaData.");
        return false;
    }
    std::string arrayName, volumeName, snapshot, path;
    ParseUniqueId(call.jobId, value.c_str(), arrayName, volumeName, snapshot, path);
    const std::string renamed =
        arrayName + "|" + volumeName + "|" + fileServer.sSnapName + "|" + path;
    std::string device;
    ReadItemTextInto(call.buffer, item, &KDSO::SnapInfo::GetSourceDevice, device);
    const std::string report = std::string(kPrepareTag) + ": Resetting Metadata [" + renamed +
                               "] for metadata type[SM_MDT_SNAP_UUID] for device [" + device + "]";
    item->ReportMessage(1, report.c_str());
    item->SetSnapMetadata(SM_MDT_SNAP_UUID, renamed.c_str());
    item->SetSnapGroupId(volume.iGroupId);
    item->SetSnapName(fileServer.sSnapName.c_str());
    return true;
}

} // namespace

bool AssignGroupNames(PrepareCallState &call, std::vector<FsToSnapMap> &fileServers) {
    std::uint32_t groupCounter = 0;
    for (FsToSnapMap &fileServer : fileServers) {
        if (fileServer.nDeviceCount < 2) {
            ++call.preparedCount;
            continue;
        }
        if (!call.cloneJob)
            GetSnapName(fileServer.sSnapUUID, call.startTime, fileServer.nDeviceCount,
                        fileServer.sSnapName, call.lrep);
        for (VolToGroupMap &volume : fileServer.vVolumes) {
            if (volume.nDeviceCount > 1)
                volume.iGroupId = call.startTime + ++groupCounter;
            for (KDSO::SnapInfo *item : volume.vSnapInfos) {
                if (!RenameDevice(call, item, fileServer, volume))
                    return false;
                ++call.preparedCount;
            }
        }
    }
    return true;
}
