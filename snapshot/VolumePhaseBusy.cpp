// Volume phase: which volumes hold snapshots that LUN clones keep busy. Snapshot creation
// leaves such volumes out (or the whole file server when its snapshot must be consistent).
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "snapshot/VolumePhaseSteps.h"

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

class BusyCheck {
  public:
    explicit BusyCheck(PrepareCallState &call) : m_call(call) {}

    // Examines the volumes of one file server, unless an earlier volume set the skip flag.
    void Examine(ManageONTAP &ontap, const FsToSnapMap &fileServer) {
        if (m_skip)
            return;
        for (const VolToGroupMap &volume : fileServer.vVolumes)
            ExamineVolume(ontap, fileServer.stArrayCreds.sArrayName, volume);
    }

  private:
    void ExamineVolume(ManageONTAP &ontap, const std::string &fileServer,
                       const VolToGroupMap &volume) {
        EvDebug log;
        const std::string &name = VolumeForArray(ontap, volume);
        bool dependencyOn = true;
        if (ontap.IsSnapCloneDependencyOn(name, dependencyOn) != 1) {
            log.DebugLvl(kPrepareTag, -1, m_call.jobId,
                         "Error:Unable find if snap clone dependency is on for volume:[%s] on file "
                         "server:[%s] : error : [%s].",
                         volume.sVolumeName.c_str(), fileServer.c_str(),
                         LastErrorText(ontap).c_str());
            return;
        }
        m_skip = !dependencyOn || m_call.cloneJob;
        log.DebugLvl(kPrepareTag, 0, m_call.jobId,
                     "Check for snap clone dependences on volume:[%s] on file server:[%s] "
                     "returned success:[%s] dependency on:[%s]",
                     volume.sVolumeName.c_str(), fileServer.c_str(), "true",
                     dependencyOn ? "true" : "false");
        if (m_skip)
            return;
        bool busy = false;
        if (ontap.AreSnapsBusyForLUNs(name, busy) != 1) {
            log.DebugLvl(
                kPrepareTag, -1, m_call.jobId,
                "Error:Unable find busy snaps on volume:[%s] on file server:[%s] : error : "
                "[%s].",
                volume.sVolumeName.c_str(), fileServer.c_str(), LastErrorText(ontap).c_str());
            return;
        }
        if (busy)
            WriteMarker(volume, kBusyPresent);
    }

    PrepareCallState &m_call;
    // Set by a volume without clone dependency, or by any volume of a clone job: the file
    // servers after it are passed over.
    bool m_skip = false;
};

} // namespace

void MarkBusySnapshots(PrepareCallState &call, const std::vector<FsToSnapMap> &fileServers) {
    const bool skip = IsAdditionalSettingOn(call.util, "sSkipBusyCheck");
    for (const FsToSnapMap &fileServer : fileServers)
        for (const VolToGroupMap &volume : fileServer.vVolumes)
            WriteMarker(volume, kBusyNotPresent);
    if (skip)
        return;
    BusyCheck check(call);
    for (const FsToSnapMap &fileServer : fileServers)
        if (ManageONTAP *ontap = OpenFileServer(call, fileServer))
            check.Examine(*ontap, fileServer);
}
