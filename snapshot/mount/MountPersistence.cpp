/*
 * Frees a mounted snapshot's volume clone, and the LUN clones inside it, from their parents. The
 * item's stored snapshot information is first resolved to an array, volume, snapshot name and
 * path. These set up the array session and also rebuild the clone's name, because the clone is not
 * looked up but named again from the same inputs. The split then works on that name through the
 * same session. A failed lookup or split ends the run with false.
 */
#include "snapshot/mount/MountPersistence.h"

#include "array/SetOntapObject.h"
#include "host/HostVocabulary.h"
#include "identify/DfmSnapLocation.h"
#include "identify/SnapLocation.h"
#include "snapshot/mount/MountNames.h"

#include <string>
#include <vector>

namespace {

// Besides tagging log lines, this is put in front of the error text when the lookup of filer and
// volume fails, so changing it changes that message too.
const char *const kPersistTag = "KdSnapNetApp::MakeSnapMountPersistent";

struct Location {
    _NAArrayNameAndCreds array;
    std::string volume;
    std::string snapName;
    std::string path;
    std::string primaryVolume;
    bool snapVault = false;
};

// With code 0 only the message is reported and the item's error code stays as it was; Locate
// relies on this for its last failure.
void Report(KDSO::SnapInfo *item, int code, const std::string &text) {
    item->ReportMessage(2, text.c_str());
    if (code)
        item->SetErrorCode(code, text.c_str());
}

// The DFM lookup comes first for every snapshot because it is what tells whether the copy is
// secondary. A secondary copy goes on with the location from that lookup and the moved check. Any
// other goes through GetVolumeAndFilerInfoFromSnap, and snapVault keeps its initial false.
bool Locate(KDSO::SnapInfo *item, KDSO::KDOSUtil *util, KDUint64 jobId, Location &where) {
    std::int32_t backupInstance = -1;
    std::string dataSet, service, serviceNode, primarySnap, primaryPath;
    _NAArrayNameAndCreds server, primary;
    bool secondary = false;
    if (!GetDFMInfoFromSnap(jobId, item, util, backupInstance, dataSet, service, serviceNode,
                            server, where.array, primary, where.volume, where.snapName, where.path,
                            where.primaryVolume, primarySnap, primaryPath, secondary, nullptr)) {
        Report(item, HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
               "Unable to get snapshot information stored in db.");
        return false;
    }
    if (secondary) {
        item->LogMessage(2, kPersistTag,
                         "Snapshot is on a secondary copy. Secondary filer [%s] Backup Instance "
                         "ID [%d]",
                         where.array.sArrayName.c_str(), backupInstance);
        if (CheckIfDFMSnapHasMoved(jobId, item, util, server, backupInstance, dataSet, service,
                                   serviceNode, primary, where.primaryVolume, primarySnap,
                                   primaryPath, where.array, where.volume, where.snapName,
                                   where.path))
            item->LogMessage(2, kPersistTag, "%s", "Detected that the DFM snapshot has moved.");
        std::string errorText, nodeName;
        if (!IsSnapVaultSnapShot(jobId, item, backupInstance, dataSet, server, where.snapVault,
                                 errorText, nodeName)) {
            item->SetErrorCode(
                HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
                ("Unable to find out if this snapshot is from a SnapVault node, error[" +
                 errorText + "]")
                    .c_str());
            return false;
        }
        return true;
    }
    if (!GetVolumeAndFilerInfoFromSnap(jobId, util, item, where.array, where.volume, where.snapName,
                                       where.path, nullptr, false)) {
        Report(item, 0,
               std::string(kPersistTag) + ": Error:Unable to get the filer and volume "
                                          "information from the snap information");
        return false;
    }
    return true;
}

// The clone id by the mount's own rule.
std::int32_t MountCloneId(KDSO::SnapInfo *item) {
    // Stays 0 unless dedicated clones are asked for: with the option set and mount job id 812 the
    // result is 812, without the option it is 0 even if the item has a job id. PrepareMountItem
    // reads the job id under the same option.
    std::int32_t id = 0;
    if (item->IsOptionSet(SNAP_OPT_DEDICATED_CLONES))
        item->GetValue(KDSO::GET_VALUE_MOUNT_JOB_ID, &id);
    return id;
}

// Splits the LUN clones one by one before the volume, and stops at the first failure. With LUNs A
// (no parent), B and C (both clones), A is skipped and B is split; if C then fails, B stays split
// and the volume split is never tried. An empty LUN list is no error: the volume is split straight
// away.
bool SplitClone(KDSO::SnapInfo *item, ManageONTAP &ontap, const std::string &clone) {
    std::string text;
    std::vector<LunInfo_t> luns;
    if (ontap.GetLunsInfo(luns, "", clone) != 1) {
        ontap.GetLastError(text);
        Report(item, HOST_ERR_PERSISTENT_MOUNT_FAILED,
               "Unable to get list of luns for volume [" + clone + "]. Error [" + text + "]");
        return false;
    }
    item->LogMessage(2, kPersistTag, "Got [%zu] luns for volume [%s]", luns.size(), clone.c_str());
    for (const LunInfo_t &lun : luns) {
        if (lun.sCloneParent.empty())
            continue;
        item->LogMessage(2, kPersistTag,
                         "Lun [%s] is cloned out of snapshot [%s], splitting it from its parent "
                         "lun.",
                         lun.sPath.c_str(), lun.sBackingSnapName.c_str());
        if (ontap.LunCloneSplit(lun.sPath, false, true) != 1) {
            ontap.GetLastError(text);
            Report(item, HOST_ERR_PERSISTENT_MOUNT_FAILED,
                   "Unable to split lun clone [" + lun.sPath + "] on volume [" + clone +
                       "]. Error [" + text + "]");
            return false;
        }
    }
    item->LogMessage(2, kPersistTag,
                     "All snapshots on volume [%s] are free. Splitting it from its parent.",
                     clone.c_str());
    if (ontap.VolumeCloneSplit(clone, true) != 1) {
        ontap.GetLastError(text);
        Report(item, HOST_ERR_PERSISTENT_MOUNT_FAILED,
               "Unable to split volume clone [" + clone + "]. Error [" + text + "]");
        return false;
    }
    item->LogMessage(2, kPersistTag, "Successfully split volume [%s]", clone.c_str());
    ontap.CloseConnection();
    return true;
}

} // namespace

bool MakeSnapMountPersistent(KDSO::SnapInfo *item, KDSO::KDOSUtil *util, KDUint64 jobId) {
    // The util's job id wins over the argument for the array session, while the snapshot lookups
    // in Locate still get the argument.
    ManageONTAP ontap(util ? util->getJobId() : jobId);
    Location where;
    if (!Locate(item, util, jobId, where))
        return false;
    SetONTAPObject(ontap, where.array, nullptr, MONTAP_CONNECT_HTTP);
    const std::string normalized = GetNormalizedSnapName(where.snapName);
    item->LogMessage(2, kPersistTag, "Normalized snap name is [%s]", normalized.c_str());
    ontap.OpenConnection();
    std::string clone;
    // The name has to come out exactly as it did at mount time, or the split would address another
    // volume. A change to the inputs used for naming at mount must therefore be made here as well.
    GetVolCloneName2(item, where.path, where.volume, normalized, clone, where.primaryVolume,
                     where.snapVault, MountCloneId(item), ontap.IsCluster());
    item->LogMessage(1, kPersistTag,
                     "Persistent mount flag is set. Making snapshot mount for snapshot [%s] "
                     "persistent.",
                     where.snapName.c_str());
    return SplitClone(item, ontap, clone);
}
