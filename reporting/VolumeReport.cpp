// The volume and LUN passes of the array report: volumes and LUNs refreshed or added, and
// the database's volumes and LUNs checked against what the array listed.
#include "host/MatchStructElement.h"
#include "kd/EvDebug.h"
#include "reporting/ArrayReportTurn.h"
#include "reporting/ReportCredentials.h"

#include <memory>
#include <vector>

namespace {

constexpr unsigned kMiBShift = 20;
constexpr int kVolumeNameSize = 256;
constexpr int kVolumePathSize = 512;
constexpr int kLunNameSize = 256;
constexpr int kLunPathSize = 1024;
constexpr int kStateClusterSecondary = 7;

// Gives "/vs1/data" for volume data of Vserver vs1 on a cluster and "/vol/data" otherwise. This
// one string is looked up among the relationship destinations, given to FindVolume, stored in the
// database and made part of the key in mVolumeStates, so a change of form here would make known
// volumes look new and then deleted.
std::string VolumePath(const VolumeInfo_t &volume, bool cluster) {
    return cluster ? "/" + volume.sVserverName + "/" + volume.sName : "/vol/" + volume.sName;
}

// The order of the tests sets the priority: an offline volume is reported offline even when it is
// also a relationship's destination. The read-only attribute counts only outside a cluster, where
// state 7 has no special meaning here.
int VolumeStatus(const VolumeInfo_t &volume, bool cluster, bool destination) {
    if (IsVolumeOffline(volume.iState))
        return KDSO::REPORT_STATUS_OFFLINE;
    if ((cluster && volume.iState == kStateClusterSecondary) || destination)
        return KDSO::REPORT_STATUS_SECONDARY;
    if (!cluster && volume.sTypeAttributes.find("read-only") != std::string::npos)
        return KDSO::REPORT_STATUS_SECONDARY;
    return KDSO::REPORT_STATUS_ONLINE;
}

// The volume paths that some relationship of the array leads to.
std::unordered_set<std::string> DestinationPaths(ArrayTurn &turn, bool cluster) {
    std::vector<SVSMRelationshipInfo> relationships;
    const int listed = cluster ? turn.pOntap->GetVaultMirrorRelationsInfoCMODE(relationships)
                               : turn.pOntap->GetVaultMirrorRelationsInfo(relationships, "");
    // A failed listing is logged and the pass goes on; volumes can then still be found secondary
    // by their state or attributes in VolumeStatus.
    if (!listed)
        EvDebug().DebugLvl(kArrayReportTag, -1, turn.llJobId,
                           "Unable to get Vault Mirror Relations for array[%s].",
                           turn.sArrayName.c_str());
    std::unordered_set<std::string> paths;
    for (const SVSMRelationshipInfo &relationship : relationships)
        paths.insert(CutAfterVolume(relationship.sDstPath));
    return paths;
}

void RefreshLun(KDSO::LUNReportInfo *record, const LunInfo_t &lun, const std::string &name) {
    record->SetCollected(1);
    record->SetErrorCode(0);
    record->SetSize(lun.llSize);
    record->SetSpaceValue2(lun.llUsedSize);
    // The guard keeps the remainder from going below zero: size 100 with 120 used gives 0, size
    // 100 with 30 used gives 70.
    record->SetSpaceRemainder(lun.llSize > lun.llUsedSize ? lun.llSize - lun.llUsedSize : 0);
    record->SetIntValue(-1);
    record->SetPath(lun.sPath.c_str());
    record->SetLunText3(lun.sText3.c_str());
    record->SetLunName(name.c_str());
    record->SetLunText1(lun.sText1.c_str());
    record->SetLunText2(lun.sText2.c_str());
    record->SetStatus(lun.bOnline ? KDSO::REPORT_STATUS_ONLINE : KDSO::REPORT_STATUS_OFFLINE);
}

// The state goes in as 0 for online and 1 for offline, not as the REPORT_STATUS values RefreshLun
// sets. A failed add is logged and the caller carries on with the next LUN.
void AddNewLun(ArrayTurn &turn, int lunId, int volumeId, const LunInfo_t &lun,
               const std::string &name) {
    if (turn.pReport->AddLun(lunId, volumeId, name, lun.sPath, lun.llSize, lun.llUsedSize,
                             lun.sText2, lun.bOnline ? 0 : 1, lun.sText3) != 0)
        EvDebug().DebugLvl(kArrayReportTag, -1, turn.llJobId, "Failed to add the new lun[%s]",
                           name.c_str());
}

// The LUNs of one volume; volumeId is the database id of a known volume or the temporary id
// of a new one.
void ReportLuns(ArrayTurn &turn, const VolumeInfo_t &volume, int volumeId, bool known) {
    EvDebug log;
    std::vector<LunInfo_t> luns;
    if (!turn.pOntap->GetLunsInfo(luns, "", volume.sName)) {
        log.DebugLvl(kArrayReportTag, -1, turn.llJobId,
                     known ? "Unable to get the full lun list for volume[%s]."
                           : "Unable to get the full lun list for new volume[%s].",
                     volume.sName.c_str());
        // Tells CheckKnownLuns that nothing is known about this volume's LUNs. Without the entry,
        // their absence from sLunPaths would be taken as proof that they are gone, and one failed
        // query would mark them deleted. A new volume has only a temporary id here, so it gets no
        // entry.
        if (known)
            turn.collected.sUnlistedLunVolumes.insert(volumeId);
        return;
    }
    for (const LunInfo_t &lun : luns) {
        // Temporary ids count down: with the counter at -4 the next LUN gets -5. For a new volume
        // the id is taken before the path is checked, so a LUN skipped below leaves a gap, but no
        // id is used twice.
        const int newId = known ? 0 : --turn.pIds->iLun;
        if (lun.sPath.find('/') == std::string::npos) {
            log.DebugLvl(kArrayReportTag, -1, turn.llJobId, "Invalid LUN Path for Volume[%s].",
                         volume.sName.c_str());
            continue;
        }
        const std::string name = NameAfterLastSlash(lun.sPath);
        // Recorded before the database is touched, so a LUN whose add or refresh fails still
        // counts as present on the array when CheckKnownLuns runs.
        turn.collected.sLunPaths.insert(lun.sPath);
        if (!known) {
            AddNewLun(turn, newId, volumeId, lun, name);
            continue;
        }
        KDSO::LUNReportInfo *found = nullptr;
        const int result = turn.pReport->FindLun(found, name, lun.sPath, volumeId);
        // FindLun hands over the record, which is deleted at the end of each round. A result of 0
        // with a record refreshes it, a nonzero result adds the LUN, and 0 without a record
        // changes nothing.
        std::unique_ptr<KDSO::LUNReportInfo> record(found);
        if (result == 0 && record)
            RefreshLun(record.get(), lun, name);
        else if (result != 0)
            AddNewLun(turn, --turn.pIds->iLun, volumeId, lun, name);
    }
}

// The shift turns bytes into whole MiB and drops the rest: 5368709120 bytes become 5120, and
// 1572864 bytes (one and a half MiB) become 1.
void RefreshVolume(KDSO::VolumeReportInfo *record, const VolumeInfo_t &volume,
                   const std::string &path, int status) {
    record->SetCollected(1);
    record->SetErrorCode(0);
    record->SetSpaceValue1MB(volume.llTotalSize >> kMiBShift);
    record->SetSpaceValue2MB(volume.llUsedSize >> kMiBShift);
    record->SetSpaceValue3MB(volume.llAvailableSize >> kMiBShift);
    record->SetVolumeText(volume.sUUID.c_str());
    record->SetPath(path.c_str());
    record->SetStatus(status);
}

// A volume row needs the id of its storage pool, so a volume without an aggregate name, or with a
// pool the database does not have, is logged and left out, and its LUNs are not read. The volume
// is added before its LUNs because they refer to its temporary id.
void AddNewVolume(ArrayTurn &turn, const VolumeInfo_t &volume, const std::string &path,
                  int status) {
    EvDebug log;
    if (volume.sAggregate.empty()) {
        log.DebugLvl(kArrayReportTag, -1, turn.llJobId, "Storage pool info is empty for volume[%s]",
                     volume.sName.c_str());
        return;
    }
    const int volumeId = --turn.pIds->iVolume;
    KDSO::StoragePoolReportInfo *found = nullptr;
    int poolId = 0;
    int arrayId = turn.iArrayId;
    const int pool = turn.pReport->FindStoragePool(found, poolId, volume.sAggregate, arrayId);
    // The pool record itself is not read, only poolId is; the holder is there to delete the record
    // on each way out.
    std::unique_ptr<KDSO::StoragePoolReportInfo> release(found);
    if (pool != 0) {
        log.DebugLvl(kArrayReportTag, -1, turn.llJobId,
                     "Failed to get details for storage pool[%s] for volume [%s].",
                     volume.sAggregate.c_str(), volume.sName.c_str());
        return;
    }
    if (turn.pReport->AddVolume(volumeId, turn.iArrayId, volume.sName, path, volume.llTotalSize,
                                volume.llUsedSize, volume.sUUID, status, poolId, "") != 0) {
        log.DebugLvl(kArrayReportTag, -1, turn.llJobId, "Failed to add new volume[%s]",
                     volume.sName.c_str());
        return;
    }
    if (!turn.bSkipLuns)
        ReportLuns(turn, volume, volumeId, false);
}

} // namespace

