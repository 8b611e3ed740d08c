// IsValidSnapshotPresent: whether a volume still holds a backup the management server has
// not let expire. Every doubt keeps the volume.
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "reporting/DataSetReport.h"
#include "reporting/PruneInfo.h"

#include <vector>

namespace {

const char *const kTag = "KDSnapNetapp::IsValidSnapshotPresent";
constexpr int kVolumeOnline = 1;

const char *OrEmpty(const std::string &text) {
    return text.empty() ? "EMPTY" : text.c_str();
}

// Whether a volume without snapshots may go: online or gone may, any other state keeps it.
bool VolumeWithoutSnapshotsStays(ManageONTAP &ontap, KDUint64 jobId, const std::string &path) {
    EvDebug log;
    std::vector<VolumeInfo_t> volumes;
    const int listed = ontap.GetVolumeList(volumes, path, std::vector<std::string>());
    if (listed && !volumes.empty() && volumes.front().iState == kVolumeOnline) {
        log.DebugLvl(kTag, 0, jobId, "Volume[%s] is online.", path.c_str());
        return false;
    }
    // The connection's last error speaks only for a call that failed.
    if ((listed && volumes.empty()) || (!listed && ontap.GetLastError() == MO_ERR_NO_VOLUME)) {
        log.DebugLvl(kTag, 0, jobId, "Volume[%s] does not exist on file server.", path.c_str());
        return false;
    }
    log.DebugLvl(kTag, 0, jobId,
                 "Volume[%s] is not online. Dataset/subscription context member cannot be "
                 "removed in this attempt.",
                 path.c_str());
    return true;
}

} // namespace

int ParseDSMember(const std::string &member, std::string &fileServer, std::string &volume) {
    return SplitMemberName(member, fileServer, volume) && !fileServer.empty() && !volume.empty()
               ? 1
               : 0;
}

bool IsValidSnapshotPresent(ManageONTAPDFMBase *dfm, KDSO::KDOSUtil *util,
                            NAConnectionObjectCache *cache, const std::string &fileServer,
                            const std::string &volume) {
    EvDebug log;
    int skip = 0;
    GetRegInt(nullptr, "nNetAppSkipArrayValidationForMemberDeletion", &skip);
    if (skip == 1) {
        log.DebugLvl(kTag, -1, "%s",
                     "Found reg key [nNetAppSkipArrayValidationForMemberDeletion] to skip array "
                     "validation to delete dataset/subscription context members. Skipping the "
                     "validation.");
        return false;
    }
    if (!dfm || !util || !cache || fileServer.empty() || volume.empty()) {
        log.DebugLvl(kTag, -1, "Invalid inputs. Fileserver[%s], Volume[%s]", OrEmpty(fileServer),
                     OrEmpty(volume));
        return true;
    }
    const KDUint64 jobId = util->getJobId();
    ManageONTAP *ontap =
        cache->GetOntapConnectionObject(fileServer, nullptr, 0, MONTAP_CONNECT_HTTP);
    if (!ontap || ontap->OpenConnection() != 1) {
        log.DebugLvl(kTag, 0, jobId, "Failed to connect to file server[%s]", fileServer.c_str());
        return true;
    }
    std::string path = volume;
    if (ontap->IsCluster()) {
        // Without the vserver's name the path names no volume, and an array that answers
        // "no such volume" would let a volume holding backups go.
        MOSystemInfo system;
        if (!ontap->GetSystemInformation(system) || system.sSystemName.empty()) {
            std::string error;
            ontap->GetLastError(error);
            log.DebugLvl(kTag, 0, jobId,
                         "Failed to read the system information of file server[%s]: %s. "
                         "Volume[%s] is kept.",
                         fileServer.c_str(), error.c_str(), volume.c_str());
            return true;
        }
        path = "/" + system.sSystemName + "/" + volume;
    }
    std::vector<SnapShotInfo_t> snapshots;
    if (!ontap->GetSnapShotList(snapshots, path, 0, "")) {
        log.DebugLvl(kTag, 0, jobId,
                     "Failed to get snapshot list for volume[%s] on file server[%s]",
                     volume.c_str(), fileServer.c_str());
        // An unreadable snapshot list tells nothing about the backups on the volume; only an
        // array that says the volume is gone lets the volume check decide.
        if (ontap->GetLastError() != MO_ERR_NO_VOLUME)
            return true;
        snapshots.clear();
    }
    if (snapshots.empty())
        return VolumeWithoutSnapshotsStays(*ontap, jobId, path);
    for (const SnapShotInfo_t &snapshot : snapshots) {
        if (dfm->DFMIsSnapshotMarkedForExpiration(fileServer, volume, snapshot) == 1 ||
            dfm->GetOntap().GetLastError() == MO_ERR_NOT_FOUND_ON_SERVER)
            continue;
        log.DebugLvl(kTag, 0, jobId,
                     "Snapshot[%s] on volume[%s] on file server[%s] is not marked for "
                     "expiration. Member cannot be removed since volume contains a valid "
                     "snapshot.",
                     snapshot.sName.c_str(), volume.c_str(), fileServer.c_str());
        return true;
    }
    return false;
}
