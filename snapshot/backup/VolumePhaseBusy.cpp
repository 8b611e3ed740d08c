// Volume phase: which volumes hold snapshots that LUN clones keep busy. Snapshot creation
// leaves such volumes out (or the whole file server when its snapshot must be consistent).
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "snapshot/backup/VolumePhaseSteps.h"

namespace {

const char *const kBusyPresent = "BUSY_SNAPS_PRESENT";
const char *const kBusyNotPresent = "BUSY_SNAPS_NOT_PRESENT";

void WriteMarker(const VolToGroupMap &volume, const char *marker) {
    for (KDSO::SnapInfo *item : volume.vSnapInfos)
        item->SetSnapMetadata2(SM_MDT_BUSY_SNAPS, marker);
}

std::string LastErrorText(const ManageONTAP &ontap) {
    std::string text;
    ontap.GetLastError(text);
    return text;
}

// Asks one volume whether its snapshots may be kept busy by LUN clones and, when they may
// and the job makes no clone, whether they are; marks its devices when they are.
void ExamineVolume(PrepareCallState &call, ManageONTAP &ontap, const std::string &fileServer,
                   const VolToGroupMap &volume) {
    EvDebug log;
    const std::string &name = VolumeForArray(ontap, volume);
    bool dependencyOn = true;
    if (ontap.IsSnapCloneDependencyOn(name, dependencyOn) != 1) {
        log.DebugLvl(kPrepareTag, -1, call.jobId,
                     "Error:Unable find if snap clone dependency is on for volume:[%s] on file "
                     "server:[%s] : error : [%s].",
                     volume.sVolumeName.c_str(), fileServer.c_str(), LastErrorText(ontap).c_str());
        return;
    }
    log.DebugLvl(kPrepareTag, 0, call.jobId,
                 "Check for snap clone dependences on volume:[%s] on file server:[%s] "
                 "returned success:[%s] dependency on:[%s]",
                 volume.sVolumeName.c_str(), fileServer.c_str(), "true",
                 dependencyOn ? "true" : "false");
    if (!dependencyOn || call.cloneJob)
        return;
    bool busy = false;
    if (ontap.AreSnapsBusyForLUNs(name, busy) != 1) {
        log.DebugLvl(kPrepareTag, -1, call.jobId,
                     "Error:Unable find busy snaps on volume:[%s] on file server:[%s] : error : "
                     "[%s].",
                     volume.sVolumeName.c_str(), fileServer.c_str(), LastErrorText(ontap).c_str());
        return;
    }
    if (busy)
        WriteMarker(volume, kBusyPresent);
}

} // namespace

void MarkBusySnapshots(PrepareCallState &call, const std::vector<FsToSnapMap> &fileServers) {
    const bool skip = IsAdditionalSettingOn(call.util, "sSkipBusyCheck");
    for (const FsToSnapMap &fileServer : fileServers)
        for (const VolToGroupMap &volume : fileServer.vVolumes)
            WriteMarker(volume, kBusyNotPresent);
    if (skip)
        return;
    // Every volume of every file server is asked on its own: what one volume answers says
    // nothing of another, also when they share a name on different file servers.
    for (const FsToSnapMap &fileServer : fileServers)
        if (ManageONTAP *ontap = OpenFileServer(call, fileServer))
            for (const VolToGroupMap &volume : fileServer.vVolumes)
                ExamineVolume(call, *ontap, fileServer.stArrayCreds.sArrayName, volume);
}