// Used both for the status written to the volume and for the later check that sets its LUNs
// offline, so the two agree on which states count.
bool IsVolumeOffline(int state) {
    return state == 2 || state == 3;
}

// Fills turn.collected, which CheckKnownVolumes compares with the database, so it has to run first
// on the same turn. An empty volume list is treated like a failed one and gives false: checked
// against an empty mVolumeStates, each known volume would be marked deleted.
bool ReportVolumesAndLuns(ArrayTurn &turn) {
    EvDebug log;
    std::vector<VolumeInfo_t> volumes;
    if (!turn.pOntap->GetVolumeList(volumes, "", std::vector<std::string>()) || volumes.empty()) {
        log.DebugLvl(kArrayReportTag, -1, turn.llJobId,
                     "Unable to get the full volume list for array[%s].", turn.sArrayName.c_str());
        return false;
    }
    const bool cluster = turn.pOntap->IsCluster();
    const std::unordered_set<std::string> destinations = DestinationPaths(turn, cluster);
    for (const VolumeInfo_t &volume : volumes) {
        const std::string path = VolumePath(volume, cluster);
        const bool destination = destinations.count(path) != 0;
        if (destination)
            log.DebugLvl(kArrayReportTag, 0, turn.llJobId, "Volume[%s] is a secondary volume",
                         path.c_str());
        // Stored before the database lookup, so a volume that cannot be added or refreshed is
        // still known to exist. The array's own state is kept, not the report status, because
        // CheckKnownVolumes puts it through IsVolumeOffline again.
        turn.collected.mVolumeStates[CollectedOnArray::VolumeKey(volume.sName, path)] =
            volume.iState;
        const int status = VolumeStatus(volume, cluster, destination);
        KDSO::VolumeReportInfo *found = nullptr;
        int volumeId = 0;
        const int known =
            turn.pReport->FindVolume(found, volumeId, volume.sName, path, turn.iArrayId);
        std::unique_ptr<KDSO::VolumeReportInfo> record(found);
        if (known != 0) {
            AddNewVolume(turn, volume, path, status);
            continue;
        }
        if (record)
            RefreshVolume(record.get(), volume, path, status);
        // The volume's record is deleted here and does not stay alive through the LUN queries;
        // ReportLuns needs only volumeId.
        record.reset();
        if (!turn.bSkipLuns)
            ReportLuns(turn, volume, volumeId, true);
    }
    return true;
}

namespace {

// Brings the database's LUNs of one volume in line with what the array listed. For an offline
// volume each LUN is set offline without a look at the listing. The LUNs of a volume just marked
// deleted arrive with volumeOffline false and are judged by their paths like the rest.
void CheckKnownLuns(ArrayTurn &turn, int volumeId, bool volumeOffline) {
    EvDebug log;
    KDSO::LUNReportInfo **luns = nullptr;
    int count = 0;
    if (turn.pReport->GetKnownLunList(luns, count, volumeId) != 0)
        return;
    // A missing path means something only if this turn really read the volume's LUNs; with LUNs
    // skipped or the listing failed, the records are left as they are.
    const bool lunsListed = !turn.bSkipLuns && !turn.collected.sUnlistedLunVolumes.count(volumeId);
    for (int i = 0; luns && i < count; ++i) {
        KDSO::LUNReportInfo *lun = luns[i];
        if (volumeOffline) {
            lun->SetStatus(KDSO::REPORT_STATUS_OFFLINE);
            continue;
        }
        if (!lunsListed)
            continue;
        char name[kLunNameSize] = {};
        char path[kLunPathSize] = {};
        if (lun->GetLunDetails(name, kLunNameSize, path, kLunPathSize) != 0)
            continue;
        // Ends the text even if the getter filled the whole buffer, so at most 1023 characters are
        // compared.
        path[kLunPathSize - 1] = '\0';
        if (turn.collected.sLunPaths.count(path))
            continue;
        log.DebugLvl(kArrayReportTag, -1, turn.llJobId,
                     "LUN:[%s] not found on the array. Marking this as Deleted.", path);
        lun->SetStatus(KDSO::REPORT_STATUS_DELETED);
        lun->SetCollected(0);
    }
    // The loop leaves a LUN only by continue, so the list is handed back here whatever happened to
    // single LUNs.
    if (turn.pReport->DeleteLunList(luns, count) != 0)
        log.DebugLvl(kArrayReportTag, -1, turn.llJobId, "%s", "Failed to delete LUN List!!!");
}

} // namespace

// Walks the database's volumes the other way round from ReportVolumesAndLuns: one the array did
// not list is marked deleted, an offline one passes its state on to its LUNs, and an online one is
// left alone. A volume whose details cannot be read is skipped together with its LUNs, since there
// is no key to look it up by.
void CheckKnownVolumes(ArrayTurn &turn) {
    EvDebug log;
    KDSO::VolumeReportInfo **volumes = nullptr;
    int count = 0;
    if (turn.pReport->GetKnownVolumeList(volumes, count, turn.iArrayId) != 0)
        return;
    for (int i = 0; volumes && i < count; ++i) {
        KDSO::VolumeReportInfo *volume = volumes[i];
        char name[kVolumeNameSize] = {};
        char path[kVolumePathSize] = {};
        int volumeId = 0;
        if (volume->GetVolumeDetails(name, kVolumeNameSize, path, kVolumePathSize, volumeId) != 0)
            continue;
        name[kVolumeNameSize - 1] = '\0';
        path[kVolumePathSize - 1] = '\0';
        const auto listed =
            turn.collected.mVolumeStates.find(CollectedOnArray::VolumeKey(name, path));
        bool offline = false;
        if (listed == turn.collected.mVolumeStates.end()) {
            log.DebugLvl(kArrayReportTag, -1, turn.llJobId,
                         "Volume:[%s] not found on the array. Marking this as Deleted.", name);
            volume->SetStatus(KDSO::REPORT_STATUS_DELETED);
            volume->SetCollected(0);
        } else if (IsVolumeOffline(listed->second)) {
            offline = true;
            log.DebugLvl(
                kArrayReportTag, -1, turn.llJobId,
                "All LUNs under Volume[%s] will be marked offline as the volume is offline.", path);
        }
        CheckKnownLuns(turn, volumeId, offline);
    }
    if (turn.pReport->DeleteVolumeList(volumes, count) != 0)
        log.DebugLvl(kArrayReportTag, -1, turn.llJobId, "%s", "Failed to delete Volume List!!!");
}
